// The loaded image: reading a file whole and deciding the copier header and the mapping.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "rom/opinion.h"
#include "rom/rom.h"

std::vector<std::uint8_t> fbuffer;
bool image_loaded = false;
std::int32_t flen = 0;
std::int32_t headr = 0;
std::int32_t base = 0;
std::int32_t sendmode = 0;
char title[25];
ffblk curf;

namespace {

constexpr std::int32_t copier_header = 512;
constexpr std::int32_t lorom_copier = 33216;   // 0x81C0: 0x7FC0 behind a copier header
constexpr std::int32_t hirom_copier = 65984;   // 0x101C0: 0xFFC0 behind a copier header
constexpr std::int32_t hirom_side = 40000;     // between the LoROM and the HiROM positions

[[noreturn]] void cannot_open(const char* name)
{
    plat::fatal(std::string("Couldn't open file ") + name, 1);
}

[[noreturn]] void no_memory(std::uint32_t size)
{
    plat::fatal("Error! \n Not enough memory to hold file. SIZE: " + std::to_string(size), 1);
}

}  // namespace

std::uint8_t rom_byte(std::int64_t n)
{
    if (n < 0 || n >= static_cast<std::int64_t>(fbuffer.size())) return 0;
    return fbuffer[static_cast<std::size_t>(n)];
}

void load_rom(const ffblk& entry)
{
    fbuffer.clear();
    fbuffer.shrink_to_fit();
    flen = 0;
    f = entry;
    curf = f;

    switch (plat::read_file(f.ff_name, fbuffer)) {
    case plat::read_status::ok:
        break;
    case plat::read_status::cannot_open:
    case plat::read_status::short_read:   // unread bytes would pass for ROM data
        cannot_open(f.ff_name);
    case plat::read_status::too_large:    // beyond what the signed 32-bit length can hold
    case plat::read_status::no_memory:
        no_memory(f.ff_fsize);
    }
    flen = static_cast<std::int32_t>(fbuffer.size());
    image_loaded = true;
    detect_mapping();
    form_opinion();
}

void detect_mapping()
{
    headr = copier_header;
    base = 0;
    sendmode = 0;

    if (flen > 65535) {
        const bool ff_pair = rom_byte(60512) == 0xFF && rom_byte(60513) == 0xFF;
        const bool hirom = !ff_pair && rom_byte(513) != rom_byte(33281) &&
                           rom_byte(523) != rom_byte(33291);
        base = hirom ? hirom_copier : lorom_copier;
    } else if (flen >= 32768) {
        base = lorom_copier;
    }

    if (base == hirom_copier && (rom_byte(base + 0x15) > 0x31 || rom_byte(base + 0x17) > 0x12))
        base = lorom_copier;

    // A copier header is 512 bytes of which these three are always zero.
    if (flen > 32768 && (rom_byte(115) != 0 || rom_byte(133) != 0 || rom_byte(151) != 0)) {
        headr = 0;
        base -= copier_header;
    }

    if (base > hirom_side && (rom_byte(base + 0x18) > 0x12 || rom_byte(base + 0x17) > 0x0E))
        base -= 0x8000;

    sendmode = base > hirom_side ? 1 : 0;
}
