// The listing state, the mapping between file offsets and console addresses, the
// instruction-size table and the decoder of one instruction. Reads no keys, draws nothing.
#pragma once

#include <cstdint>

// ==== mapping.cpp: the listing state ====
extern std::int32_t oldbase;    // code base: file offset of instruction 0 of opsize
extern std::int32_t asmbase;    // code offset: file offset of the listing's top row
extern std::int32_t n_dis;      // index in opsize of the top-row instruction, 0..8192
extern std::int32_t asmoff;     // while a page is drawn: distance from asmbase; else 0
extern std::int32_t zerobase;   // file offset of the reset-vector target, fixed at entry
extern std::int32_t dat_base;   // data offset: file offset of the data pane's first byte
extern std::int32_t p_m;        // accumulator width: 0 8-bit, 1 16-bit
extern std::int32_t p_x;        // index width: 0 8-bit, 1 16-bit
extern std::uint8_t hibank;     // address mirror shown: 0 banks from 00, 1 from 80, 2 from C0
extern std::uint8_t cwindow;    // active pane: 0 code, 1 data
extern std::int32_t p_follow;   // 1 while the widths follow REP, SEP and SEC XCE; 0 at start

// Console address (24 bits) of a file offset, by the layout and hibank.
std::uint32_t console_address(std::int64_t file_offset);
// File offset of a console address; sets hibank to the mirror the address lies in.
std::int64_t reverse_map(std::uint32_t address);
// Where the console reads ROM at `address`: true with the file offset and the mirror family
// (the hibank that shows addresses in it) when ROM of the image lies there, false for RAM,
// the I/O area, SRAM and places past the image or inside the copier header. Changes nothing.
bool rom_target(std::uint32_t address, std::int64_t& offset, std::uint8_t& mirror);
// File offset of a bank-0 vector value (reset or NMI): the target itself when it lies in the
// ROM (headr .. flen - 1), else held within headr .. flen - 24; when an image is too small for
// that range (flen - 24 < headr) the lower bound wins: headr.
std::int32_t vector_target(std::uint16_t v);

// ==== sizes.cpp: the instruction-size table ====
constexpr int opsize_filled = 8192;
extern std::uint8_t opsize[65536];
extern std::int32_t opsize_count;   // entries filled by the last buildtable, 0..8192

// The register widths in force at an instruction, and whether the instruction before it was
// SEC (then an XCE enters emulation mode).
struct widths {
    std::uint8_t m = 0;       // 1: 16-bit accumulator
    std::uint8_t x = 0;       // 1: 16-bit index registers
    bool after_sec = false;
    bool operator==(const widths&) const = default;
};
// In follow mode, the widths in force at instruction k of the table, one byte per entry: bit 0
// x, bit 1 m, bit 2 after SEC. Entry opsize_count holds the widths after the last filled
// instruction. Without follow mode the table has one pair of widths, p_m and p_x.
extern std::uint8_t opwidth[65536 + 1];
widths widths_at(int k);
// The widths after the instruction `op` (with the operand byte `b1`) when they follow the code:
// REP sets and SEP clears the 16-bit accumulator (bit 5) and index registers (bit 4); XCE right
// after SEC makes both 8-bit. Nothing else changes them.
widths widths_after(widths w, std::uint8_t op, std::uint8_t b1);
// The widths at the listing's top row: those of the table in follow mode, else p_m and p_x.
widths top_widths();

// Fills opsize from oldbase, starting with the widths p_m and p_x, which in follow mode change
// as the code does; asmbase = oldbase, n_dis = 0 afterwards.
void buildtable();
// An estimate of where the instruction before file offset `at` starts, 1 to 4 bytes back and
// not before headr, decoded with the widths `w`: of the starts whose instruction ends exactly
// at `at`, the one with the longest chain of such instructions before it, the nearest on a
// tie. False when no start ends there.
bool previous_start(std::int64_t at, widths w, std::int64_t& start);
// Rebuilds and moves the top row to the first instruction boundary at or after the old one.
// The walk reads filled entries only: when the old top row lies beyond them, the top row stops
// at the last filled instruction (n_dis = opsize_count - 1). Draws nothing (see resync).
void resync_table();

// ==== decode.cpp: one instruction as the listing shows it ====
struct decoded {
    std::int64_t at = 0;          // file offset of the opcode byte
    std::uint8_t opcode = 0;
    const char* mnemonic = "";    // op_name, or "" when the opcode byte lies outside the image
    int length = 1;               // bytes under the widths used: base size, +1 when widened
    bool wide = false;            // a 16-bit immediate under p_m or p_x
    bool complete = false;        // every byte of the instruction lies in the image
    char operand[12] = {};        // the operand text as shown from column 27, "" for none
    std::uint32_t value = 0;      // the operand as stored: byte, word or 24-bit value
    bool has_target = false;      // a branch or a direct jump whose destination is known
    std::uint32_t target = 0;     // that destination as a console address (24 bits)
};

// Decodes the instruction at file offset `at` under the widths `m` and `x` (0 8-bit, 1 16-bit).
// Reads only bytes inside the image; an instruction that runs past its end is not complete and
// has no operand text.
decoded decode(std::int64_t at, int m, int x);
