// The fifteen window images and the backdrop, cell by cell. Attributes are given as run-length
// strings over a per-window legend: "D2T6" is two cells of the dark edge, six of the title.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/virtual.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

// Compares the window images made by build_windows with expected text and colours, then checks the
// backdrop on the screen. An image stores two bytes per cell, character then attribute, row after
// row, so cell (c, r) starts at 2 * (r * xsize + c). Character bytes are converted to UTF-8 for
// comparison with the literals, while attribute strings are expanded to one legend letter per
// cell. check_window brings both together for the rows a test lists, and the fixture builds the
// windows afresh before each test.
std::string image_row(int n, int r)
{
    std::string out;
    for (int c = 0; c < win_dow[n].xsize; ++c) plat::append_cp437(out, win_dow[n].cont[2 * (r * win_dow[n].xsize + c)]);
    return out;
}

// Turns "D2T6" into "DDTTTTTT". Counts may have several digits, as in "I78"; a letter without a
// count adds nothing.
std::string expand(const std::string& runs)
{
    std::string out;
    // The loop has no step of its own: reading the letter and then its digits moves i to the next
    // run.
    for (std::size_t i = 0; i < runs.size();) {
        const char letter = runs[i++];
        std::size_t count = 0;
        while (i < runs.size() && isdigit(static_cast<unsigned char>(runs[i]))) count = count * 10 + (runs[i++] - '0');
        out.append(count, letter);
    }
    return out;
}

// Takes a string because a line-drawing character is three bytes in UTF-8, which std::string(n,
// ch) could not repeat.
std::string rep(const char* piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The counts in attrs must add up to the window's width, or check_window stops with "bad
// expectation".
struct row_expect {
    int row;
    std::string text;    // UTF-8
    std::string attrs;   // run-length over the legend
};

// n is the index into win_dow and the legend maps each letter to an attribute byte. Two letters
// may share a value, as M and D do in the main menu, to keep margin and edge apart for the reader.
// check_window compares just the rows listed.
struct window_expect {
    int n, w, h;
    std::map<char, int> legend;
    std::vector<row_expect> rows;   // rows not listed repeat the previous listed side row
};

void check_window(const window_expect& e)
{
    // The sizes are asserted first because the cell offsets below are computed from e.w. A failed
    // ASSERT leaves only this function, so the calling test goes on to its next window.
    ASSERT_EQ(win_dow[e.n].xsize, e.w) << "window " << e.n;
    ASSERT_EQ(win_dow[e.n].ysize, e.h) << "window " << e.n;
    for (const row_expect& r : e.rows) {
        EXPECT_EQ(image_row(e.n, r.row), r.text) << "window " << e.n << " row " << r.row;
        const std::string letters = expand(r.attrs);
        // Guards the loop below, which reads letters[c] for each column up to e.w. A letter
        // missing from the legend makes at() throw.
        ASSERT_EQ(letters.size(), static_cast<std::size_t>(e.w)) << "bad expectation " << r.attrs;
        for (int c = 0; c < e.w; ++c)
            EXPECT_EQ(win_dow[e.n].cont[2 * (r.row * e.w + c) + 1], e.legend.at(letters[c]))
                << "window " << e.n << " cell (" << c << ", " << r.row << ")";
    }
}

class Layouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::use(&vb);
        build_windows();
    }
    plat::virtual_backend vb;
};

// Strings rather than characters, since each is several bytes long; this also lets V +
// std::string(...) concatenate.
const std::string H = "─", V = "│";

TEST_F(Layouts, ListingAndHexEditorFrames)
{
    const std::string side = V + std::string(78, ' ') + V;
    const std::string bottom = "└" + rep("─", 78) + "┘";
    window_expect listing{0, 80, 12, {{'D', 0x40}, {'L', 0x4C}, {'I', 0x4F}, {'T', 0x4E}}, {}};
    listing.rows = {{0, "┌─65C816" + rep("─", 24) + "Disassembly" + rep("─", 36) + "┐", "D2T6D24T11D36L1"},
                    {1, side, "D1I78L1"},
                    {10, side, "D1I78L1"},
                    {11, bottom, "D1L79"}};
    check_window(listing);
    window_expect hex{1, 80, 12, {{'D', 0x10}, {'L', 0x19}, {'I', 0x1F}, {'T', 0x1E}}, {}};
    hex.rows = {{0, "┌─ROM" + rep("─", 27) + "Hex Editor" + rep("─", 37) + "┐", "D2T3D27T10D37L1"},
                {5, side, "D1I78L1"},
                {11, bottom, "D1L79"}};
    check_window(hex);
}

TEST_F(Layouts, MainMenuWithItsMargins)
{
    // The image is 20 cells wide but the frame only 18, with a blank margin column on either side
    // that has its own letter.
    window_expect menu{2, 20, 8, {{'M', 0x10}, {'D', 0x10}, {'L', 0x19}, {'I', 0x17}, {'T', 0x1E}}, {}};
    menu.rows = {{0, " ┌───MAIN MENU────┐ ", "M1D4T9D4L1M1"},
                 {1, " │                │ ", "M1D1I16L1M1"},
                 {2, " │   FILE MENU    │ ", "M1D1I16L1M1"},
                 {3, " │   DISASSEMBLE  │ ", "M1D1I16L1M1"},
                 {4, " │   HELP MENU    │ ", "M1D1I16L1M1"},
                 {5, " │   QUIT         │ ", "M1D1I16L1M1"},
                 {6, " │                │ ", "M1D1I16L1M1"},
                 {7, " └────────────────┘ ", "M1D1L17M1"}};
    check_window(menu);
}

TEST_F(Layouts, InformationPanelAndFileMenu)
{
    window_expect info{3, 40, 24, {{'D', 0x40}, {'L', 0x4C}, {'I', 0x4F}, {'T', 0x4E}}, {}};
    info.rows = {{0, "┌─ROM" + rep("─", 11) + "Information" + rep("─", 12) + "┐", "D2T3D11T11D12L1"},
                 {2, V + "   ROM NAME   : " + std::string(22, ' ') + V, "D1I38L1"},
                 {4, V + "   SENDMODE   : " + std::string(22, ' ') + V, "D1I38L1"},
                 {7, V + "   VERSION    : " + std::string(22, ' ') + V, "D1I38L1"},
                 {8, V + std::string(38, ' ') + V, "D1I38L1"},
                 {9, V + "   FILE       : " + std::string(22, ' ') + V, "D1I38L1"},
                 {14, V + std::string(38, ' ') + V, "D1I38L1"},
                 {23, "└" + rep("─", 38) + "┘", "D1L39"}};
    check_window(info);
    window_expect files{4, 40, 22, {{'D', 0x10}, {'L', 0x19}, {'I', 0x1F}, {'T', 0x1E}}, {}};
    // The line character between the two words keeps the edge colour, hence T4D1T4 and not T9.
    files.rows = {{0, "┌" + rep("─", 15) + "FILE─MENU" + rep("─", 14) + "┐", "D16T4D1T4D14L1"},
                  {20, V + std::string(38, ' ') + V, "D1I38L1"},
                  {21, "└" + rep("─", 38) + "┘", "D1L39"}};
    check_window(files);
}

TEST_F(Layouts, ProgressWindowFillStopsAtItsWidth)
{
    // Inside the frame, columns 2 to 21, the fill F covers columns 3 to 20 of row 2 and leaves one
    // cell of the interior colour at each end.
    window_expect progress{5, 24, 5, {{'M', 0x3F}, {'D', 0x38}, {'L', 0x3B}, {'I', 0x3F}, {'T', 0x3F}, {'F', 0x0F}}, {}};
    progress.rows = {{0, " ┌─Reading─Directory──┐ ", "M1D2T7D1T9D2L1M1"},
                     {1, " │                    │ ", "M1D1I20L1M1"},
                     {2, " │                    │ ", "M1D1I1F18I1L1M1"},
                     {3, " │                    │ ", "M1D1I20L1M1"},
                     {4, " └────────────────────┘ ", "M1D1L21M1"}};
    check_window(progress);
}

TEST_F(Layouts, KeyStrips)
{
    // Here r covers the key names with the blanks around them and k the descriptions: "  Alt_D "
    // is r8, "Data Edit" is k9.
    window_expect strip1{6, 80, 1, {{'r', 0xF4}, {'k', 0xF0}}, {}};
    strip1.rows = {{0, "  Alt_D Data Edit   A,X Acc/Index    Ctrl_E Edit    Ctrl_G GotoPos  M More      ",
                    "r8k9r7k10r10k4r11k7r3k5r6"}};
    check_window(strip1);
    window_expect strip2{9, 80, 1, {{'r', 0xF4}, {'k', 0xF0}}, {}};
    // The blank before "More" counts as r in this strip and as k in the first, so the ends read
    // r6k4 here and r3k5 there.
    strip2.rows = {{0, " Ctrl_S Search Data  Ctrl_O Goto PC  ESC Stop  Ctrl_W FileWrite    M More       ",
                    "r8k11r9k7r6k4r9k9r6k4r7"}};
    check_window(strip2);
}

TEST_F(Layouts, DoubleFramedPromptsAndDialogs)
{
    const std::string bottom = "╚" + rep("═", 20) + "╝";
    const std::string side = "║" + std::string(20, ' ') + "║";
    // Both prompts share one layout and differ in the title alone. The 18-cell entry field lies on
    // row 2, columns 2 to 19.
    for (int n : {7, 11}) {
        window_expect prompt{n, 22, 5, {{'Y', 0x1E}, {'F', 0x0F}}, {}};
        prompt.rows = {{0, n == 7 ? "╔═══Enter═Position═══╗" : "╔═══Enter═Filename═══╗", "Y22"},
                       {1, side, "Y22"},
                       {2, side, "Y2F18Y2"},
                       {3, side, "Y22"},
                       {4, bottom, "Y22"}};
        check_window(prompt);
    }
    // These two also differ only in their titles; the choices stand on rows 1 and 2.
    for (int n : {8, 10}) {
        window_expect dialog{n, 22, 4, {{'Y', 0x1E}, {'W', 0x1F}}, {}};
        dialog.rows = {{0, n == 8 ? "╔═══Save═Changes?════╗" : "╔═════Save═File?═════╗", "Y22"},
                       {1, "║       YES          ║", "Y1W20Y1"},
                       {2, "║       NO           ║", "Y1W20Y1"},
                       {3, bottom, "Y22"}};
        check_window(dialog);
    }
}

TEST_F(Layouts, DeleteDialogHelpMenuAndHelpPage)
{
    window_expect del{12, 22, 4, {{'D', 0x20}, {'L', 0x2A}, {'I', 0x2F}, {'T', 0x2E}}, {}};
    del.rows = {{0, "┌────Delete─File?────┐", "D5T6D1T5D4L1"},
                {1, "│       YES          │", "D1I20L1"},
                {2, "│       NO           │", "D1I20L1"},
                {3, "└" + rep("─", 20) + "┘", "D1L21"}};
    check_window(del);
    // As in the main menu, a margin column stands on each side, so a 40-cell frame makes a 42-cell
    // image.
    window_expect help{13, 42, 15, {{'M', 0x5F}, {'D', 0x50}, {'L', 0x5D}, {'I', 0x5F}, {'T', 0x5E}}, {}};
    help.rows = {{0, " ┌─KEVO" + rep("─", 10) + "HelpMenu" + rep("─", 15) + "┐ ", "M1D2T4D10T8D15L1M1"},
                 {4, " │      <How to use this program>       │ ", "M1D1I38L1M1"},
                 {5, " │           <List of keys>             │ ", "M1D1I38L1M1"},
                 {6, " │       <Thanks and greetings>         │ ", "M1D1I38L1M1"},
                 {7, " │        <About this program>          │ ", "M1D1I38L1M1"},
                 {8, " │         <Opcode reference>           │ ", "M1D1I38L1M1"},
                 {14, " └" + rep("─", 38) + "┘ ", "M1D1L39M1"}};
    check_window(help);
    window_expect page{14, 80, 25, {{'D', 0x10}, {'L', 0x19}, {'I', 0x1F}, {'T', 0x1E}}, {}};
    page.rows = {{0, "┌" + rep("─", 31) + "KEVO─HELP" + rep("─", 38) + "┐", "D32T4D1T4D38L1"},
                 {12, V + std::string(78, ' ') + V, "D1I78L1"},
                 {24, "└" + rep("─", 78) + "┘", "D1L79"}};
    check_window(page);
}

TEST_F(Layouts, UnusedWindowsStayEmpty)
{
    // Windows 0 to 14 are the built ones; the indices from 15 to 19 must still have no size after
    // build_windows.
    for (int n = 15; n < 20; ++n) {
        EXPECT_EQ(win_dow[n].xsize, 0);
        EXPECT_EQ(win_dow[n].ysize, 0);
    }
}

TEST_F(Layouts, BackdropIsAMazeOfSixLinePieces)
{
    init_back();
    // One flag for each code from 0xBF to 0xC4, so 0xC1 sets seen[2]. The order of the pieces is
    // left open; each has to turn up at least once.
    bool seen[6] = {};
    for (int i = 0; i < plat::screen_cells; ++i) {
        // The range checks are ASSERTs because the code minus 0xBF becomes an index into six
        // flags, and a code outside the range would reach beyond them.
        ASSERT_GE(plat::screen[i].ch, 0xBF);
        ASSERT_LE(plat::screen[i].ch, 0xC4);
        ASSERT_EQ(plat::screen[i].attr, 0x87);
        seen[plat::screen[i].ch - 0xBF] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
