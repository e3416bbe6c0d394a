// Generated sample cartridge images for the tests, the benchmarks and the demo directory.
//
// Every image carries a valid internal header (name, map mode, type, sizes, version,
// checksum and complement over the final image), bank-0 vectors that lead to a small real
// 65C816 program, and fill bytes chosen so that the loader's copier-header and mapping
// decision classifies the image as what it is:
//
//   layout  copier  rom_bytes            headr  base     sendmode
//   LoROM   no      0x8000               512    0x81C0   0   (a 32 KiB file is always taken
//                                                             to carry a copier header; its
//                                                             header position lies past the end)
//   LoROM   no      > 0x8000             0      0x7FC0   0
//   LoROM   yes     any                  512    0x81C0   0
//   HiROM   no      any (>= 0x10000)     0      0xFFC0   1
//   HiROM   yes     any (>= 0x10000)     512    0x101C0  1
//
// How the fill gets there: LoROM images are padded with 0xFF, so the bytes at file offsets
// 60512/60513 are both 0xFF and the loader never tries the HiROM position. HiROM images are
// padded per 32 KiB block with the byte 1 + (block % 16): two bytes 0x8000 apart always
// differ (the tests at 513/33281 and 523/33291), the fill is never 0xFF (60512/60513), and
// it stays below 0x12, so the bytes read at 0x101D5/0x101D7 of an image without copier
// header pass the map-mode and ROM-size checks. Without copier header the bytes at ROM
// offsets 0x73, 0x85, 0x97 are fill (never zero); a copier header is zero there.
//
// Header values that change the decision (the loader checks them at the HiROM position):
//   HiROM with copier: map_mode > 0x31 or rom_size > 0x12 falls back to LoROM (0x81C0);
//   HiROM either way:  rom_size > 0x0E or sram_size > 0x12 falls back to LoROM
//                      (0x7FC0 or 0x81C0, same copier decision);
//   HiROM without copier ignores map_mode (the loader reads fill at 0x101D5 instead).
// rom_bytes is raised to 0x8000 (LoROM) or 0x10000 (HiROM) so that the header and the
// vectors fit. reset and nmi must be bank-0 addresses from 0x8000 and leave room for their
// programs (reset_program().size() and nmi_program().size() bytes) below 0xFFC0, apart
// from each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace romgen {

using bytes = std::vector<std::uint8_t>;

struct options {
    bool hirom = false;               // HiROM layout (header at ROM offset 0xFFC0), else LoROM (0x7FC0)
    bool copier = false;              // a 512-byte copier header in front of the ROM
    std::size_t rom_bytes = 0x20000;  // size of the ROM proper, without the copier header
    std::string name = "KEVO SAMPLE ROM";  // cut or space padded to 21 bytes
    std::uint8_t map_mode = 0;        // 0: 0x20 for LoROM, 0x21 for HiROM
    std::uint8_t rom_type = 0x02, rom_size = 0x0A, sram_size = 0x01, version = 0x00;
    std::uint16_t reset = 0x8000, nmi = 0x8100;  // bank-0 vectors
};

// One instruction of the sample program: its bank-0 address, its bytes and its text
// (mnemonic, a space and the operand in the usual assembler notation, "$" for hex).
struct instruction {
    std::uint16_t address;
    bytes code;
    std::string text;
};

// Offsets inside the internal header.
constexpr std::size_t hdr_map_mode = 0x15, hdr_rom_type = 0x16, hdr_rom_size = 0x17,
                      hdr_sram_size = 0x18, hdr_version = 0x1B, hdr_complement = 0x1C,
                      hdr_checksum = 0x1E, hdr_nmi = 0x2A, hdr_reset = 0x3C;

bytes make_image(const options& o);
// File offset of the internal header (0x7FC0 or 0xFFC0, plus 512 with a copier header).
std::size_t header_offset(const options& o);
// File offset where the console sees bank-0 address v (v from 0x8000), else SIZE_MAX.
std::size_t vector_offset(const options& o, std::uint16_t v);
// The ROM size actually used for o (rom_bytes raised to the layout's minimum).
std::size_t rom_length(const options& o);

// The program at the reset vector (16-bit registers after its REP #$30, then 8-bit A) and
// the NMI handler, ending with RTI; both laid out at address `at`.
std::vector<instruction> reset_program(std::uint16_t at = 0x8000);
std::vector<instruction> nmi_program(std::uint16_t at = 0x8100);
bytes code_of(const std::vector<instruction>& program);

// The checksum as emulators compute it over the ROM proper (no copier header): the byte sum
// modulo 0x10000, a size that is not a power of two mirrored up to the next power of two.
std::uint16_t checksum(const std::uint8_t* rom, std::size_t n);

}  // namespace romgen
