#include "tools/romgen.h"

#include <algorithm>
#include <cstdint>

namespace romgen {

namespace {

constexpr std::size_t copier_bytes = 512;

std::uint8_t lo(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

std::string hex(unsigned v, int digits) {
    static const char digit[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digit[v & 0xF];
    return s;
}

// Largest power of two not above n (n > 0).
std::size_t floor_pow2(std::size_t n) {
    std::size_t p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

std::uint32_t plain_sum(const std::uint8_t* d, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += d[i];
    return s;
}

// Sum of n bytes mirrored up to `target` bytes (target a power of two, at least n): the
// part above the largest power of two repeats until it fills that power once more.
std::uint32_t mirror_sum(const std::uint8_t* d, std::size_t n, std::size_t target) {
    if (n == 0) return 0;
    std::size_t p = floor_pow2(n);
    if (p == n) return plain_sum(d, n) * static_cast<std::uint32_t>(target / n);
    std::uint32_t s = plain_sum(d, p) + mirror_sum(d + p, n - p, p);
    return s * static_cast<std::uint32_t>(target / (2 * p));
}

void put(bytes& img, std::size_t at, const bytes& code) {
    std::copy(code.begin(), code.end(), img.begin() + static_cast<std::ptrdiff_t>(at));
}

void put16(bytes& img, std::size_t at, unsigned v) {
    img[at] = lo(v);
    img[at + 1] = hi(v);
}

}  // namespace

std::size_t rom_length(const options& o) {
    return std::max(o.rom_bytes, o.hirom ? std::size_t{0x10000} : std::size_t{0x8000});
}

std::size_t header_offset(const options& o) {
    return (o.copier ? copier_bytes : 0) + (o.hirom ? 0xFFC0 : 0x7FC0);
}

std::size_t vector_offset(const options& o, std::uint16_t v) {
    if (v < 0x8000) return SIZE_MAX;
    // Bank 0 from $8000 shows ROM offset 0 on LoROM boards and ROM offset $8000 on HiROM ones.
    std::size_t rom = o.hirom ? v : static_cast<std::size_t>(v - 0x8000);
    return (o.copier ? copier_bytes : 0) + rom;
}

std::vector<instruction> reset_program(std::uint16_t at) {
    auto a = [at](unsigned off) { return static_cast<std::uint16_t>(at + off); };
    const std::uint16_t wait = a(0x1A);
    return {
        {a(0x00), {0x78}, "SEI"},
        {a(0x01), {0x18}, "CLC"},
        {a(0x02), {0xFB}, "XCE"},                     // native mode
        {a(0x03), {0xC2, 0x30}, "REP #$30"},          // 16-bit A, X and Y
        {a(0x05), {0xA2, 0xFF, 0x1F}, "LDX #$1FFF"},  // stack at the top of low WRAM
        {a(0x08), {0x9A}, "TXS"},
        {a(0x09), {0xA9, 0x00, 0x00}, "LDA #$0000"},
        {a(0x0C), {0x5B}, "TCD"},                     // direct page at 0
        {a(0x0D), {0xE2, 0x20}, "SEP #$20"},          // 8-bit A
        {a(0x0F), {0xA9, 0x8F}, "LDA #$8F"},
        {a(0x11), {0x8D, 0x00, 0x21}, "STA $2100"},   // INIDISP: forced blank
        {a(0x14), {0xA9, 0x81}, "LDA #$81"},
        {a(0x16), {0x8D, 0x00, 0x42}, "STA $4200"},   // NMITIMEN: NMI and joypad on
        {a(0x19), {0x58}, "CLI"},
        {wait, {0xCB}, "WAI"},
        {a(0x1B), {0x80, 0xFD}, "BRA $" + hex(wait, 4)},
    };
}

std::vector<instruction> nmi_program(std::uint16_t at) {
    auto a = [at](unsigned off) { return static_cast<std::uint16_t>(at + off); };
    return {
        {a(0x00), {0xC2, 0x30}, "REP #$30"},
        {a(0x02), {0x48}, "PHA"},
        {a(0x03), {0xE2, 0x20}, "SEP #$20"},
        {a(0x05), {0xAD, 0x10, 0x42}, "LDA $4210"},   // RDNMI: acknowledge
        {a(0x08), {0xC2, 0x20}, "REP #$20"},
        {a(0x0A), {0xEE, 0x00, 0x00}, "INC $0000"},   // frame counter
        {a(0x0D), {0x68}, "PLA"},
        {a(0x0E), {0x40}, "RTI"},
    };
}

bytes code_of(const std::vector<instruction>& program) {
    bytes out;
    for (const auto& i : program) out.insert(out.end(), i.code.begin(), i.code.end());
    return out;
}

std::uint16_t checksum(const std::uint8_t* rom, std::size_t n) {
    if (n == 0) return 0;
    std::size_t target = floor_pow2(n) == n ? n : 2 * floor_pow2(n);
    return static_cast<std::uint16_t>(mirror_sum(rom, n, target) & 0xFFFF);
}

bytes make_image(const options& o) {
    const std::size_t rom_n = rom_length(o);
    const std::size_t skip = o.copier ? copier_bytes : 0;
    bytes img(skip + rom_n, 0);

    for (std::size_t r = 0; r < rom_n; ++r)
        img[skip + r] = o.hirom ? static_cast<std::uint8_t>(1 + ((r >> 15) & 0x0F)) : 0xFF;

    if (o.copier) {
        // Copier header: ROM size in 8 KiB units, then the AA BB 04 signature at 8..10.
        put16(img, 0, static_cast<unsigned>(rom_n / 0x2000));
        img[8] = 0xAA;
        img[9] = 0xBB;
        img[10] = 0x04;
    }

    const auto reset = reset_program(o.reset);
    const auto nmi = nmi_program(o.nmi);
    put(img, vector_offset(o, o.reset), code_of(reset));
    put(img, vector_offset(o, o.nmi), code_of(nmi));
    const std::uint16_t rti = nmi.back().address;

    const std::size_t h = header_offset(o);
    for (std::size_t i = 0; i < 21; ++i)
        img[h + i] = i < o.name.size() ? static_cast<std::uint8_t>(o.name[i]) : ' ';
    img[h + hdr_map_mode] = o.map_mode ? o.map_mode : (o.hirom ? 0x21 : 0x20);
    img[h + hdr_rom_type] = o.rom_type;
    img[h + hdr_rom_size] = o.rom_size;
    img[h + hdr_sram_size] = o.sram_size;
    img[h + 0x19] = 0x01;  // destination: North America
    img[h + 0x1A] = 0x00;  // licensee: none (no extended header)
    img[h + hdr_version] = o.version;

    // Vectors from +0x20: the native set, then the emulation set. Interrupts that the
    // program does not use end at the NMI handler's RTI.
    for (std::size_t v = 0x20; v < 0x40; v += 2) put16(img, h + v, 0);
    for (std::size_t v : {0x24u, 0x26u, 0x28u, 0x2Eu, 0x34u, 0x38u, 0x3Eu}) put16(img, h + v, rti);
    put16(img, h + hdr_nmi, o.nmi);
    put16(img, h + 0x3A, o.nmi);
    put16(img, h + hdr_reset, o.reset);

    // The checksum pair always adds up to 0x1FE, so sum with its final byte total in place.
    put16(img, h + hdr_complement, 0xFFFF);
    put16(img, h + hdr_checksum, 0x0000);
    const std::uint16_t sum = checksum(img.data() + skip, rom_n);
    put16(img, h + hdr_complement, static_cast<unsigned>(sum ^ 0xFFFF));
    put16(img, h + hdr_checksum, sum);
    return img;
}

}  // namespace romgen
