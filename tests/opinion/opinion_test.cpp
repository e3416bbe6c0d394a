// The second opinion on an image's layout, on generated images of every layout, among them
// images whose bytes mislead the loader's own rule: a load reads the image with the best-ranked
// layout, and the panel names the rule's answer when it differs.
#include <gtest/gtest.h>

#include <functional>

#include "case_names.h"
#include "core/image.h"
#include "core/layout.h"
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

    // A load reads the image with that layout and keeps the rule's answer beside it.
    install_image(img);
    EXPECT_EQ(current_layout(), c.expected) << c.what;
    EXPECT_EQ(base, c.expected.base());
    EXPECT_EQ(sendmode == 1, base > 40000);
    EXPECT_EQ(header_rule, loader) << c.what;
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
                     {512, 1}, false}),
    case_names::described{});

TEST(SecondOpinionRound, F3GoesToTheRulesAnswerFirstThenRoundAllLayoutsAndBack)
{
    romgen::bytes img = romgen::make_image(opts(true, false, 0x0F));
    install_image(img);
    const rom_layout loaded = current_layout();
    ASSERT_EQ(loaded, (rom_layout{0, 1}));
    ASSERT_EQ(header_rule, (rom_layout{0, 0}));
    std::vector<rom_layout> seen;
    for (int i = 0; i < 4; ++i) {
        next_layout();
        seen.push_back(current_layout());
        EXPECT_EQ(base, current_layout().base());
        EXPECT_EQ(sendmode == 1, base > 40000);
    }
    EXPECT_EQ(seen[0], header_rule);   // what the panel offers
    EXPECT_EQ(seen[3], loaded);        // the round ends on the loaded layout
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(seen[i] == seen[j]) << i << " " << j;
    next_layout();
    EXPECT_EQ(current_layout(), seen[0]);

    // When both agree the round starts with the next best.
    install_image(romgen::make_image(opts(false, true)));
    ASSERT_EQ(header_rule, current_layout());
    next_layout();
    EXPECT_EQ(current_layout(), opinion[1].layout);
}

TEST(SecondOpinionRound, ATieKeepsTheRulesAnswer)
{
    // NOPs throughout, and just the bytes that the rule takes for HiROM without copier header:
    // LoROM and HiROM without copier header score alike, and the rule's reading stays.
    romgen::bytes img(0x20000, 0xEA);
    img[513] = img[523] = 1;                  // unlike 32 KiB further on
    img[0x101D5] = 0x21, img[0x101D7] = 0x0A;   // what a copier header's HiROM place holds
    img[0xFFD7] = 0x0A, img[0xFFD8] = 0x00;     // ROM and SRAM sizes the rule accepts
    install_image(img);
    ASSERT_EQ(header_rule, (rom_layout{0, 1}));
    EXPECT_EQ(opinion[0].score, opinion[1].score);
    EXPECT_EQ(opinion[0].layout, header_rule);
    EXPECT_EQ(current_layout(), header_rule);
}

// The checksum as emulators compute it, by the image generator's own code.
std::uint16_t checksum_by_definition(const romgen::bytes& img, std::size_t header)
{
    return img.size() <= header ? 0 : romgen::checksum(img.data() + header, img.size() - header);
}

TEST(Checksums, BothReadingsInOnePassAreTheSumsAsDefined)
{
    std::uint32_t state = 12345;
    for (std::size_t size : {0u, 1u, 511u, 512u, 513u, 0x8000u, 0x8200u, 0x48000u, 0x50000u, 0x60200u, 0x70000u,
                             0x70200u, 0x7FFFFu}) {
        romgen::bytes img(size);
        for (auto& b : img) {
            state = state * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(state >> 23);
        }
        install(img);
        const checksum_pair both = rom_checksums();
        EXPECT_EQ(both.no_header, checksum_by_definition(img, 0)) << size;
        EXPECT_EQ(both.copier, checksum_by_definition(img, 512)) << size;
        EXPECT_EQ(rom_checksum(0), both.no_header) << size;
        EXPECT_EQ(rom_checksum(512), both.copier) << size;
    }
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

std::string padded(const std::string& text) { return text + std::string(38 - text.size(), ' '); }

TEST(SecondOpinionPanel, LoadsWithTheBestLayoutNamesTheRuleAndF3SwitchesToIt)
{
    romgen::options o = opts(true, false, 0x0F);   // HiROM, but its ROM-size byte misleads the rule
    romgen::bytes misled = romgen::make_image(o);
    romgen::bytes plain = romgen::make_image(opts(false, false));
    session s{{{"A.SMC", misled}, {"B.SMC", plain}}};
    s.tap(key_enter).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("HiROM")) << s.dump();
    EXPECT_THAT(panel_row(s, 2), HasSubstr("KEVO SAMPLE ROM"));
    EXPECT_EQ(panel_row(s, 11), padded("  HEADER RULE : LoROM, no header")) << s.dump();
    EXPECT_EQ(panel_row(s, 12), padded("                F3 to switch"));
    EXPECT_EQ(s.attr(panel_x + 3, 11), 0x1E);
    EXPECT_EQ(s.attr(panel_x + 17, 12), 0x1E);

    // The workspace reads the loaded layout: the listing starts at the reset vector's target.
    s.tap(key_esc).tap(key_down).tap(key_enter);
    const std::size_t target = romgen::vector_offset(o, o.reset);
    EXPECT_EQ(s.text(2, 2, 12), std::to_string(target) + std::string(10 - std::to_string(target).size(), ' '))
        << s.dump();
    EXPECT_EQ(s.text(2, 12, 19), "00:8000");
    EXPECT_EQ(s.text(2, 22, 25), romgen::reset_program(o.reset)[0].text.substr(0, 3));
    s.tap(key_esc).tap(key_up).tap(key_enter);

    // F3 reads it as the rule says; the rows then name the best layout.
    s.tap(key_f3);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("LoROM")) << s.dump();
    EXPECT_EQ(panel_row(s, 11), padded("   LOOKS LIKE : HiROM, no header")) << s.dump();
    EXPECT_EQ(panel_row(s, 12), padded("                F3 to switch"));

    // Another file on which both agree: the rows stay blank.
    s.tap(key_down).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("LoROM"));
    EXPECT_EQ(panel_row(s, 11), std::string(38, ' ')) << s.dump();
    EXPECT_EQ(panel_row(s, 12), std::string(38, ' '));
    s.tap(key_up).tap(key_enter);
    EXPECT_THAT(panel_row(s, 4), HasSubstr("HiROM")) << "a load does not keep the switch";
    EXPECT_THAT(panel_row(s, 11), HasSubstr("HEADER RULE : LoROM, no header"));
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
        // Away from the best layout the rows name it; back on it, they name the rule again.
        EXPECT_THAT(panel_row(s, 11), HasSubstr(i < 3 ? "LOOKS LIKE : HiROM, no header" : "HEADER RULE : LoROM"))
            << i << "\n" << s.dump();
    }
    EXPECT_EQ(modes[0], "LoROM ") << "the rule's answer first";
    EXPECT_EQ(modes[3], "HiROM ") << "the round ends on the loaded layout";
    s.tap(key_f3);
    EXPECT_EQ(panel_row(s, 4).substr(16, 6), "LoROM ");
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

// The padding of a generated image replaced by pseudo-random bytes, as busy as the code and
// data of a real cartridge, where the generator's own fill is made to please the loader's rule.
// The copier header, the internal header and vectors and the two programs stay; the checksum is
// made right again.
void busy_padding(romgen::bytes& img, const romgen::options& o)
{
    const std::size_t skip = o.copier ? 512 : 0, h = romgen::header_offset(o);
    std::vector<bool> keep(img.size(), false);
    auto hold = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n && i < img.size(); ++i) keep[i] = true;
    };
    hold(0, skip);
    hold(h, 0x40);
    hold(romgen::vector_offset(o, o.reset), romgen::code_of(romgen::reset_program(o.reset)).size());
    hold(romgen::vector_offset(o, o.nmi), romgen::code_of(romgen::nmi_program(o.nmi)).size());
    std::uint32_t state = 0x2545F491u ^ static_cast<std::uint32_t>(img.size());
    for (std::size_t i = 0; i < img.size(); ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        if (!keep[i]) img[i] = static_cast<std::uint8_t>(state >> 24);
    }
    img[h + romgen::hdr_complement] = img[h + romgen::hdr_complement + 1] = 0xFF;
    img[h + romgen::hdr_checksum] = img[h + romgen::hdr_checksum + 1] = 0x00;
    const std::uint16_t sum = romgen::checksum(img.data() + skip, img.size() - skip);
    img[h + romgen::hdr_complement] = static_cast<std::uint8_t>(~sum & 0xFF);
    img[h + romgen::hdr_complement + 1] = static_cast<std::uint8_t>(~sum >> 8);
    img[h + romgen::hdr_checksum] = static_cast<std::uint8_t>(sum & 0xFF);
    img[h + romgen::hdr_checksum + 1] = static_cast<std::uint8_t>(sum >> 8);
}

// A collection of generated cartridges of every layout and size from a 32 KiB dump up, with
// header and code variants, busy padding, and bytes that mislead the loader's rule: the first
// layout a load shows must be the one the image was made with, on every image.
TEST(SecondOpinionCollection, TheFirstLayoutShownIsRightOnEveryImage)
{
    int images = 0, rule_right = 0, first_right = 0;
    for (bool hirom : {false, true})
        for (bool copier : {false, true})
            for (std::size_t size : {0x8000u, 0x10000u, 0x40000u, 0x60000u, 0x100000u, 0x300000u})
                for (int variant = 0; variant < 7; ++variant) {
                    if (hirom && size < 0x10000) continue;   // HiROM needs its 64 KiB bank 0
                    romgen::options o = opts(hirom, copier);
                    o.rom_bytes = size;
                    if (variant == 1) o.map_mode = hirom ? 0x31 : 0x30;   // FastROM
                    if (variant == 2) o.rom_size = 0x0F;                  // an odd ROM-size byte
                    if (variant == 3) o.sram_size = 0x13;                 // an odd SRAM-size byte
                    if (variant == 4) o.reset = 0x9000;
                    romgen::bytes img = romgen::make_image(o);
                    if (variant == 5 && !hirom && copier && size >= 0x20000) mislead_towards_hirom(img);
                    if (variant == 6) busy_padding(img, o);
                    install_image(img);
                    const rom_layout expected{copier ? 512 : 0, hirom ? 1 : 0};
                    ++images;
                    rule_right += header_rule == expected;
                    const bool right = current_layout() == expected;
                    first_right += right;
                    EXPECT_TRUE(right) << (hirom ? "HiROM" : "LoROM") << (copier ? " with copier header" : "")
                                       << ", " << size << " bytes, variant " << variant << ": shown as "
                                       << layout_name(current_layout());
                }
    std::printf("collection: %d images; the loader's rule is right on %d, the first layout shown on %d\n",
                images, rule_right, first_right);
    ::testing::Test::RecordProperty("rule_right", rule_right);
    ::testing::Test::RecordProperty("first_right", first_right);
}

}  // namespace
