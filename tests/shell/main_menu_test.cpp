// The main menu as a user meets it: start-up, moving the bar, leaving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "case_names.h"
#include "screen/kblib.h"
#include "session.h"

using ::testing::HasSubstr;

namespace {

constexpr int menu_x = 30, menu_y = 9;

// The menu row (2 FILE MENU ... 5 QUIT) that the bar is on, or -1.
int bar_row(const session& s)
{
    int found = -1;
    for (int r = 2; r <= 5; ++r) {
        bool all = true;
        for (int c = 3; c < 17; ++c) all = all && s.attr(menu_x + c, menu_y + r) == 0x4F;
        if (all) found = found == -1 ? r : -2;
    }
    return found;
}

std::vector<plat::cell> whole_screen(const session& s)
{
    std::vector<plat::cell> cells;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) cells.push_back(s.at(x, y));
    return cells;
}

TEST(MainMenu, DrawnInTheMiddleOfTheBackdropWithTheBarOnFileMenu)
{
    session s;
    EXPECT_EQ(s.text(9, 30, 50), " ┌───MAIN MENU────┐ ");
    EXPECT_EQ(s.text(11, 35, 44), "FILE MENU");
    EXPECT_EQ(s.text(16, 30, 50), " └────────────────┘ ");
    EXPECT_EQ(bar_row(s), 2) << s.dump();
    EXPECT_EQ(s.attr(32, 11), 0x17);   // the bar covers columns 3-16 of the window only
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            if (x >= menu_x && x < menu_x + 20 && y >= menu_y && y < menu_y + 8) continue;
            ASSERT_GE(s.ch(x, y), 0xBF) << x << "," << y;
            ASSERT_LE(s.ch(x, y), 0xC4) << x << "," << y;
            ASSERT_EQ(s.attr(x, y), 0x87) << x << "," << y;
        }
    EXPECT_FALSE(s.vb.cursor_visible());
}

TEST(MainMenu, UpAndDownWrapAround)
{
    session s;
    s.tap(key_up, true);
    EXPECT_EQ(bar_row(s), 5) << s.dump();
    EXPECT_EQ(s.text(14, 35, 39), "QUIT");
    s.tap(key_down, true);
    EXPECT_EQ(bar_row(s), 2);
    s.tap(key_down).tap(key_down);
    EXPECT_EQ(bar_row(s), 4);
}

TEST(MainMenu, HoldingDownMovesTheBarEvery200Milliseconds)
{
    session s;
    s.press(key_down);
    // The bar moves at 0, 200, 400, 600 and 800 ms; the release at 1000 ms stops it.
    const int expected[] = {3, 4, 5, 2, 3};
    for (int k = 0; k < 5; ++k) {
        s.wait_ms(k == 0 ? 100 : 200);
        EXPECT_EQ(bar_row(s), expected[k]) << "at " << s.vb.now() << " ms\n" << s.dump();
    }
    s.wait_ms(100);
    s.release(key_down);
    s.settle();
    EXPECT_EQ(bar_row(s), 3) << "a sixth move at " << s.vb.now();
    EXPECT_EQ(s.vb.now(), 1000);
}

// A key pressed while the pass before pauses is made when the next pass begins: Down held
// and Up pressed during its pause are both down in that pass, which moves and returns.
TEST(MainMenu, DownAndUpDownInOnePassMoveAndReturn)
{
    session s;
    s.press(key_down).wait_ms(100).press(key_up);
    s.wait_ms(200);
    EXPECT_EQ(bar_row(s), 4);   // the second pass: Down has moved it again and pauses
    s.wait_ms(200);
    EXPECT_EQ(bar_row(s), 3);   // Up has moved it back in the same pass
    s.release(key_down).release(key_up).settle();
    EXPECT_EQ(bar_row(s), 3);
    EXPECT_EQ(s.vb.now(), 600);
}

struct way_out {
    const char* what;
    std::vector<std::uint8_t> keys;
};

void PrintTo(const way_out& w, std::ostream* os) { *os << w.what; }

class MainMenuExit : public ::testing::TestWithParam<way_out> {};

TEST_P(MainMenuExit, EndsWithTheFarewellLineAndStatusZero)
{
    session s;
    for (std::uint8_t k : GetParam().keys) s.tap(k);
    s.expect_exit(0);
    EXPECT_TRUE(s.vb.screen_ended());
    EXPECT_EQ(s.vb.printed(), "{1E}" + std::string(28, ' ') + "Thank you for using KEVO" + std::string(28, ' '));
    // The menu was taken off before the display was given back.
    EXPECT_EQ(s.ch(menu_x + 5, menu_y + 2) >= 0xBF && s.ch(menu_x + 5, menu_y + 2) <= 0xC4, true) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Ways, MainMenuExit,
                         ::testing::Values(way_out{"Esc", {key_esc}},
                                           way_out{"Enter on QUIT", {key_up, key_enter}}),
                         case_names::described{});

TEST(MainMenu, F2RereadsTheDirectoryAndLeavesTheMenuIntact)
{
    session s;
    const auto before = whole_screen(s);
    s.tap(key_f2);
    EXPECT_EQ(whole_screen(s), before) << s.dump();
    s.tap(key_down);
    EXPECT_EQ(bar_row(s), 3);
}

}  // namespace
