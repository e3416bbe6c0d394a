// The second opinion on an image's layout, on generated images of every layout, among them
// images whose bytes mislead the loader's own decision.
#include <gtest/gtest.h>

#include <functional>

#include "core/layout.h"
#include "core/image.h"
#include "rom/rom.h"
#include "tools/romgen.h"

namespace {

void install(const romgen::bytes& img)
{
    fbuffer.assign(img.begin(), img.end());
    flen = static_cast<std::int32_t>(img.size());
    image_loaded = true;
}

struct opinion_case {
    const char* what;
    romgen::options options;
    std::function<void(romgen::bytes&)> twist;   // bytes changed after generation
    rom_layout expected;
    bool loader_agrees;
};

// A LoROM image with a copier header whose bytes pass the loader's HiROM tests: the byte pairs
// 0x201/0x8201 and 0x20B/0x820B differ and plausible values stand at the HiROM header place.
void mislead_towards_hirom(romgen::bytes& img)
{
    img[513] = 0x01;
    img[33281] = 0x02;
    img[523] = 0x03;
    img[33291] = 0x04;
    img[60512] = 0x00;
    img[0x101C0 + 0x15] = 0x20;
    img[0x101C0 + 0x17] = 0x08;
    img[0x101C0 + 0x18] = 0x00;
}

romgen::options opts(bool hirom, bool copier, std::uint8_t rom_size = 0x0A)
{
    romgen::options o;
    o.hirom = hirom;
    o.copier = copier;
    o.rom_size = rom_size;
    return o;
}

void PrintTo(const opinion_case& c, std::ostream* os) { *os << c.what; }

class SecondOpinion : public ::testing::TestWithParam<opinion_case> {};

TEST_P(SecondOpinion, NamesTheLayoutTheImageWasMadeWith)
{
    const opinion_case& c = GetParam();
    romgen::bytes img = romgen::make_image(c.options);
    if (c.twist) c.twist(img);
    install(img);
    detect_mapping();
    const rom_layout loader = current_layout();
    const auto ranked = rank_layouts();
    EXPECT_EQ(ranked[0].layout, c.expected) << c.what << ": best is " << layout_name(ranked[0].layout);
    EXPECT_GT(ranked[0].score, ranked[1].score) << c.what << ": no clear winner";
    EXPECT_EQ(loader == c.expected, c.loader_agrees) << c.what << ": loader says " << layout_name(loader);
}

INSTANTIATE_TEST_SUITE_P(
    Images, SecondOpinion,
    ::testing::Values(
        opinion_case{"LoROM", opts(false, false), nullptr, {0, 0}, true},
        opinion_case{"LoROM with copier header", opts(false, true), nullptr, {512, 0}, true},
        opinion_case{"HiROM", opts(true, false), nullptr, {0, 1}, true},
        opinion_case{"HiROM with copier header", opts(true, true), nullptr, {512, 1}, true},
        opinion_case{"LoROM with copier header, misleading bytes", opts(false, true), mislead_towards_hirom,
                     {512, 0}, false},
        opinion_case{"HiROM with a ROM-size byte above 0x0E", opts(true, false, 0x0F), nullptr, {0, 1}, false},
        opinion_case{"HiROM with copier header, ROM-size byte above 0x0E", opts(true, true, 0x10), nullptr,
                     {512, 1}, false}));

TEST(SecondOpinionRound, F3GoesRoundAllLayoutsBestFirstAndBack)
{
    romgen::bytes img = romgen::make_image(opts(true, false, 0x0F));
    install(img);
    detect_mapping();
    const rom_layout loaded = current_layout();
    form_opinion();
    std::vector<rom_layout> seen;
    for (int i = 0; i < 4; ++i) {
        next_layout();
        seen.push_back(current_layout());
        EXPECT_EQ(base, current_layout().base());
        EXPECT_EQ(sendmode == 1, base > 40000);
    }
    EXPECT_EQ(seen[0], opinion[0].layout);   // the best, which the loader missed
    EXPECT_EQ(seen[3], loaded);              // the round ends on the loaded decision
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(seen[i] == seen[j]) << i << " " << j;
    next_layout();
    EXPECT_EQ(current_layout(), seen[0]);
}

TEST(SecondOpinionRound, ImpossibleLayoutsNeverReadPastTheImage)
{
    // A file too small for any header place: every layout scores as impossible.
    romgen::bytes img(30000, 0x78);
    install(img);
    fbuffer.shrink_to_fit();
    const auto ranked = rank_layouts();
    for (const auto& c : ranked) EXPECT_LT(c.score, -50);
    detect_mapping();
    form_opinion();
    next_layout();
    EXPECT_EQ(base, 0);
    EXPECT_EQ(headr, 512);
}

}  // namespace

// ==== In the file menu ====

#include <gmock/gmock.h>

#include "screen/kblib.h"
#include "session.h"

namespace {

using ::testing::HasSubstr;

constexpr int panel_x = 40;

std::string panel_row(const session& s, int row) { return s.text(row, panel_x + 1, panel_x + 39); }

TEST(SecondOpinionPanel, PointsOutTheBetterLayoutAndF3SwitchesTheWorkspaceToIt)
{
    romgen::options o = opts(true, false, 0x0F);   // HiROM, but its ROM-size byte misleads the loader
    romgen::bytes misled = romgen::make_image(o);
    romgen::bytes plain = romgen::make_image(opts(false, false));
    session s{{{"A.SMC", misled}, {"B.SMC", plain}}};
    s.tap(key_enter).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("LoROM")) << s.dump();   // the loader's decision
    EXPECT_EQ(panel_row(s, 11), "   LOOKS LIKE : HiROM, no header      ") << s.dump();
    EXPECT_EQ(panel_row(s, 12), "                F3 to switch          ");
    EXPECT_EQ(s.attr(panel_x + 4, 11), 0x1E);
    EXPECT_EQ(s.attr(panel_x + 17, 12), 0x1E);

    s.tap(key_f3);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("HiROM")) << s.dump();
    EXPECT_THAT(panel_row(s, 2), HasSubstr("KEVO SAMPLE ROM"));   // the name from the new header place
    EXPECT_EQ(panel_row(s, 11), std::string(38, ' ')) << "the rows stay while both agree";

    // The workspace reads the switched layout: the listing starts at the reset vector's target.
    s.tap(key_esc).tap(key_down).tap(key_enter);
    const std::size_t target = romgen::vector_offset(o, o.reset);
    EXPECT_EQ(s.text(2, 2, 12), std::to_string(target) + std::string(10 - std::to_string(target).size(), ' '))
        << s.dump();
    EXPECT_EQ(s.text(2, 12, 19), "00:8000");
    EXPECT_EQ(s.text(2, 22, 25), romgen::reset_program(o.reset)[0].text.substr(0, 3));
    s.tap(key_esc).tap(key_up).tap(key_enter);

    // Loading another file starts from the loader's decision again; both agree on it.
    s.tap(key_down).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("LoROM"));
    EXPECT_EQ(panel_row(s, 11), std::string(38, ' '));
    s.tap(key_up).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("LoROM")) << "a load does not keep the switch";
    EXPECT_THAT(panel_row(s, 11), HasSubstr("HiROM, no header"));
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

TEST(SecondOpinionPanel, F3GoesRoundAllFourLayoutsAndBack)
{
    session s{{{"A.SMC", romgen::make_image(opts(true, false, 0x0F))}}};
    s.tap(key_enter).tap(key_enter);
    std::vector<std::string> modes;
    for (int i = 0; i < 4; ++i) {
        s.tap(key_f3);
        modes.push_back(panel_row(s, 4).substr(16, 6));
        // The rows name the best layout whenever another one is in use.
        EXPECT_EQ(panel_row(s, 11).find("HiROM, no header") != std::string::npos, i != 0) << i << "\n" << s.dump();
    }
    EXPECT_EQ(modes[0], "HiROM ");
    EXPECT_EQ(modes[3], "LoROM ") << "the round ends on the loaded decision";
    s.tap(key_f3);
    EXPECT_EQ(panel_row(s, 4).substr(16, 6), "HiROM ");
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

TEST(SecondOpinionPanel, F3WithoutAnImageOrOnATinyFileDoesNothing)
{
    session s{{{"TINY.BIN", bytes(100, 0x42)}}};
    s.tap(key_enter).tap(key_f3);
    EXPECT_FALSE(s.vb.exited());
    s.tap(key_enter).tap(key_f3);
    EXPECT_EQ(panel_row(s, 11), std::string(38, ' ')) << s.dump();
    EXPECT_EQ(panel_row(s, 4), std::string(38, ' ').replace(3, 13, "SENDMODE   : "));
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

}  // namespace

namespace {

// A collection of generated cartridges of every layout, size and several header and code
// variants, some of which mislead the loader: the second opinion must name every one right.
TEST(SecondOpinionCollection, IsRightOnEveryImageOfTheCollection)
{
    int images = 0, loader_right = 0, opinion_right = 0;
    for (bool hirom : {false, true})
        for (bool copier : {false, true})
            for (std::size_t size : {0x40000u, 0x60000u, 0x100000u, 0x300000u})
                for (int variant = 0; variant < 6; ++variant) {
                    romgen::options o = opts(hirom, copier);
                    o.rom_bytes = size;
                    if (variant == 1) o.map_mode = hirom ? 0x31 : 0x30;   // FastROM
                    if (variant == 2) o.rom_size = 0x0F;                  // an odd ROM-size byte
                    if (variant == 3) o.sram_size = 0x13;                 // an odd SRAM-size byte
                    if (variant == 4) o.reset = 0x9000;
                    romgen::bytes img = romgen::make_image(o);
                    if (variant == 5 && !hirom && copier) mislead_towards_hirom(img);
                    install(img);
                    detect_mapping();
                    const rom_layout expected{copier ? 512 : 0, hirom ? 1 : 0};
                    ++images;
                    loader_right += current_layout() == expected;
                    const bool right = rank_layouts()[0].layout == expected;
                    opinion_right += right;
                    EXPECT_TRUE(right) << (hirom ? "HiROM" : "LoROM") << (copier ? " with copier header" : "")
                                       << ", " << size << " bytes, variant " << variant;
                }
    std::printf("collection: %d images; the loader is right on %d, the second opinion on %d\n", images,
                loader_right, opinion_right);
    ::testing::Test::RecordProperty("loader_right", loader_right);
    ::testing::Test::RecordProperty("opinion_right", opinion_right);
}

}  // namespace
