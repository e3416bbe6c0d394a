// The information panel: what the cartridge's internal header says, in words.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/image.h"
#include "core/labels.h"
#include "core/layout.h"
#include "core/notes.h"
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

// The coprocessor that the cartridge-type byte names: the high nibble once the low one says a
// coprocessor is fitted (3 and up); a high nibble of F leaves the choice to the chipset byte
// just before the header ($FFBF).
const char* coprocessor(std::uint8_t type, std::uint8_t subtype)
{
    if ((type & 0x0F) < 3) return "none";
    switch (type >> 4) {
    case 0x0: return "DSP";
    case 0x1: return "SuperFX";
    case 0x2: return "OBC1";
    case 0x3: return "SA-1";
    case 0x4: return "S-DD1";
    case 0x5: return "S-RTC";
    case 0xE: return "SGB/BS-X";
    case 0xF:
        switch (subtype) {
        case 0x00: return "SPC7110";
        case 0x01: return "ST010/ST011";
        case 0x02: return "ST018";
        case 0x10: return "Cx4";
        default: return "custom";
        }
    default: return "unknown";
    }
}

// The destination code: where the cartridge was sold.
const char* region(std::uint8_t code)
{
    static const char* const names[] = {
        "Japan", "USA", "Europe", "Scandinavia", "Finland", "Denmark", "France", "Netherlands", "Spain",
        "Germany", "Italy", "China", "Indonesia", "Korea", "International", "Canada", "Brazil", "Australia",
    };
    return code < std::size(names) ? names[code] : "unknown";
}

constexpr int hdr_region = 0x19;   // destination code
constexpr int details_first = 14, details_last = 19;
constexpr int labels_row = 13;   // between the second opinion and the header details
constexpr int label_attr = 0x4F, warn_attr = 0x4E;

void detail(int row, const char* label, const std::string& text, int attr = value_attr)
{
    w_writeln(4, row, label_attr, win_rominfo, label);
    write_cut(value_x, row, attr, win_rominfo, text.c_str(), 22);
}


// Rows 14 to 19: the checksum pair as stored and as computed, the ROM size that the size byte
// gives beside the file's, the copier header and the map mode, the coprocessor and the region.
void show_details()
{
    static const char blank[] = "                                      ";   // 38 spaces
    for (int r = details_first; r <= details_last; ++r) w_writeln(1, r, label_attr, win_rominfo, blank);
    if (!image_loaded || flen <= 32767) return;

    const std::uint16_t checksum = header_word(hdr_checksum), complement = header_word(hdr_complement);
    const std::uint16_t sum = image_checksum();
    const bool ok = checksum == sum && static_cast<std::uint16_t>(checksum + complement) == 0xFFFF;
    detail(14, "CHECKSUM   : ", hex(checksum, 4) + "/" + hex(complement, 4) + (ok ? " OK" : " BAD"), ok ? value_attr : warn_attr);
    detail(15, "COMPUTED   : ", hex(sum, 4) + "/" + hex(sum ^ 0xFFFFu, 4));

    // The size byte counts in powers of two from 1 KiB; the file counts without its copier header.
    const std::uint8_t size_byte = header_byte(hdr_rom_size);
    const std::int64_t rom_bytes = static_cast<std::int64_t>(flen) - headr;
    const std::int64_t file_kib = (rom_bytes + 1023) / 1024;
    const bool plausible = size_byte <= 24;
    const std::int64_t said_kib = plausible ? std::int64_t{1} << size_byte : 0;
    detail(16, "SIZE BYTE  : ",
           (plausible ? std::to_string(said_kib) + "K" : std::string("invalid")) + ", FILE " + std::to_string(file_kib) + "K");
    if (!plausible || said_kib * 1024 != rom_bytes) detail(17, "", "! SIZES DISAGREE", warn_attr);

    detail(18, "COPIER/MAP : ", (headr ? std::string("512 bytes, ") : std::string("none, ")) + hex(header_byte(hdr_map_mode), 2));
    detail(19, "CHIP/REGION: ", std::string(coprocessor(header_byte(hdr_rom_type), header_byte(-1))) + ", " +
                                  region(header_byte(hdr_region)));
}

// Row 13: how many labels came with the image, from which files, and how many of their lines
// could not be read; the file names give way when the row is too short for all of it.
void show_labels()
{
    static const char blank[] = "                                      ";   // 38 spaces
    w_writeln(1, labels_row, label_attr, win_rominfo, blank);
    if (label_files.empty()) return;
    constexpr int cells = 35;
    const std::string head = "LABELS : " + std::to_string(labels.size()) + " from ";
    const std::string tail = labels_skipped > 0 ? ", " + std::to_string(labels_skipped) + " skipped" : "";
    std::string files;
    for (std::size_t i = 0; i < label_files.size(); ++i) files += (i ? ", " : "") + label_files[i].name;
    const int room = cells - static_cast<int>(head.size() + tail.size());
    if (static_cast<int>(files.size()) > room) files = shorten_middle(files, std::max(room, 3));
    write_cut(4, labels_row, labels_skipped > 0 ? warn_attr : value_attr, win_rominfo, (head + files + tail).c_str(), cells);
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
    show_details();
    show_labels();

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
        const std::string name = shorten_middle(listed_name(fres[e]), whole_name_rows * whole_name_cells);
        for (int r = 0; r < whole_name_rows; ++r) {
            const std::size_t from = static_cast<std::size_t>(r * whole_name_cells);
            if (from >= name.size()) break;
            write_cut(whole_name_x, whole_name_row + r, whole_name_attr, win_rominfo, name.c_str() + from,
                      whole_name_cells);
        }
    }
    show_window(win_rominfo);
}
