// Screenshots of the program's own screens: kevo runs on the virtual back end in a directory
// of sample images, keys go in as a user would press them, and each screen's cells are drawn
// as a VGA text screen would show them (9x16 cells, the VGA palette) into a PNG.
//
//     kevo-screenshots DEMO_DIR FONT_HEX OUT_DIR
//
// FONT_HEX is a font in the .hex form of GNU Unifont (one glyph a line, "XXXX:" and 32 hex
// digits for an 8x16 glyph), read for the 256 characters of code page 437. tools/screenshots/run
// supplies Debian's unifont.hex.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/term_output.h"
#include "platform/virtual.h"
#include "screen/kblib.h"
#include "shell/kevo.h"
#include "tools/screenshots/png.h"

namespace fs = std::filesystem;

namespace {

constexpr int glyph_w = 8, cell_w = 9, cell_h = 16;
constexpr int image_w = plat::screen_cols * cell_w, image_h = plat::screen_rows * cell_h;

using glyph = std::array<std::uint8_t, cell_h>;   // one byte a row, leftmost pixel in bit 7

// The glyphs of the 256 code page 437 characters, or an empty table when one is missing.
std::vector<glyph> read_font(const std::string& path)
{
    std::map<unsigned, glyph> wanted;
    for (char16_t u : plat::cp437_unicode) wanted[u] = glyph{};
    std::ifstream in(path);
    std::size_t found = 0;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.size() != colon + 1 + 2 * cell_h) continue;
        const unsigned code = std::stoul(line.substr(0, colon), nullptr, 16);
        auto it = wanted.find(code);
        if (it == wanted.end()) continue;
        for (int r = 0; r < cell_h; ++r)
            it->second[r] = static_cast<std::uint8_t>(std::stoul(line.substr(colon + 1 + 2 * r, 2), nullptr, 16));
        ++found;
    }
    if (found != wanted.size()) return {};
    std::vector<glyph> font;
    for (char16_t u : plat::cp437_unicode) font.push_back(wanted[u]);
    return font;
}

// The screen as the VGA draws it: the ninth column of a cell repeats the eighth for the line
// drawing characters 0xC0 to 0xDF, so that their lines join, and is background elsewhere.
png::bytes render(const plat::virtual_backend& vb, const std::vector<glyph>& font)
{
    png::bytes pixels(static_cast<std::size_t>(image_w) * image_h);
    for (int y = 0; y < plat::screen_rows; ++y) {
        for (int x = 0; x < plat::screen_cols; ++x) {
            const plat::cell c = vb.at(x, y);
            const std::uint8_t fg = c.attr & 15, bg = c.attr >> 4;   // bit 7: bright, never blinking
            const glyph& g = font[c.ch];
            const bool joins = c.ch >= 0xC0 && c.ch <= 0xDF;
            for (int r = 0; r < cell_h; ++r) {
                for (int k = 0; k < cell_w; ++k) {
                    const int bit = k < glyph_w ? k : joins ? glyph_w - 1 : -1;
                    const bool on = bit >= 0 && (g[r] >> (7 - bit) & 1);
                    pixels[static_cast<std::size_t>(y * cell_h + r) * image_w + x * cell_w + k] = on ? fg : bg;
                }
            }
        }
    }
    std::array<std::uint32_t, 16> palette;
    for (int k = 0; k < 16; ++k) palette[k] = plat::vga_palette[k];
    return png::encode(image_w, image_h, pixels, palette);
}

// A key as a person taps it: down for 50 ms, then up, and the program settles.
void tap(plat::virtual_backend& vb, std::uint8_t key, int times = 1)
{
    for (int k = 0; k < times; ++k) {
        vb.press(key);
        vb.run_for(50);
        vb.release(key);
        vb.settle();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kevo-screenshots DEMO_DIR FONT_HEX OUT_DIR\n");
        return 2;
    }
    const std::vector<glyph> font = read_font(argv[2]);
    if (font.empty()) {
        std::fprintf(stderr, "kevo-screenshots: %s lacks 8x16 glyphs of code page 437\n", argv[2]);
        return 1;
    }
    const fs::path out = fs::absolute(argv[3]);
    std::error_code ec;
    fs::create_directories(out, ec);
    fs::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "kevo-screenshots: cannot enter %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }

    plat::virtual_backend vb;
    plat::use(&vb);
    vb.start(kevo_main);
    vb.settle();

    bool ok = true;
    auto shot = [&](const char* name) {
        const png::bytes file = render(vb, font);
        const fs::path p = out / name;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        f.close();
        if (f.fail()) {
            std::fprintf(stderr, "kevo-screenshots: cannot write %s\n", p.c_str());
            ok = false;
        } else {
            std::printf("%s\n", p.c_str());
        }
    };

    shot("main-menu.png");
    // The demo directory lists HIROM.SFC, HIROM.SMC, LOROM.SFC, ...: the third is loaded.
    tap(vb, key_enter);
    tap(vb, key_down, 2);
    tap(vb, key_enter);
    shot("file-menu.png");
    tap(vb, key_esc);
    tap(vb, key_down);
    tap(vb, key_enter);   // DISASSEMBLE
    // The sample's REP #$30 makes both registers 16 bits wide: with W the listing follows it.
    tap(vb, key_w);
    shot("disassembly.png");
    tap(vb, key_esc);
    tap(vb, key_down);
    tap(vb, key_enter);   // HELP MENU
    tap(vb, key_up);      // from the first topic round to the last, the opcode reference
    tap(vb, key_enter);
    shot("opcode-reference.png");
    tap(vb, key_esc);
    tap(vb, key_esc);
    tap(vb, key_esc);     // QUIT
    if (!vb.exited()) {
        std::fprintf(stderr, "kevo-screenshots: the program did not end where the script expected\n%s",
                     vb.dump().c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
