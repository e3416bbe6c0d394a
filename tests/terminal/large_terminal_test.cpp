// Terminals larger than the screen: the 80x25 screen in the middle on a black surround, the
// text cursor with it, and in the middle of the new size after a resize. The same session runs
// in an 80x25 pane beside the larger ones, so that every screen on the way must look the same
// in each, wherever it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tmux_shell.h"
#include "tools/romgen.h"

namespace {

using namespace tmux_shell;

// Where the screen's top left cell stands in a pane of that size.
struct origin {
    int x, y;
};
origin centre_of(int cols, int rows) { return {(cols - 80) / 2, (rows - 25) / 2}; }

// Cell for cell, the 80x25 cells of `big` at `at` look like those of `ref`; a blank shows only
// its background (rows that the terminal scrolled in are erased in the terminal's own
// foreground).
std::string differences(const vt& ref, const vt& big, origin at)
{
    std::string out;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            const vt_cell& a = ref.at(x, y);
            const vt_cell& b = big.at(at.x + x, at.y + y);
            if (a.ch != b.ch || a.bg != b.bg || (a.ch != U' ' && a.fg != b.fg)) {
                out += std::to_string(x) + "," + std::to_string(y) + " ";
                if (out.size() > 200) return out;
            }
        }
    return out;
}

// Every cell outside the screen is blank on black; "" when so. tmux's capture leaves out the
// blanks at the end of a row whatever their colour (they read as the default background), so
// black can be seen only left of the screen on its rows.
std::string surround_faults(const vt& t, int cols, int rows, origin at)
{
    std::string out;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (x >= at.x && x < at.x + 80 && y >= at.y && y < at.y + 25) continue;
            const bool left = x < at.x && y >= at.y && y < at.y + 25;
            const int bg = t.at(x, y).bg;
            if (t.at(x, y).ch != U' ' || (left ? bg != 0 : bg != 0 && bg != -1)) {
                out += std::to_string(x) + "," + std::to_string(y) + " ";
                if (out.size() > 200) return out;
            }
        }
    return out;
}

bool menu_at(const vt& t, origin at) { return t.row_text(at.y + 9, at.x + 30, at.x + 50) == " ┌───MAIN MENU────┐ "; }

TEST(LargeTerminal, ShowsTheScreenCentredOnABlackSurroundAndFollowsAResize)
{
    const romgen::bytes image = romgen::make_image({});
    struct sized {
        int cols, rows;
    };
    const sized sizes[] = {{80, 25}, {120, 40}, {80, 40}};   // the first is the reference
    std::vector<std::unique_ptr<pane>> panes;
    for (const sized& s : sizes) {
        panes.push_back(std::make_unique<pane>(s.cols, s.rows));
        panes.back()->write_file("GAME.SMC", image);
        panes.back()->start_kevo();
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const origin at = centre_of(sizes[i].cols, sizes[i].rows);
        ASSERT_TRUE(panes[i]->wait_for([&](const vt& t) { return menu_at(t, at); })) << panes[i]->screen().dump();
    }
    // Screens the same everywhere, and nothing but black around them.
    auto compare = [&](const char* where) {
        SCOPED_TRACE(where);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const vt ref = panes[0]->screen();
        for (std::size_t i = 1; i < panes.size(); ++i) {
            const origin at = centre_of(sizes[i].cols, sizes[i].rows);
            const vt big = panes[i]->screen();
            EXPECT_EQ(differences(ref, big, at), "") << sizes[i].cols << "x" << sizes[i].rows << "\n" << big.dump();
            EXPECT_EQ(surround_faults(big, sizes[i].cols, sizes[i].rows, at), "") << big.dump();
        }
    };
    auto keys = [&](const std::vector<std::string>& names) {
        for (const std::string& k : names) {
            for (auto& p : panes) p->key(k);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    };
    compare("main menu");
    for (auto& p : panes) ASSERT_TRUE(open_workspace(*p, "KEVO SAMPLE ROM")) << p->screen().dump();
    compare("listing");
    keys({"Down", "Down", "Down", "Down", "Down"});
    compare("five steps down");
    keys({"Up", "Up"});
    compare("two steps up");
    keys({"PageDown"});
    compare("a page down");

    // The text cursor of the data edit mode, on the data pane's first nibble: (25, 14).
    keys({"M-d"});
    compare("data edit mode");
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const origin at = centre_of(sizes[i].cols, sizes[i].rows);
        EXPECT_TRUE(panes[i]->wait_for([&](const vt&) { return panes[i]->cursor() == std::pair{at.x + 25, at.y + 14}; }))
            << sizes[i].cols << "x" << sizes[i].rows;
    }

    // A resize of the large pane: the screen, cursor and all, moves to the new middle.
    pane& large = *panes[1];
    large.tmux("resize-window -x 100 -y 31");
    const origin moved = centre_of(100, 31);
    ASSERT_TRUE(large.wait_for([&](const vt& t) { return t.row_text(moved.y).find("Disassembly") != std::string::npos; }))
        << large.screen().dump();
    EXPECT_TRUE(large.wait_for([&](const vt&) { return large.cursor() == std::pair{moved.x + 25, moved.y + 14}; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const vt after = large.screen();
    EXPECT_EQ(differences(panes[0]->screen(), after, moved), "") << after.dump();
    EXPECT_EQ(surround_faults(after, 100, 31, moved), "") << after.dump();

    // Back to the main menu and out, in every pane.
    keys({"Escape", "Escape"});
    for (auto& p : panes) {
        p->key("Escape");
        ASSERT_TRUE(p->wait_text("rc=0")) << p->screen().dump();
        expect_restored(*p);
    }
}

}  // namespace
