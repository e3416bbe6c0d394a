// The table's range as ca65 source: assembled by ca65 and linked by ld65 at its console address,
// it gives back exactly the bytes of the range, for generated programs with width changes and
// for random bytes, in both layouts and any mirror.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ca65.h"
#include "core/export.h"
#include "core/image.h"
#include "core/labels.h"
#include "core/listing.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::string config_at(std::uint32_t origin)
{
    char cfg[160];
    std::snprintf(cfg, sizeof cfg,
                  "MEMORY { ROM: start = $%06X, size = $1000000, file = %%O; }\n"
                  "SEGMENTS { CODE: load = ROM, type = ro; }\n",
                  origin);
    return cfg;
}

struct round_trip {
    int ranges = 0, identical = 0, instructions = 0;

    // Exports the table from `base` and checks what ca65 and ld65 make of it.
    void check(std::int32_t base, const std::string& what)
    {
        oldbase = base;
        buildtable();
        const source_export src = export_source("test");
        ++ranges;
        instructions += src.instructions;
        const ca65::result r = ca65::assemble(src.text, config_at(src.origin), {"out.bin"});
        ASSERT_TRUE(r.ok) << what << "\n" << r.log << "\n" << src.text.substr(0, 4000);
        const bytes& out = r.files.at("out.bin");
        const bytes expected(fbuffer.begin() + base, fbuffer.begin() + base + src.bytes);
        if (out == expected) {
            ++identical;
            return;
        }
        std::size_t k = 0;
        while (k < out.size() && k < expected.size() && out[k] == expected[k]) ++k;
        ADD_FAILURE() << what << ": the bytes differ from offset " << base + static_cast<std::int64_t>(k)
                      << " (" << out.size() << " against " << expected.size() << " bytes)";
    }
};

void image_of(bytes b, std::int32_t mode)
{
    install_image(std::move(b));
    headr = 0;
    sendmode = mode;
    base = mode ? 0xFFC0 : 0x7FC0;
    clear_labels();
}

TEST(Export, RandomBytesAssembleBackExactly)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";
    round_trip t;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        bytes b(0x40000);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        const std::int32_t mode = seed % 2;
        image_of(b, mode);
        p_m = static_cast<std::int32_t>(seed >> 1 & 1);
        p_x = static_cast<std::int32_t>(seed >> 2 & 1);
        p_follow = static_cast<std::int32_t>(seed % 3 == 0);
        hibank = static_cast<std::uint8_t>(seed % 3 == 1 ? 1 : 0);
        // A code base just before a LoROM bank's end: the console address jumps mid-range.
        const std::int32_t base = mode ? 0x1F000 + static_cast<std::int32_t>(seed) : 0x7000 + static_cast<std::int32_t>(seed);
        t.check(base, "seed " + std::to_string(seed));
    }
    // The table stops at the image's end: the bytes after it are .byte lines.
    std::mt19937 rng(99);
    bytes b(0x8100);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    image_of(b, 0);
    p_m = p_x = p_follow = 0;
    hibank = 0;
    t.check(0x8100 - 40, "the image's end");
    EXPECT_EQ(t.identical, t.ranges);
    RecordProperty("round_trip", std::to_string(t.identical) + " of " + std::to_string(t.ranges));
    std::printf("export: %d of %d ranges (%d instructions) reassembled byte for byte\n", t.identical, t.ranges,
                t.instructions);
}

TEST(Export, ProgramsWithWidthChangesAndLabelsAssembleBackExactly)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";
    round_trip t;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        // Code made of instructions that change the widths and use them, branches and jumps
        // forward and back, padded with NOPs.
        bytes code;
        auto put = [&](std::initializer_list<int> v) { for (int x : v) code.push_back(static_cast<std::uint8_t>(x)); };
        bool m16 = false, x16 = false;
        while (code.size() < 0x3000) {
            switch (rng() % 9) {
            case 0: put({0xC2, 0x30}); m16 = x16 = true; break;           // REP #$30
            case 1: put({0xE2, 0x20}); m16 = false; break;                // SEP #$20
            case 2: put({0xE2, 0x10}); x16 = false; break;                // SEP #$10
            case 3: put({0x38, 0xFB}); m16 = x16 = false; break;          // SEC XCE
            case 4: if (m16) put({0xA9, 0x34, 0x12}); else put({0xA9, 0x12}); break;
            case 5: if (x16) put({0xA2, 0x78, 0x56}); else put({0xA2, 0x56}); break;
            case 6: put({0xD0, static_cast<int>(rng() % 256)}); break;    // BNE anywhere near
            case 7: put({0x20, static_cast<int>(rng() % 256), 0x80 + static_cast<int>(rng() % 0x30)}); break;   // JSR
            default: put({0x82, static_cast<int>(rng() % 256), static_cast<int>(rng() % 4)}); break;   // BRL
            }
        }
        bytes b(0x20000, 0xEA);
        std::copy(code.begin(), code.end(), b.begin() + 0x100);
        image_of(b, 0);
        // A user's label and a file's label inside the range, one outside it.
        name_rom_offset(0x100, "start");
        parse_labels("[labels]\n00:8200 from_file\n00:2100 inidisp_too\n", symbol_format::wla, 0, labels);
        p_m = p_x = 0;
        p_follow = 1;
        hibank = 0;
        t.check(0x100, "program " + std::to_string(seed));
        const source_export src = export_source("labels");
        EXPECT_NE(src.text.find("start:"), std::string::npos);
        EXPECT_NE(src.text.find(".a16"), std::string::npos);
        EXPECT_NE(src.text.find("L_00_"), std::string::npos);
    }
    EXPECT_EQ(t.identical, t.ranges);
}

// Names that come out alike once made safe for ca65 are told apart by a count of their own.
TEST(Export, NamesThatComeOutAlikeGetTheirOwnNumbers)
{
    image_of(bytes(0x20000, 0xEA), 0);
    parse_labels("[labels]\n00:8100 Loop.2\n00:8101 Loop-2\n00:8102 Loop_2\n", symbol_format::wla, 0, labels);
    oldbase = 0x100;
    p_m = p_x = 0;
    p_follow = 0;
    hibank = 0;
    buildtable();
    const std::string text = export_source("names").text;
    for (const char* name : {"\nLoop_2:", "\nLoop_2_2:", "\nLoop_2_3:"}) EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text.substr(0, 600);
}

TEST(Export, NamesThatCa65WouldReadAsSomethingElseAreChanged)
{
    EXPECT_EQ(ca65_name("main_loop"), "main_loop");
    EXPECT_EQ(ca65_name("lda"), "_lda");
    EXPECT_EQ(ca65_name("X"), "_X");
    EXPECT_EQ(ca65_name("Loop.2"), "Loop_2");
    EXPECT_EQ(ca65_name("@local"), "_local");
    EXPECT_EQ(ca65_name("9lives"), "_9lives");
}

}  // namespace
