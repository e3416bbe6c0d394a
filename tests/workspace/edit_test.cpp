// The code and data edit modes, their cursor, and the save-changes dialog.
#include <gtest/gtest.h>

#include "core/listing.h"
#include "disasm/page.h"
#include "fixture.h"
#include "saving.h"
#include "core/image.h"
#include "rom/rom.h"
#include "workspace/workspace.h"

using namespace ws;

namespace {

bool changes_dialog_open(const session& s) { return s.text(10, 29, 51) == "╔═══Save═Changes?════╗"; }
// The answer that bar 4 marks: 1 YES, 2 NO, 0 none.
int dialog_answer(const session& s)
{
    if (s.attr(31, 11) == 0x4F) return 1;
    if (s.attr(31, 12) == 0x4F) return 2;
    return 0;
}
std::pair<int, int> cursor(const session& s) { return {s.vb.cursor_x(), s.vb.cursor_y()}; }
// Row `r` (0-7) of the code pane or of the data pane, as the screen shows it.
std::string code_row(const session& s, int r) { return s.text(14 + r, 2, 19); }
std::string data_row(const session& s, int r) { return s.text(14 + r, 25, 42); }


class CodeEdit : public ::testing::TestWithParam<bool> {};

TEST_P(CodeEdit, TwoDigitsFillTheFirstByteAndTheDialogDecides)
{
    const bool yes = GetParam();
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    const int top = lorom_h.reset();
    s.chord(key_ctrl, key_e);
    EXPECT_TRUE(s.vb.cursor_visible());
    EXPECT_EQ(cursor(s), std::make_pair(2, 14));
    EXPECT_EQ(s.attr(2, 14), 0x3F);   // bar 3 on the first byte
    EXPECT_EQ(s.attr(3, 14), 0x3F);
    type_digits(s, "4C");
    EXPECT_EQ(code_row(s, 0), "4C A9 01 8D 00 21") << s.dump();
    EXPECT_EQ(cursor(s), std::make_pair(5, 14));
    EXPECT_EQ(fbuffer[top], 0x78);   // only the copy holds the digits

    s.tap(key_esc);
    ASSERT_TRUE(changes_dialog_open(s)) << s.dump();
    EXPECT_EQ(dialog_answer(s), 2);
    s.tap(key_esc);   // ignored
    EXPECT_TRUE(changes_dialog_open(s));
    if (yes) {
        s.tap(key_up);
        EXPECT_EQ(dialog_answer(s), 1);
    }
    s.tap(key_enter);
    EXPECT_FALSE(changes_dialog_open(s)) << s.dump();
    EXPECT_FALSE(s.vb.cursor_visible());
    EXPECT_EQ(fbuffer[top], yes ? 0x4C : 0x78);
    EXPECT_EQ(code_row(s, 0), yes ? "4C A9 01 8D 00 21" : "78 A9 01 8D 00 21");
    // Re-synchronised: 4C A9 01 is JMP $01A9 now, and the next row starts three bytes on.
    EXPECT_EQ(top_mnemonic(s), yes ? "JMP" : "SEI");
    EXPECT_EQ(s.text(3, 2, 12).substr(0, 3), std::to_string(top + (yes ? 3 : 1)));

    s.tap(key_esc);
    EXPECT_EQ(save_dialog_open(s), yes) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Answers, CodeEdit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST(CodeEdit, ThirteenDigitsOnARowReplaceTheLastLowNibble)
{
    session s{{{"GAME.SMC", make_image(hirom)}}};
    load_and_open(s);
    const int top = hirom.reset();
    s.chord(key_ctrl, key_e);
    type_digits(s, "123456789ABCD");
    EXPECT_EQ(code_row(s, 0), "12 34 56 78 9A BD") << s.dump();
    EXPECT_EQ(cursor(s), std::make_pair(18, 14));
    s.tap(key_esc).tap(key_up).tap(key_enter);
    const bytes expected = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD, 0x22, 0x56};
    EXPECT_EQ(bytes(fbuffer.begin() + top, fbuffer.begin() + top + 8), expected);
}

TEST(CodeEdit, TheCursorStaysOnItsRowAndInsideThePane)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_e);
    s.tap(key_left, true);
    EXPECT_EQ(cursor(s), std::make_pair(2, 14));
    s.tap(key_right, true);
    EXPECT_EQ(cursor(s), std::make_pair(3, 14));
    for (int k = 0; k < 10; ++k) s.tap(key_right, true);
    EXPECT_EQ(cursor(s), std::make_pair(18, 14));
    s.tap(key_right, true);
    EXPECT_EQ(cursor(s), std::make_pair(18, 14));
    EXPECT_EQ(s.attr(17, 14), 0x3F);
    EXPECT_EQ(s.attr(14, 14), 0x1F);
    s.tap(key_left, true).tap(key_left, true);
    EXPECT_EQ(cursor(s), std::make_pair(15, 14));
    EXPECT_EQ(s.attr(14, 14), 0x3F);
    s.tap(key_up, true);
    EXPECT_EQ(cursor(s), std::make_pair(15, 14));
    for (int k = 0; k < 9; ++k) s.tap(key_down, true);
    EXPECT_EQ(cursor(s), std::make_pair(15, 21));
    EXPECT_EQ(s.attr(14, 21), 0x3F);
    // Esc without a digit typed: no dialog.
    s.tap(key_esc);
    EXPECT_FALSE(changes_dialog_open(s));
    EXPECT_FALSE(s.vb.cursor_visible());
}

TEST(CodeEdit, EditingResumesOnTheNibbleWhereTheLastEditingEnded)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_e).tap(key_right, true).tap(key_esc);
    s.chord(key_ctrl, key_e);
    EXPECT_EQ(cursor(s), std::make_pair(3, 14));
    type_digits(s, "7");
    EXPECT_EQ(cursor(s), std::make_pair(5, 14));
    s.tap(key_esc).tap(key_up).tap(key_enter);
    EXPECT_EQ(fbuffer[lorom.reset()], 0x77);
}

TEST(CodeEdit, BytesPastTheEndAreBlankAndTheCursorStaysOffThem)
{
    const bytes image = make_image(lorom);
    const int flen = static_cast<int>(image.size());
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    // 27 bytes left: four full rows and three bytes of the fifth.
    s.chord(key_ctrl, key_g).type(std::to_string(flen - 27) + "\r");
    s.chord(key_ctrl, key_e);
    EXPECT_EQ(code_row(s, 4), "EA EA EA         ") << s.dump();
    EXPECT_EQ(code_row(s, 5), "                 ");
    for (int k = 0; k < 10; ++k) s.tap(key_right, true);
    EXPECT_EQ(cursor(s), std::make_pair(17, 14));
    for (int k = 0; k < 6; ++k) s.tap(key_down, true);
    EXPECT_EQ(cursor(s), std::make_pair(8, 18));   // the last byte of the image
    s.tap(key_right, true).tap(key_right, true);
    EXPECT_EQ(cursor(s), std::make_pair(9, 18));
    type_digits(s, "01");
    EXPECT_EQ(code_row(s, 4), "EA EA E1         ");
    s.tap(key_esc).tap(key_up).tap(key_enter);
    ASSERT_EQ(static_cast<int>(fbuffer.size()), flen);
    EXPECT_EQ(fbuffer[flen - 1], 0xE1);
    EXPECT_EQ(fbuffer[flen - 2], 0xEA);

    // The data pane started at the top row by Insert reaches as far.
    s.tap(key_ins, true).chord(key_alt, key_d);
    EXPECT_EQ(data_row(s, 4), "EA EA E1         ") << s.dump();
    for (int k = 0; k < 9; ++k) s.tap(key_down, true);
    // The code editing ended on a low nibble, so this one starts on one.
    EXPECT_EQ(cursor(s), std::make_pair(26, 18));
    type_digits(s, "5");
    s.chord(key_ctrl, key_s);
    EXPECT_EQ(fbuffer[flen - 3], 0xE5);
    EXPECT_EQ(static_cast<int>(fbuffer.size()), flen);
    s.tap(key_esc);
}

// ==== Data edit mode ====

TEST(DataEdit, MovingThePaneAsksFirstWhetherToKeepWhatWasTyped)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    s.chord(key_alt, key_d);
    EXPECT_EQ(act_window(s), "DATA");
    EXPECT_EQ(cursor(s), std::make_pair(25, 14));
    type_digits(s, "4C");
    EXPECT_EQ(data_row(s, 0).substr(0, 2), "4C");
    // NO: the typed byte is dropped and the pane moves.
    s.tap(key_pgdn, true);
    ASSERT_TRUE(changes_dialog_open(s)) << s.dump();
    s.tap(key_enter);
    EXPECT_EQ(data_offset(s), 512 + 48);
    EXPECT_EQ(cursor(s), std::make_pair(28, 14));   // the cursor keeps its place
    EXPECT_EQ(fbuffer[512], 0xEA);
    // YES: the byte goes where it was typed, then the pane moves.
    type_digits(s, "7F");
    EXPECT_EQ(data_row(s, 0).substr(3, 2), "7F") << s.dump();   // on the byte the cursor kept
    s.tap(key_pgup, true);
    ASSERT_TRUE(changes_dialog_open(s)) << s.dump();
    s.tap(key_up).tap(key_enter);
    EXPECT_EQ(data_offset(s), 512);
    EXPECT_EQ(fbuffer[512 + 48 + 1], 0x7F);
    // Nothing typed since: Esc leaves without the dialog, and the commit is offered for saving.
    s.tap(key_esc);
    EXPECT_FALSE(changes_dialog_open(s));
    EXPECT_EQ(act_window(s), "CODE");
    EXPECT_FALSE(s.vb.cursor_visible());
    s.tap(key_esc);
    EXPECT_TRUE(save_dialog_open(s)) << s.dump();
}

TEST(DataEdit, CtrlSCommitsAndEscThenLeavesWithoutTheDialog)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    s.chord(key_alt, key_d);
    type_digits(s, "4C");
    s.chord(key_ctrl, key_s);
    EXPECT_EQ(fbuffer[512], 0x4C);
    EXPECT_EQ(data_row(s, 0).substr(0, 2), "4C");
    EXPECT_EQ(cursor(s), std::make_pair(28, 14));
    EXPECT_EQ(s.attr(28, 14), 0x3F);
    s.tap(key_esc);
    EXPECT_FALSE(changes_dialog_open(s)) << s.dump();
    EXPECT_EQ(act_window(s), "CODE");
    s.tap(key_esc);
    EXPECT_TRUE(save_dialog_open(s));
}

TEST(DataEdit, HomeEndPgUpAndPgDnKeepThePaneInsideTheImage)
{
    const bytes image = make_image(lorom_h);
    const int flen = static_cast<int>(image.size());
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    s.chord(key_alt, key_d);
    s.tap(key_end, true);
    EXPECT_EQ(data_offset(s), flen - 48);
    s.tap(key_pgdn, true);
    EXPECT_EQ(data_offset(s), flen - 48);
    s.tap(key_home, true);
    EXPECT_EQ(data_offset(s), 512);
    s.tap(key_pgup, true);
    EXPECT_EQ(data_offset(s), 512);
    s.chord(key_ctrl, key_g).type("522\r");
    EXPECT_EQ(data_offset(s), 522);
    EXPECT_TRUE(s.vb.cursor_visible());
    s.tap(key_pgup, true);
    EXPECT_EQ(data_offset(s), 512);
    s.chord(key_ctrl, key_g).type("9999999\r");
    EXPECT_EQ(data_offset(s), flen - 48);
    s.tap(key_esc);
}

TEST(DataEdit, ACancelledGotoKeepsTheTypedDigitsInTheCopy)
{
    session s{{{"GAME.SMC", make_image(hirom_h)}}};
    load_and_open(s);
    s.chord(key_alt, key_d);
    type_digits(s, "4C");
    s.chord(key_ctrl, key_g);
    ASSERT_TRUE(prompt_open(s));
    EXPECT_FALSE(s.vb.cursor_visible());
    s.type("600\x1b");
    // Redrawn from the image: the digits vanish from view, the cursor is back on its nibble.
    EXPECT_EQ(data_row(s, 0).substr(0, 2), "EA") << s.dump();
    EXPECT_EQ(cursor(s), std::make_pair(28, 14));
    EXPECT_EQ(s.attr(28, 14), 0x3F);
    EXPECT_EQ(data_offset(s), 512);
    s.chord(key_ctrl, key_s);
    EXPECT_EQ(fbuffer[512], 0x4C);

    // An accepted goto first asks about what was typed: YES keeps it where it was typed.
    type_digits(s, "11");
    s.chord(key_ctrl, key_g).type("1000\r");
    ASSERT_TRUE(changes_dialog_open(s)) << s.dump();
    s.tap(key_up).tap(key_enter);
    EXPECT_EQ(data_offset(s), 1000);
    EXPECT_EQ(fbuffer[512], 0x4C);
    EXPECT_EQ(fbuffer[513], 0x11);
    EXPECT_EQ(fbuffer[1000], 0xEA);
    s.tap(key_esc);
    EXPECT_FALSE(changes_dialog_open(s));
}

}  // namespace
