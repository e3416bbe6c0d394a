// The information panel: what the cartridge's internal header says, in words.
#include <string>

#include "core/image.h"
#include "core/layout.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

const char* const romtype[8] = {
    "Rom only",     "Rom and Ram",     "Rom and Sram",         "Rom and DSP1",
    "Rom, Ram & DSP1", "Rom, Sram Ram & DSP1", "Rom and DSP2", "Something weird!?",
};
const char* const romsize[6] = {
    "2 MegaBits", "4 MegaBits", "8 MegaBits", "10-16 MegaBits", "24-32 MegaBits", "Unknown Size",
};
const char* const sramsize[5] = {
    "0, None", "16 KiloBits", "32 KiloBits", "64 KiloBits", "Huge/unknown",
};

constexpr int value_x = 17;
constexpr int value_cells = 21;   // columns 17 to 37, the width that a new load blanks
constexpr int value_attr = 0x4A;
constexpr int opinion_attr = 0x1E;   // yellow on blue: stands out in the red panel

void value(int row, const char* text) { write_cut(value_x, row, value_attr, win_rominfo, text, value_cells); }

// Rows 11 and 12: the other opinion on the layout, when it differs from the one the image is
// read with now, and the key that switches. A load reads the image with the best-ranked layout,
// so the rows name the loader's rule when it disagrees; after F3 they name the best layout.
void show_second_opinion()
{
    static const char blank[] = "                                      ";   // 38 spaces
    w_writeln(1, 11, 0x4F, win_rominfo, blank);
    w_writeln(1, 12, 0x4F, win_rominfo, blank);
    if (!image_loaded || flen <= 32767) return;
    const rom_layout& best = opinion[0].layout;
    if (best == current_layout()) {
        if (header_rule == best) return;
        // Colons line up with the labels above: the longer label starts a column earlier.
        w_writeln(3, 11, opinion_attr, win_rominfo, "HEADER RULE : ");
        w_writeln(17, 11, opinion_attr, win_rominfo, layout_name(header_rule));
    } else {
        w_writeln(4, 11, opinion_attr, win_rominfo, "LOOKS LIKE : ");
        w_writeln(17, 11, opinion_attr, win_rominfo, layout_name(best));
    }
    w_writeln(4, 12, opinion_attr, win_rominfo, "             F3 to switch");
}

}  // namespace

void show_rom_info()
{
    static const char blank[] = "                     ";   // 21 spaces
    for (int r = 2; r <= 10; ++r) w_writeln(value_x, r, value_attr, win_rominfo, blank);
    title[0] = '\0';

    if (flen > 32767) {
        for (int i = 0; i < hdr_name_length; ++i) title[i] = static_cast<char>(header_byte(hdr_name + i));
        title[hdr_name_length] = '\0';
        value(2, title);

        const std::uint8_t t = header_byte(hdr_rom_type);
        value(3, romtype[t <= 5 ? t : t == 0xF6 ? 6 : 7]);
        value(4, sendmode == 1 ? "HiROM " : "LoROM ");
        const std::uint8_t s = header_byte(hdr_sram_size);
        value(5, sramsize[s <= 3 ? s : 4]);
        const std::uint8_t r = header_byte(hdr_rom_size);
        value(6, romsize[r >= 8 && r <= 12 ? r - 8 : 5]);
        value(7, "1.");
        w_writedec(value_x + 2, 7, value_attr, win_rominfo, header_byte(hdr_version));
    }
    value(9, curf.ff_name);
    show_second_opinion();

    show_window(win_rominfo);
    plat::pause(100);
    kblib_map[key_enter] = 0;
}
