// Cartridge images for the workspace scenarios, and the steps that bring a session into the
// workspace and read its status panel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "screen/kblib.h"
#include "session.h"

namespace ws {

// The program the reset vector leads to: SEI, LDA #$01, STA $2100, JSL $123456, BNE, LDA D,$10,X,
// JMP $008000, BRA. Everything else of the ROM is NOP (EA).
inline const bytes sample_code = {0x78, 0xA9, 0x01, 0x8D, 0x00, 0x21, 0x22, 0x56, 0x34, 0x12,
                                  0xD0, 0xFE, 0xB5, 0x10, 0x5C, 0x00, 0x80, 0x00, 0x80, 0x05};

constexpr std::uint16_t reset_vector = 0x8100;
constexpr std::uint16_t nmi_vector = 0x8200;

struct layout {
    const char* name;
    bool hirom;
    bool header;
    int headr() const { return header ? 512 : 0; }
    // File offset of a bank-0 vector value.
    int target(std::uint16_t v) const { return headr() + (hirom ? v : v - 0x8000); }
    int reset() const { return target(reset_vector); }
    int nmi() const { return target(nmi_vector); }
};

inline void PrintTo(const layout& l, std::ostream* os) { *os << l.name; }

inline const layout lorom{"LoROM", false, false};
inline const layout lorom_h{"LoROM with copier header", false, true};
inline const layout hirom{"HiROM", true, false};
inline const layout hirom_h{"HiROM with copier header", true, true};
inline const layout all_layouts[] = {lorom, lorom_h, hirom, hirom_h};

// A ROM of 64 KiB (LoROM) or 128 KiB (HiROM) that the loader classifies as `l` says: the copier
// header is 512 zero bytes (its bytes 115, 133 and 151 are what the loader looks at), and HiROM
// differs from its LoROM reading at file offsets 513/33281 and 523/33291.
inline bytes make_image(const layout& l, const bytes& code = sample_code)
{
    const int rom = l.hirom ? 0x20000 : 0x10000;
    const int h = l.headr();
    bytes b(h + rom, 0xEA);
    std::fill(b.begin(), b.begin() + h, 0);
    const int base = h + (l.hirom ? 0xFFC0 : 0x7FC0);
    const std::string name = "KEVO TEST CARTRIDGE  ";
    std::copy(name.begin(), name.end(), b.begin() + base);
    b[base + 0x15] = l.hirom ? 0x21 : 0x20;   // map mode
    b[base + 0x16] = 0x00;                    // ROM only
    b[base + 0x17] = l.hirom ? 0x0A : 0x09;   // ROM size
    b[base + 0x18] = 0x00;                    // no SRAM
    b[base + 0x1B] = 0x01;                    // version
    b[base + 0x2A] = nmi_vector & 0xFF;
    b[base + 0x2B] = nmi_vector >> 8;
    b[base + 0x3C] = reset_vector & 0xFF;
    b[base + 0x3D] = reset_vector >> 8;
    if (l.hirom) {
        b[513] = 1, b[33281] = 2, b[523] = 1, b[33291] = 2;
        if (!l.header) b[66005] = 0x21, b[66007] = 0x0A;   // where a copier header would put them
    }
    std::copy(code.begin(), code.end(), b.begin() + l.reset());
    return b;
}

// Main menu -> FILE MENU -> the first file -> back -> DISASSEMBLE.
inline void load_first_file(session& s)
{
    s.tap(key_enter).tap(key_enter).tap(key_esc);
}

inline void open_workspace(session& s) { s.tap(key_down).tap(key_enter); }

inline void load_and_open(session& s)
{
    load_first_file(s);
    open_workspace(s);
}

// Hex digits typed as the keys that make them (upper-case A-F).
inline constexpr std::uint8_t digit_key[16] = {key_0, key_1, key_2, key_3, key_4, key_5, key_6, key_7,
                                               key_8, key_9, key_a, key_b, key_c, key_d, key_e, key_f};
inline void type_digits(session& s, const std::string& hex)
{
    for (char c : hex) s.tap(digit_key[c <= '9' ? c - '0' : c - 'A' + 10]);
}

// A value of the status panel (window 1 at row 12): its row in the window, read as the panel
// writes it.
inline std::string status_text(const session& s, int row)
{
    std::string t = s.text(12 + row, 70, 79);
    return t.substr(0, t.find(' '));
}
inline long code_base(const session& s) { return std::stol(status_text(s, 4), nullptr, 16); }
inline long code_offset(const session& s) { return std::stol(status_text(s, 5)); }
inline long data_offset(const session& s) { return std::stol(status_text(s, 7)); }
inline long opcode_no(const session& s) { return std::stol(status_text(s, 10)); }
inline std::string act_window(const session& s) { return status_text(s, 9); }

// The listing's top row: file offset (columns 2-11), console address, mnemonic.
inline std::string top_offset(const session& s)
{
    std::string t = s.text(2, 2, 12);
    return t.substr(0, t.find(' '));
}
inline std::string top_address(const session& s) { return s.text(2, 12, 19); }
inline std::string top_mnemonic(const session& s) { return s.text(2, 22, 25); }

// The whole screen, to compare what a user sees before and after.
inline std::vector<plat::cell> screen_cells(const session& s)
{
    std::vector<plat::cell> cells;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) cells.push_back(s.at(x, y));
    return cells;
}

// True while window 7 (the position prompt) stands at (29, 10).
inline bool prompt_open(const session& s) { return s.text(10, 29, 51) == "╔═══Enter═Position═══╗"; }

}  // namespace ws
