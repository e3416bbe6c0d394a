// Following the code in the workspace: W for widths that follow REP and SEP, Enter into a jump
// and Backspace out of it, Up and PgUp above the code base.
#include <gtest/gtest.h>

#include "core/listing.h"
#include "fixture.h"

using namespace ws;

namespace {

// Rows of the sample code from the reset vector (file offset 0x100 in LoROM without header):
// SEI, LDA #$01, STA $2100, JSL $123456, BNE (to itself), LDA $10,X, JMP $008000, BRA.
constexpr int jsl_row = 3, jmp_row = 6;

void down(session& s, int rows)
{
    for (int k = 0; k < rows; ++k) s.tap(key_down);
}

TEST(Follow, EnterFollowsAJumpAndBackspaceBringsTheListingBackExactly)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    down(s, jmp_row);
    ASSERT_EQ(top_mnemonic(s), "JMP");
    EXPECT_EQ(s.text(2, 42, 51), "\u2192 00:8000");   // the note says where it goes
    const auto before = screen_cells(s);

    s.tap(key_enter);
    EXPECT_EQ(code_base(s), 0);   // 00:8000 is the first byte of the ROM
    EXPECT_EQ(top_offset(s), "0");
    EXPECT_EQ(top_address(s), "00:8000");
    EXPECT_EQ(opcode_no(s), 0);

    s.tap(key_backspace);
    EXPECT_EQ(screen_cells(s), before) << s.dump();
    // Nothing left to go back to: Backspace does nothing more.
    s.tap(key_backspace);
    EXPECT_EQ(screen_cells(s), before);
}

// The Enter that answers the question after an edit is the question's: held on past it, it does
// not follow the jump on the top row once the listing takes keys again.
TEST(Follow, TheEnterThatAnswersAnEditsQuestionFollowsNothing)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    down(s, jmp_row);
    ASSERT_EQ(top_mnemonic(s), "JMP");
    const long base = code_base(s);
    for (bool data_mode : {false, true}) {
        SCOPED_TRACE(data_mode ? "data edit" : "code edit");
        s.chord(data_mode ? key_alt : key_ctrl, data_mode ? key_d : key_e);
        type_digits(s, "4C");
        s.tap(key_esc);
        ASSERT_EQ(s.text(10, 29, 51), "╔═══Save═Changes?════╗") << s.dump();
        s.hold(key_enter, 400);   // NO, and the key stays down well past the answer
        EXPECT_EQ(code_base(s), base) << s.dump();
        EXPECT_EQ(top_mnemonic(s), "JMP");
    }
}

TEST(Follow, EnterDoesNothingWhereThereIsNoRomToGoTo)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    const auto first = screen_cells(s);
    s.tap(key_enter);   // SEI: no jump at all
    EXPECT_EQ(screen_cells(s), first);
    down(s, jsl_row);   // JSL $123456: bank 12 lies beyond the 64 KiB image
    const auto at_jsl = screen_cells(s);
    s.tap(key_enter);
    EXPECT_EQ(screen_cells(s), at_jsl) << s.dump();
    s.tap(key_backspace);
    EXPECT_EQ(screen_cells(s), at_jsl);
}

TEST(Follow, BranchesAreFollowedAndTheBackStackKeepsTheLatestSixtyFourPlaces)
{
    // 70 branches, each to the next one: every Enter leaves a place of its own.
    bytes code;
    for (int k = 0; k < 70; ++k) code.insert(code.end(), {0x80, 0x00});
    session s{{{"GAME.SMC", make_image(lorom, code)}}};
    load_and_open(s);
    for (int k = 0; k < 70; ++k) s.tap(key_enter);
    EXPECT_EQ(code_base(s), 0x100 + 2 * 70);
    for (int k = 0; k < 64; ++k) s.tap(key_backspace);
    EXPECT_EQ(code_base(s), 0x100 + 2 * 6);   // the oldest of the 64 kept
    const auto oldest = screen_cells(s);
    s.tap(key_backspace);   // the six before it gave way
    EXPECT_EQ(screen_cells(s), oldest);
}

TEST(Follow, WidthsFollowTheCodeIntoAJumpAndBack)
{
    // REP #$30, JMP $8200; at $8200: LDA #$1234, LDX #$5678.
    bytes code = {0xC2, 0x30, 0x4C, 0x00, 0x82};
    bytes image = make_image(lorom, code);
    const bytes target = {0xA9, 0x34, 0x12, 0xA2, 0x78, 0x56};
    std::copy(target.begin(), target.end(), image.begin() + 0x200);
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    s.tap(key_w);
    EXPECT_EQ(s.text(14, 63, 76), "WIDTHS FOLLOW");
    s.tap(key_down);
    EXPECT_EQ(s.text(14, 60, 62), "16");
    s.tap(key_enter);
    EXPECT_EQ(code_base(s), 0x200);
    EXPECT_EQ(s.text(2, 22, 34), "LDA  #$1234 ");
    EXPECT_EQ(s.text(3, 22, 34), "LDX  #$5678 ");
    EXPECT_EQ(s.text(14, 60, 62), "16");
    EXPECT_EQ(s.text(15, 60, 62), "16");
    s.tap(key_backspace);
    EXPECT_EQ(code_base(s), 0x100);
    EXPECT_EQ(top_mnemonic(s), "JMP");
    // Off again: the hand-set widths, 8-bit, and the marker gone.
    s.tap(key_w);
    EXPECT_EQ(s.text(14, 60, 62), "8 ");
    EXPECT_EQ(s.text(14, 63, 79), "                ");
}

TEST(Follow, UpAndPgUpStepAboveTheCodeBaseWhereAnEarlierStartFits)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    // The ROM before the reset code is NOPs: one byte back is an instruction that ends there.
    s.tap(key_up);
    EXPECT_EQ(code_base(s), 0xFF);
    EXPECT_EQ(top_mnemonic(s), "NOP");
    EXPECT_EQ(s.text(3, 22, 25), "SEI");
    s.tap(key_pgup);
    EXPECT_EQ(code_base(s), 0xF7);
    EXPECT_EQ(opcode_no(s), 0);
    // At the first byte of the ROM nothing fits before it.
    s.tap(key_home);
    for (int k = 0; k < 40; ++k) s.tap(key_pgup);
    EXPECT_EQ(code_base(s), 0);
    const auto at_start = screen_cells(s);
    s.tap(key_up).tap(key_pgup);
    EXPECT_EQ(screen_cells(s), at_start);
}

}  // namespace
