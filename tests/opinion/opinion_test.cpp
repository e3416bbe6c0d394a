// The second opinion on an image's layout, on generated images of every layout, among them
// images whose bytes mislead the loader's own decision.
#include <gtest/gtest.h>

#include <functional>

#include "rom/opinion.h"
#include "rom/rom.h"
#include "tools/romgen.h"

namespace {

void install(const romgen::bytes& img)
{
    fbuffer = img;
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
