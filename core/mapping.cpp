// The listing state and the arithmetic between file offsets and console addresses.
#include <algorithm>

#include "core/image.h"
#include "core/listing.h"

std::int32_t oldbase = 0;
std::int32_t asmbase = 0;
std::int32_t n_dis = 0;
std::int32_t asmoff = 0;
std::int32_t zerobase = 0;
std::int32_t dat_base = 0;
std::int32_t p_m = 0;
std::int32_t p_x = 0;
std::uint8_t hibank = 0;
std::uint8_t cwindow = 0;
std::int32_t p_follow = 0;

std::uint32_t console_address(std::int64_t file_offset)
{
    const std::int64_t o = file_offset - headr;
    std::uint64_t address;
    if (sendmode == 0) {
        // LoROM: each bank shows 32 KiB of ROM in its upper half, $8000-$FFFF. The shift
        // rounds down, so an offset before the ROM still lands in a bank below it.
        const std::int64_t bank = o >> 15;
        address = (static_cast<std::uint64_t>(bank) << 16) | 0x8000u | static_cast<std::uint64_t>(o & 0x7FFF);
        if (hibank == 1) address |= 0x800000u;
    } else {
        // HiROM: the ROM is seen linearly in 64 KiB banks.
        address = static_cast<std::uint64_t>(o);
        if (hibank == 1) address |= 0x800000u;
        if (hibank == 2) address += 0xC00000u;
    }
    return static_cast<std::uint32_t>(address & 0xFFFFFFu);
}

std::int64_t reverse_map(std::uint32_t address)
{
    if (sendmode == 0) {
        hibank = (address & 0x800000u) != 0 ? 1 : 0;
        const std::uint32_t bank = (address >> 16) & 0x7Fu;
        return headr + static_cast<std::int64_t>(bank) * 32768 + (address & 0x7FFFu);
    }
    std::int64_t rom_offset;
    if (address <= 0x7FFFFFu) {
        hibank = 0;
        rom_offset = address;
    } else if (address <= 0xBFFFFFu) {
        hibank = 1;
        rom_offset = address - 0x800000u;
    } else if ((address & 0xC00000u) != 0) {
        // Banks C0-FF show the first 4 MiB of ROM once more.
        hibank = 2;
        rom_offset = address & 0x3FFFFFu;
    } else {
        rom_offset = address;
    }
    return headr + rom_offset;
}

bool rom_target(std::uint32_t address, std::int64_t& offset, std::uint8_t& mirror)
{
    const std::uint32_t bank = address >> 16 & 0xFF, a = address & 0xFFFF;
    // Banks 7E and 7F are work RAM in both layouts.
    if (bank == 0x7E || bank == 0x7F) return false;
    std::int64_t rom;
    if (sendmode == 0) {
        // LoROM: 32 KiB of ROM in the upper half of every bank; the lower halves hold the system
        // area, SRAM or nothing.
        if (a < 0x8000) return false;
        rom = static_cast<std::int64_t>(bank & 0x7F) * 0x8000 + (a & 0x7FFF);
        mirror = bank >= 0x80 ? 1 : 0;
    } else if ((bank & 0x7F) < 0x40) {
        // HiROM system banks: the upper half shows the upper half of that 64 KiB of ROM.
        if (a < 0x8000) return false;
        rom = static_cast<std::int64_t>(bank & 0x3F) << 16 | a;
        mirror = bank >= 0x80 ? 1 : 0;
    } else {
        // HiROM banks 40-7D and C0-FF show all of the ROM, 64 KiB to a bank.
        rom = static_cast<std::int64_t>(bank & 0x3F) << 16 | a;
        mirror = 2;
    }
    offset = headr + rom;
    return offset >= headr && offset < image_end();
}

std::int32_t vector_target(std::uint16_t v)
{
    // Vectors live in bank 0: in LoROM the ROM starts at $8000 there, in HiROM at $0000.
    const std::int64_t target = sendmode == 0 ? headr + v - 0x8000 : headr + v;
    // Code where the vector leads is shown there, however near the end of the image it lies.
    if (target >= headr && target < flen) return static_cast<std::int32_t>(target);
    // Elsewhere the same range that the code-base keys keep; the lower bound is tested last so
    // that an image shorter than a header plus 24 bytes yields headr rather than a negative
    // offset.
    const std::int64_t held = std::max<std::int64_t>(headr, std::min<std::int64_t>(target, flen - 24));
    return static_cast<std::int32_t>(held);
}
