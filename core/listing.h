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

// Console address (24 bits) of a file offset, by the layout and hibank.
std::uint32_t console_address(std::int64_t file_offset);
// File offset of a console address; sets hibank to the mirror the address lies in.
std::int64_t reverse_map(std::uint32_t address);
// File offset of a bank-0 vector value (reset or NMI): the target itself when it lies in the
// ROM (headr .. flen - 1), else held within headr .. flen - 24; when an image is too small for
// that range (flen - 24 < headr) the lower bound wins: headr.
std::int32_t vector_target(std::uint16_t v);

// ==== sizes.cpp: the instruction-size table ====
constexpr int opsize_filled = 8192;
extern std::uint8_t opsize[65536];
extern std::int32_t opsize_count;   // entries filled by the last buildtable, 0..8192

// Fills opsize from oldbase under p_m and p_x; asmbase = oldbase, n_dis = 0 afterwards.
void buildtable();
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
