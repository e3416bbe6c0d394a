// The listing state, the mapping between file offsets and console addresses, the
// instruction-size table and the listing page. Reads no keys and writes no files.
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
// File offset of a bank-0 vector value (reset or NMI), held within headr .. flen - 24; when an
// image is too small for that range (flen - 24 < headr) the lower bound wins: headr.
std::int32_t vector_target(std::uint16_t v);

// Number of bytes of fbuffer that the engine may read: flen, but never more than the buffer.
std::int64_t image_end();
// True when file offsets first .. first + count - 1 all lie inside the image.
bool in_image(std::int64_t first, int count);

// ==== sizes.cpp: the instruction-size table ====
constexpr int opsize_filled = 8192;
extern std::uint8_t opsize[65536];
extern std::int32_t opsize_count;   // entries filled by the last buildtable, 0..8192

// Fills opsize from oldbase under p_m and p_x; asmbase = oldbase, n_dis = 0 afterwards.
void buildtable();
// Rebuilds and moves the top row to the first instruction boundary at or after the old one,
// then draws the page. The walk reads filled entries only: when the old top row lies beyond
// them, the top row stops at the last filled instruction (n_dis = opsize_count - 1).
void resync();

// ==== page.cpp: the listing page ====
// Draws the listing (window 0), the hex panes and the status panel (window 1).
void asmpage();
