// The position prompt: Ctrl+G to a file offset, Ctrl+O to a console address.
#include <gtest/gtest.h>

#include "case_names.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "fixture.h"
#include "workspace/workspace.h"

using namespace ws;

namespace {

// The prompt's field on the screen, columns 32 to 39.
std::string field(const session& s) { return s.text(12, 32, 40); }

// `echo` is the whole field after typing, padded with blanks to eight cells. It differs from
// `typed` in case only: hex digits appear as capitals and the x in lower case, so 0X8200 shows as
// 0x8200.
struct offset_case {
    const char* typed;
    const char* echo;
    long code_base;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes instead of the typed text.
void PrintTo(const offset_case& c, std::ostream* os) { *os << c.typed; }

class GotoOffset : public ::testing::TestWithParam<offset_case> {};

TEST_P(GotoOffset, EveryBaseGivesTheSameCodeBase)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    // One step down first, so that the opcode number is no longer 0 and the check for 0 after the
    // jump proves a reset.
    s.tap(key_down);
    s.chord(key_ctrl, key_g);
    ASSERT_TRUE(prompt_open(s)) << s.dump();
    EXPECT_FALSE(s.vb.keys_attached());
    EXPECT_FALSE(s.vb.cursor_visible());
    s.type(GetParam().typed);
    EXPECT_EQ(field(s), GetParam().echo);
    s.type("\r");
    EXPECT_FALSE(prompt_open(s)) << s.dump();
    EXPECT_TRUE(s.vb.keys_attached());
    EXPECT_EQ(code_base(s), GetParam().code_base);
    EXPECT_EQ(top_offset(s), std::to_string(GetParam().code_base));
    EXPECT_EQ(opcode_no(s), 0);
    EXPECT_EQ(ltotl, 0);
}

// The first four texts are one number in three bases: 0x8200 is 33280, and the leading zero makes
// 0101000 octal, 32768 + 512 = 33280. A file offset becomes the code base unchanged, with nothing
// added for the image's header.
INSTANTIATE_TEST_SUITE_P(Texts, GotoOffset,
                         ::testing::Values(offset_case{"0x8200", "0x8200  ", 33280},
                                           offset_case{"0X8200", "0x8200  ", 33280},
                                           offset_case{"33280", "33280   ", 33280},
                                           offset_case{"0101000", "0101000 ", 33280},
                                           // Reading stops at the first character that is no digit.
                                           offset_case{"5120xab", "5120xAB ", 5120},
                                           offset_case{"0x200x", "0x200x  ", 512}),
                         case_names::described{});

TEST(GotoOffset, RefusedNumbersKeepThePromptOpenWithItsText)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_g).type("511\r");
    EXPECT_TRUE(prompt_open(s)) << s.dump();
    EXPECT_EQ(field(s), "511     ");
    // The refused text is still in the field, so the 0 is appended to it: 511 becomes 5110.
    s.type("0\r");
    EXPECT_FALSE(prompt_open(s));
    EXPECT_EQ(code_base(s), 5110);

    // 12, Backspace: the text is 1, which is refused as well.
    s.chord(key_ctrl, key_g).type("12\b\r");
    EXPECT_TRUE(prompt_open(s)) << s.dump();
    EXPECT_EQ(field(s), "1       ");
    // Backspace stops at the start of the field; an empty text is 0 and refused.
    s.type("\b\b\b\r");
    EXPECT_TRUE(prompt_open(s));
    // Hexadecimal 0x1FF is 511 too; 0x200 is the first offset accepted.
    s.type("0x1ff\r");
    EXPECT_TRUE(prompt_open(s));
    EXPECT_EQ(field(s), "0x1FF   ");
    // Three Backspaces take off 1FF and leave 0x, so the text entered is 0x200.
    s.type("\b\b\b200\r");
    EXPECT_EQ(code_base(s), 512);
}

TEST(GotoOffset, NineCharactersKeepEightAndTheTargetIsCapped)
{
    const bytes image = make_image(lorom);
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    s.chord(key_ctrl, key_g).type("123456789");
    // One cell more than the field is read here, to show that the ninth character is neither kept
    // nor drawn behind it.
    EXPECT_EQ(s.text(12, 32, 41), "12345678 ") << s.dump();
    // Characters outside the set and keys without a character are not typed: F7 is no A.
    s.type(" \tg-");
    s.tap(key_f7);
    s.tap(key_up, true);
    EXPECT_EQ(s.text(12, 32, 41), "12345678 ");
    // A full field takes no further character whatever the key, so F7 is tried once more on an
    // empty one, where a stray A would show.
    s.type("\b\b\b\b\b\b\b\b");
    s.tap(key_f7);
    EXPECT_EQ(field(s), "        ") << s.dump();
    s.type("12345678\r");
    // The 64 KiB image has 65536 bytes, so the cap is 65512, far below the number typed.
    EXPECT_EQ(code_base(s), static_cast<long>(image.size()) - 24);
}

TEST(GotoOffset, EscLeavesEverythingAsItWas)
{
    session s{{{"GAME.SMC", make_image(hirom)}}};
    load_and_open(s);
    s.tap(key_down).tap(key_down).tap(key_ins, true);
    // This address is accepted and sets a mirror other than 0, so a prompt that reset `hibank` on
    // Esc would be noticed below.
    s.chord(key_ctrl, key_o).type("C01234\r");   // hibank 2 from here on
    s.tap(key_down);
    const auto before = screen_cells(s);
    s.chord(key_ctrl, key_g).type("0x9000");
    s.type("\x1b");
    EXPECT_EQ(screen_cells(s), before) << s.dump();
    s.chord(key_ctrl, key_o).type("8000");
    s.type("\x1b");
    EXPECT_EQ(screen_cells(s), before) << s.dump();
    EXPECT_EQ(hibank, 2);
    EXPECT_EQ(cbuf[0], 0);
}

TEST(GotoOffset, CtrlAndTheLetterCountAsReleasedAfterThePrompt)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    // Both keys go down and stay down: their releases would reach the character input.
    s.press(key_ctrl).settle().press(key_g).settle();
    ASSERT_TRUE(prompt_open(s));
    s.type("\x1b");
    EXPECT_FALSE(prompt_open(s)) << s.dump();
    EXPECT_TRUE(s.vb.keys_attached());
    EXPECT_TRUE(s.vb.waiting());
    // The opcode number going up by one shows that the key arrived as a plain Down, although the
    // test never released Ctrl.
    s.tap(key_down);
    EXPECT_EQ(opcode_no(s), 1);
    // The same for O.
    s.press(key_ctrl).settle().press(key_o).settle();
    s.type("\x1b");
    EXPECT_FALSE(prompt_open(s));
    s.tap(key_down);
    EXPECT_EQ(opcode_no(s), 2);
}

// ==== Ctrl+O ====

struct pc_case {
    // `offset` leaves out the header, which the test adds through `headr()`. `bank_mirror` is the
    // expected `hibank`: 0 shows banks from 00, 1 from 80 and 2 from C0. A refused case is not
    // compared with its `address`.
    const char* name;
    layout l;
    const char* typed;
    int offset;   // from headr; -1: refused
    int bank_mirror;
    const char* address;
};

void PrintTo(const pc_case& c, std::ostream* os) { *os << c.name; }

class GotoPc : public ::testing::TestWithParam<pc_case> {};

TEST_P(GotoPc, MapsTheAddressAndChoosesTheMirror)
{
    const pc_case& c = GetParam();
    session s{{{"GAME.SMC", make_image(c.l)}}};
    load_and_open(s);
    hibank = 1;   // so that every case shows which mirror it chose
    s.chord(key_ctrl, key_o).type(std::string(c.typed) + "\r");
    // A refusal must change nothing: the prompt stays open, the mirror keeps the 1 set above, and
    // after Esc the code base is still at the reset code.
    if (c.offset < 0) {
        EXPECT_TRUE(prompt_open(s)) << s.dump();
        EXPECT_EQ(hibank, 1);
        s.type("\x1b");
        EXPECT_EQ(code_base(s), c.l.reset());
        return;
    }
    EXPECT_FALSE(prompt_open(s)) << s.dump();
    EXPECT_EQ(code_base(s), c.l.headr() + c.offset);
    EXPECT_EQ(hibank, c.bank_mirror);
    EXPECT_EQ(top_address(s), c.address);
}

// In LoROM each bank holds 0x8000 bytes from $8000 up, so 018000 is 1 * 0x8000 + 0 and 7FFF has no
// ROM behind it. In HiROM a bank holds 0x10000, so 810000 gives 0x10000. An empty text reads as
// address 0, which HiROM accepts, unlike the offset prompt. The capped case lands on 0x1FFE8,
// shown as 01:FFE8.
INSTANTIATE_TEST_SUITE_P(
    Addresses, GotoPc,
    ::testing::Values(pc_case{"LoRomMirror80", lorom_h, "808000", 0, 1, "80:8000"},
                      pc_case{"LoRomBank01", lorom_h, "018000", 0x8000, 0, "01:8000"},
                      pc_case{"LoRomLowerHalfRefused", lorom_h, "7FFF", -1, 1, ""},
                      pc_case{"LoRomNoHeader", lorom, "00FFFF", 0x7FFF, 0, "00:FFFF"},
                      pc_case{"HiRomMirrorC0", hirom_h, "C01234", 0x1234, 2, "C0:1234"},
                      pc_case{"HiRomEmptyText", hirom, "", 0, 0, "00:0000"},
                      pc_case{"HiRomMirror80", hirom_h, "810000", 0x10000, 1, "81:0000"},
                      // Beyond the image: the code base is capped 24 bytes before the end.
                      pc_case{"HiRomCapped", hirom, "7FFFFF", 0x20000 - 24, 0, "01:FFE8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the offset prompt, which drops what no longer fits, this one overwrites its last digit:
// 1234567 and then 8 gives 1234568.
TEST(GotoPc, SevenDigitsFillTheFieldAndAnEighthReplacesTheSeventh)
{
    session s{{{"GAME.SMC", make_image(hirom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_o).type("12345678");
    EXPECT_EQ(s.text(12, 32, 40), "1234568 ") << s.dump();
    // x has no place in an address.
    s.type("x");
    EXPECT_EQ(s.text(12, 32, 40), "1234568 ");
    s.type("\x1b");
}

// Base 0 takes the base from the prefix, so 0777 is octal 511 and 08 stops at the 8 and gives 0.
// Text without a leading digit gives 0 too. Values too large for 32 bits stop at 0x7FFFFFFF, even
// where a 64-bit `long` could hold them.
TEST(TextNumber, ReadsAsStrtolWouldAndHoldsLargeValues)
{
    struct {
        const char* text;
        int base;
        std::int32_t value;
    } cases[] = {
        {"", 0, 0},           {"0", 0, 0},          {"0x", 0, 0},          {"0x1F", 0, 31},
        {"0X1f", 0, 31},      {"12AB", 0, 12},      {"0777", 0, 511},      {"08", 0, 0},
        {"x12", 0, 0},        {"7fff", 16, 0x7FFF}, {"C01234", 16, 0xC01234}, {"12G", 16, 0x12},
        {"9999999999999", 0, 0x7FFFFFFF},          {"FFFFFFFFFFFF", 16, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(text_number(c.text, c.base), c.value) << c.text;
}

}  // namespace
