// The copier-header and mapping decision on generated images, and the generator's own promise
// that each of its layouts is classified as what it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/layout.h"
#include "rom/rom.h"
#include "tools/romgen.h"

namespace {

using romgen::bytes;

struct decision {
    std::int32_t headr, base, sendmode;
    bool operator==(const decision&) const = default;
};

std::ostream& operator<<(std::ostream& os, const decision& d)
{
    return os << "{headr " << d.headr << ", base 0x" << std::hex << d.base << std::dec
              << ", sendmode " << d.sendmode << "}";
}

decision classify(const bytes& image)
{
    fbuffer.assign(image.begin(), image.end());
    flen = static_cast<std::int32_t>(image.size());
    detect_mapping();
    return {headr, base, sendmode};
}

romgen::options layout(bool hirom, bool copier, std::size_t rom = 0x20000)
{
    romgen::options o;
    o.hirom = hirom;
    o.copier = copier;
    o.rom_bytes = rom;
    return o;
}

bytes image(const romgen::options& o, const std::function<void(bytes&)>& change = {})
{
    bytes b = romgen::make_image(o);
    if (change) change(b);
    return b;
}

// A plain block of `n` bytes, every byte `fill`, with some bytes set.
bytes plain(std::size_t n, std::uint8_t fill, std::vector<std::pair<std::size_t, std::uint8_t>> set = {})
{
    bytes b(n, fill);
    for (auto [at, v] : set) b[at] = v;
    return b;
}

constexpr decision lorom_copier{512, 0x81C0, 0}, lorom{0, 0x7FC0, 0};
constexpr decision hirom_copier{512, 0x101C0, 1}, hirom{0, 0xFFC0, 1};

struct mapping_case {
    const char* what;
    bytes data;
    decision expected;
};

TEST(DetectMapping, WalksEveryStepOfTheDecision)
{
    const auto hc = layout(true, true);    // HiROM image behind a copier header
    const auto hn = layout(true, false);   // HiROM image without one
    const std::size_t hc_hdr = romgen::header_offset(hc), hn_hdr = romgen::header_offset(hn);
    // A file just over 64 KiB whose byte pairs differ and whose header position lies past its end.
    const bytes just_over = plain(65537, 0x00, {{513, 1}, {523, 1}});

    const std::vector<mapping_case> cases = {
        // Step 2 by length.
        {"32767 bytes: no header position", plain(32767, 0x00, {{115, 1}}), {512, 0, 0}},
        {"32768 bytes: copier assumed, no test", plain(32768, 0x00, {{115, 1}}), lorom_copier},
        {"32769 bytes, byte 115 set", plain(32769, 0x00, {{115, 1}}), lorom},
        {"32769 bytes, all zero", plain(32769, 0x00), lorom_copier},
        {"65535 bytes never try HiROM", plain(65535, 0x00, {{513, 1}, {523, 1}}), lorom_copier},
        {"65536 bytes try HiROM", plain(65536, 0x00, {{513, 1}, {523, 1}}), hirom_copier},
        // Step 2 HiROM tests.
        {"HiROM with copier", image(hc), hirom_copier},
        {"0xFF pair at 60512", image(hc, [](bytes& b) { b[60512] = b[60513] = 0xFF; }), lorom_copier},
        {"0xFF at 60512 only", image(hc, [](bytes& b) { b[60512] = 0xFF; }), hirom_copier},
        {"0xFF at 60513 only", image(hc, [](bytes& b) { b[60513] = 0xFF; }), hirom_copier},
        {"pair 513 equal", image(hc, [](bytes& b) { b[513] = b[33281]; }), lorom_copier},
        {"pair 523 equal", image(hc, [](bytes& b) { b[523] = b[33291]; }), lorom_copier},
        // Step 3 fallback (header bytes at 0x101C0).
        {"map mode 0x31 passes", image([&] { auto o = hc; o.map_mode = 0x31; return o; }()), hirom_copier},
        {"map mode 0x32 falls back", image([&] { auto o = hc; o.map_mode = 0x32; return o; }()), lorom_copier},
        {"ROM size 0x13 falls back", image(hc, [&](bytes& b) { b[hc_hdr + 0x17] = 0x13; }), lorom_copier},
        // Step 5 fallback.
        {"ROM size 0x0E passes", image([&] { auto o = hc; o.rom_size = 0x0E; return o; }()), hirom_copier},
        {"ROM size 0x0F rejected", image([&] { auto o = hc; o.rom_size = 0x0F; return o; }()), lorom_copier},
        {"ROM size 0x12 rejected", image([&] { auto o = hc; o.rom_size = 0x12; return o; }()), lorom_copier},
        {"SRAM size 0x12 passes", image([&] { auto o = hc; o.sram_size = 0x12; return o; }()), hirom_copier},
        {"SRAM size 0x13 rejected", image([&] { auto o = hc; o.sram_size = 0x13; return o; }()), lorom_copier},
        // Step 4, copier-header test, with and without a HiROM reading.
        {"HiROM, byte 115 set", image(hn), hirom},
        {"HiROM, byte 115 set, ROM size 0x0F", image(hn, [&](bytes& b) { b[hn_hdr + 0x17] = 0x0F; }), lorom},
        {"HiROM, byte 115 set, SRAM 0x13", image(hn, [&](bytes& b) { b[hn_hdr + 0x18] = 0x13; }), lorom},
        {"LoROM, byte 115 set", image(layout(false, false)), lorom},
        {"only byte 133 set", image(layout(false, true), [](bytes& b) { b[133] = 1; }), lorom},
        {"only byte 151 set", image(layout(false, true), [](bytes& b) { b[151] = 1; }), lorom},
        // Header bytes past the end read as zero.
        {"65537 bytes, header past end", just_over, hirom_copier},
        {"65537 bytes, byte 115 set", [&] { auto b = just_over; b[115] = 1; return b; }(), hirom},
        {"empty", {}, {512, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(classify(c.data), c.expected) << c.what;
}

TEST(DetectMapping, ShortImagesAreNeverReadPastTheirEnd)
{
    // Under the sanitizer build a read past the end would stop the test; here the missing
    // header bytes must count as zero, so a ROM-size byte of 0x13 beyond the end changes nothing.
    const bytes short_image = plain(65537, 0x00, {{513, 1}, {523, 1}});
    fbuffer.assign(short_image.begin(), short_image.end());
    flen = 65537;
    EXPECT_EQ(rom_byte(65536), 0);
    EXPECT_EQ(rom_byte(65537), 0);
    EXPECT_EQ(rom_byte(-1), 0);
    EXPECT_EQ(rom_byte(513), 1);
}

// Guards the generator rather than the loader: the fill bytes and the header place that romgen.h
// promises for each layout must lead the loader's decision to that layout, or every test and
// benchmark built on generated images would run on a layout other than the one it asked for.
TEST(RomGen, FillAndHeaderLeadTheLoaderToTheLayoutAskedFor)
{
    struct row {
        bool hirom, copier;
        std::size_t rom;
        decision expected;
    };
    const std::vector<row> rows = {
        {false, false, 0x8000, lorom_copier},   // a 32 KiB file always counts as having a copier header
        {false, false, 0xC000, lorom},
        {false, false, 0x10000, lorom},
        {false, false, 0x20000, lorom},
        {false, false, 0x400000, lorom},
        {false, true, 0x8000, lorom_copier},
        {false, true, 0x10000, lorom_copier},
        {false, true, 0x20000, lorom_copier},
        {false, true, 0x400000, lorom_copier},
        {true, false, 0x10000, hirom},
        {true, false, 0x18000, hirom},
        {true, false, 0x20000, hirom},
        {true, false, 0x400000, hirom},
        {true, true, 0x10000, hirom_copier},
        {true, true, 0x20000, hirom_copier},
        {true, true, 0x400000, hirom_copier},
    };
    for (const auto& r : rows) {
        const auto o = layout(r.hirom, r.copier, r.rom);
        const decision d = classify(romgen::make_image(o));
        EXPECT_EQ(d, r.expected) << (r.hirom ? "HiROM" : "LoROM") << (r.copier ? " copier " : " ")
                                 << std::hex << r.rom;
        const bool bare_32k = r.rom == 0x8000 && !r.copier;   // the one layout taken for another
        if (!bare_32k) {
            EXPECT_EQ(static_cast<std::size_t>(d.base), romgen::header_offset(o));
        }
    }
}

TEST(RomGen, HeaderChecksumAndVectorsAreThoseOfARealCartridge)
{
    for (bool hi : {false, true})
        for (bool copier : {false, true})
            for (std::size_t rom : {std::size_t{0x20000}, std::size_t{0x30000}}) {
                romgen::options o = layout(hi, copier, rom);
                o.name = "A NAME OF TWENTY-TWO!!";   // cut to 21 bytes
                o.version = 7;
                const bytes b = romgen::make_image(o);
                const std::size_t skip = copier ? 512 : 0, h = romgen::header_offset(o);
                ASSERT_EQ(b.size(), skip + rom);
                EXPECT_EQ(std::string(b.begin() + h, b.begin() + h + 21), "A NAME OF TWENTY-TWO!");
                EXPECT_EQ(b[h + 0x15], hi ? 0x21 : 0x20);
                EXPECT_EQ(b[h + 0x1B], 7);

                const unsigned complement = b[h + 0x1C] | b[h + 0x1D] << 8;
                const unsigned sum = b[h + 0x1E] | b[h + 0x1F] << 8;
                EXPECT_EQ(sum ^ complement, 0xFFFFu);
                // A size that is not a power of two counts its top part twice (0x30000 mirrors
                // 0x20000-0x2FFFF once more to fill 0x40000).
                std::uint32_t expect = std::accumulate(b.begin() + skip, b.end(), 0u);
                if (rom == 0x30000) expect += std::accumulate(b.begin() + skip + 0x20000, b.end(), 0u);
                EXPECT_EQ(sum, expect & 0xFFFF) << hi << copier << rom;

                const std::size_t reset = romgen::vector_offset(o, b[h + 0x3C] | b[h + 0x3D] << 8);
                const std::size_t nmi = romgen::vector_offset(o, b[h + 0x2A] | b[h + 0x2B] << 8);
                EXPECT_EQ(bytes(b.begin() + reset, b.begin() + reset + 4), (bytes{0x78, 0x18, 0xFB, 0xC2}));
                const bytes handler = romgen::code_of(romgen::nmi_program());
                EXPECT_EQ(bytes(b.begin() + nmi, b.begin() + nmi + handler.size()), handler);
                EXPECT_EQ(handler.back(), 0x40);   // RTI
            }
}

TEST(RomGen, ProgramTextMatchesItsBytes)
{
    const auto program = romgen::reset_program(0x8000);
    ASSERT_GE(program.size(), 4u);
    EXPECT_EQ(program[0].text, "SEI");
    EXPECT_EQ(program[3].text, "REP #$30");
    std::uint16_t at = 0x8000;
    for (const auto& i : program) {
        EXPECT_EQ(i.address, at) << i.text;
        at = static_cast<std::uint16_t>(at + i.code.size());
    }
    // The closing branch goes back to the WAI before it.
    const auto& bra = program.back();
    const auto& wai = program[program.size() - 2];
    EXPECT_EQ(bra.address + 2 + static_cast<std::int8_t>(bra.code[1]), wai.address);
    EXPECT_EQ(bra.text, "BRA $801A");
}

}  // namespace
