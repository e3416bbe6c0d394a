// The information panel: what the cartridge's internal header says, in words.
#include <string>

#include "core/image.h"
#include "core/layout.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/fit.h"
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

void file_row(int attr)
{
    write_cut(value_x, 9, attr, win_rominfo, shorten_middle(curf.ff_name, value_cells).c_str(), value_cells);
}

// The whole name of the entry under the file list's bar: rows 20 to 22, columns 2 to 37.
constexpr int whole_name_row = 20, whole_name_rows = 3;
constexpr int whole_name_x = 2, whole_name_cells = 36;
constexpr int whole_name_attr = 0x4F;

void blank_whole_name()
{
    static const char blank[] = "                                    ";   // 36 spaces
    for (int r = 0; r < whole_name_rows; ++r)
        w_writeln(whole_name_x, whole_name_row + r, whole_name_attr, win_rominfo, blank);
}

// Rows 11 and 12: the layout that the second opinion finds best, when it is not the one the
// image is read with now, and the key that switches to it.
void show_second_opinion()
{
    static const char blank[] = "                                      ";   // 38 spaces
    w_writeln(1, 11, 0x4F, win_rominfo, blank);
    w_writeln(1, 12, 0x4F, win_rominfo, blank);
    if (!image_loaded || flen <= 32767) return;
    const layout_score& best = opinion[0];
    if (best.layout == current_layout()) return;
    w_writeln(4, 11, opinion_attr, win_rominfo, "LOOKS LIKE : ");
    w_writeln(17, 11, opinion_attr, win_rominfo, layout_name(best.layout));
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
    file_row(value_attr);
    show_second_opinion();

    show_window(win_rominfo);
    plat::pause(100);
    kblib_map[key_enter] = 0;
}

void show_file_names(int attr)
{
    file_row(attr);
    blank_whole_name();
}

void show_whole_name(long e)
{
    blank_whole_name();
    if (e >= 0 && e < dir_count()) {
        const std::string name = shorten_middle(fres[e].ff_name, whole_name_rows * whole_name_cells);
        for (int r = 0; r < whole_name_rows; ++r) {
            const std::size_t from = static_cast<std::size_t>(r * whole_name_cells);
            if (from >= name.size()) break;
            write_cut(whole_name_x, whole_name_row + r, whole_name_attr, win_rominfo, name.c_str() + from,
                      whole_name_cells);
        }
    }
    show_window(win_rominfo);
}
