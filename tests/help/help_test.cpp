// The help menu and its topics as a user meets them: opening from the main menu, moving the
// bar, reading and scrolling the pages and the opcode reference, leaving step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "help/help.h"
#include "screen/kblib.h"
#include "screen/shared.h"
#include "session.h"

namespace {

constexpr int item_hlp1 = 4, item_hlp2 = 5, item_hlp3 = 6, item_hlp4 = 7, item_opcodes = 8;

std::string line_pieces(int n)
{
    std::string l;
    for (int k = 0; k < n; ++k) l += "─";
    return l;
}

// The bottom line of the help menu's frame, columns 1 to 40.
const std::string menu_bottom_line = "└" + line_pieces(38) + "┘";

std::vector<plat::cell> whole_screen(const session& s)
{
    std::vector<plat::cell> cells;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) cells.push_back(s.at(x, y));
    return cells;
}

// HELP MENU is the third row of the main menu.
void open_help(session& s) { s.tap(key_down).tap(key_down).tap(key_enter); }

// The item row (4 to 8) that bar 5 covers in the help menu at (0, 0), or -1 (none) / -2 (more).
int bar_row(const session& s)
{
    int found = -1;
    for (int r = 4; r <= 8; ++r) {
        bool all = true;
        for (int c = 6; c < 35; ++c) all = all && s.attr(c, r) == 0x4E;
        if (all) found = found == -1 ? r : -2;
    }
    return found;
}

void open_topic(session& s, int item)
{
    for (int k = item_hlp1; k < item; ++k) s.tap(key_down);
    s.tap(key_enter);
}

// Expects `text` from column `x` of row `y`, every cell of it in `attr`.
void expect_cells(const session& s, int x, int y, const std::string& text, int attr)
{
    EXPECT_EQ(s.raw(y, x, x + static_cast<int>(text.size())), text) << "row " << y << "\n" << s.dump();
    for (int k = 0; k < static_cast<int>(text.size()); ++k)
        ASSERT_EQ(s.attr(x + k, y), attr) << "column " << x + k << " of row " << y << "\n" << s.dump();
}

// Expects row `y` of the help page to show `text` at column 2 in `attr`, and nothing else
// between the frame lines.
void expect_page_row(const session& s, int y, const std::string& text, int attr)
{
    expect_cells(s, 2, y, text, attr);
    expect_cells(s, 2 + static_cast<int>(text.size()), y, std::string(76 - text.size(), ' '), 0x1F);
}

// The top line of the help page window: "KEVO" at column 32, "HELP" at 37.
std::string page_top_line() { return "┌" + line_pieces(31) + "KEVO─HELP" + line_pieces(38) + "┐"; }

// One row of the opcode reference: number, mnemonic, mode text and size at their columns.
std::string opcode_row(const std::string& n, const std::string& name, const std::string& mode,
                       const std::string& size)
{
    std::string row(76, ' ');
    row.replace(0, n.size(), n);
    row.replace(3, name.size(), name);
    row.replace(13, mode.size(), mode);
    row.replace(58, size.size(), size);
    return row;
}

}  // namespace

// ==== The menu ====

TEST(HelpMenu, SlidesDownFromAboveAndOpensOnTheFirstItem)
{
    session s;
    s.tap(key_down).tap(key_down);
    const auto before = whole_screen(s);
    s.press(key_enter);
    // 13 ms a row from a top row of -24: after 12 steps the bottom frame line stands on row 2.
    s.wait_ms(12 * 13 + 5);
    EXPECT_EQ(s.text(2, 1, 41), menu_bottom_line) << s.dump();
    for (int x = 0; x < 80; ++x)
        ASSERT_EQ(s.at(x, 3), before[3 * 80 + x]) << "row 3 is drawn before its time, column " << x;
    s.release(key_enter);
    s.settle();

    EXPECT_EQ(s.text(0, 1, 41), "┌─KEVO" + line_pieces(10) + "HelpMenu" + line_pieces(15) + "┐") << s.dump();
    EXPECT_EQ(s.text(14, 1, 41), menu_bottom_line);
    EXPECT_EQ(s.text(4, 8, 33), "<How to use this program>");
    EXPECT_EQ(s.text(8, 8, 33), "   <Opcode reference>    ");
    EXPECT_EQ(bar_row(s), item_hlp1) << s.dump();
    EXPECT_EQ(s.attr(5, 4), 0x5F);    // 29 cells from column 6, no more
    EXPECT_EQ(s.attr(35, 4), 0x5F);
    for (int x = 42; x < 80; ++x) ASSERT_EQ(s.at(x, 0), before[x]) << "column " << x;
}

// The main menu leaves Enter down when it calls the help menu. The 325 ms slide outlasts a
// quick tap, so the menu waits on its first item; a key held past the slide opens that item.
TEST(HelpMenu, EnterHeldPastTheSlideOpensTheFirstTopic)
{
    {
        session s;
        s.tap(key_down).tap(key_down).hold(key_enter, session::tap_ms);
        EXPECT_EQ(bar_row(s), item_hlp1) << s.dump();
        EXPECT_EQ(s.text(1, 1, 41), "│" + std::string(38, ' ') + "│");
    }
    {
        session s;
        s.tap(key_down).tap(key_down).hold(key_enter, 400);
        EXPECT_EQ(s.text(0, 0, 80), page_top_line()) << s.dump();
        expect_page_row(s, 2, "<How to use this program>", 0x1A);
        s.tap(key_esc);
        EXPECT_EQ(bar_row(s), item_hlp1) << s.dump();
    }
}

TEST(HelpMenu, BarWrapsAroundInBothDirectionsAndRepeatsEvery200Milliseconds)
{
    session s;
    open_help(s);
    struct step {
        std::uint8_t key;
        int ms;
        int row;
    };
    const step steps[] = {
        {key_up, 50, 8},     // up from the first item: the last
        {key_down, 50, 4},   // down from the last: the first
        {key_down, 450, 7},  // moves at 0, 200 and 400 ms
        {key_down, 50, 8},
        {key_up, 650, 4},    // 7, 6, 5, 4
        {key_up, 50, 8},
    };
    for (const auto& st : steps) {
        s.hold(st.key, st.ms);
        ASSERT_EQ(bar_row(s), st.row) << "after " << st.ms << " ms of " << int(st.key) << "\n" << s.dump();
    }
}

TEST(HelpMenu, EveryTopicOpensAndEscReturnsToTheSameItem)
{
    struct topic {
        int item;
        const char* heading;
    };
    const topic topics[] = {{item_hlp1, "<How to use this program>"},
                            {item_hlp2, "<List of keys>"},
                            {item_hlp3, "<Thanks and greetings>"},
                            {item_hlp4, "<About this program>"},
                            {item_opcodes, "#  Name      Adressing mode"}};
    session s;
    open_help(s);
    for (const auto& t : topics) {
        if (t.item != item_hlp1) s.tap(key_down);
        const auto menu = whole_screen(s);
        s.tap(key_enter);
        EXPECT_EQ(s.text(0, 0, 80), page_top_line()) << s.dump();
        expect_cells(s, 2, 2, t.heading, 0x1A);
        s.tap(key_esc);
        EXPECT_EQ(bar_row(s), t.item) << s.dump();
        EXPECT_TRUE(whole_screen(s) == menu) << "the topic left traces on the menu\n" << s.dump();
    }
}

TEST(HelpMenu, EscClosesTheMenuAndTheMainMenuRunsOnWithEverythingRestored)
{
    session s;
    s.tap(key_down).tap(key_down);
    const auto before = whole_screen(s);
    s.tap(key_enter);
    open_topic(s, item_opcodes);
    s.hold(key_down, 100);
    s.tap(key_esc);
    s.press(key_esc);
    // The menu is wiped from the top at 13 ms a row: after 5 steps rows 0 to 4 are back.
    s.wait_ms(5 * 13 + 5);
    for (int x = 0; x < 80; ++x) ASSERT_EQ(s.at(x, 4), before[4 * 80 + x]) << "column " << x;
    EXPECT_EQ(s.text(5, 8, 33), "     <List of keys>      ") << s.dump();
    // Esc is still down when the main menu polls again: only its clearing keeps the program on.
    s.wait_ms(500);
    EXPECT_TRUE(whole_screen(s) == before) << s.dump();
    EXPECT_FALSE(s.vb.exited()) << "the help menu left Esc down for the main menu";
    s.release(key_esc);
    s.settle();

    s.tap(key_down);   // the main menu still runs: HELP MENU to QUIT
    EXPECT_EQ(s.attr(35, 14), 0x4F) << s.dump();
    s.tap(key_enter);
    s.expect_exit(0);
}

// ==== The text pages ====

TEST(HelpPages, HowToUseShowsItsLinesCellForCell)
{
    session s;
    open_help(s);
    open_topic(s, item_hlp1);
    expect_page_row(s, 2, "<How to use this program>", 0x1A);
    expect_page_row(s, 3, "", 0x1F);
    expect_page_row(s, 5, "This program is fairly easy to use, you only need to know a little 65c816", 0x1F);
    expect_page_row(s, 11, "get in touch with me.", 0x1F);
    expect_page_row(s, 23, "Use the +/- keys to increase/decrease the code base (the ones next to", 0x1F);
    // The frame stays: dark left edge, light right edge.
    EXPECT_EQ(s.text(12, 0, 1), "│");
    EXPECT_EQ(s.attr(0, 12), 0x10);
    EXPECT_EQ(s.text(12, 79, 80), "│");
    EXPECT_EQ(s.attr(79, 12), 0x19);
    EXPECT_EQ(s.attr(1, 12), 0x1F);
    EXPECT_EQ(s.attr(78, 12), 0x1F);
}

TEST(HelpPages, ListOfKeysShowsGroupsAtTheLeftAndKeyRowsInLine)
{
    session s;
    open_help(s);
    open_topic(s, item_hlp2);
    expect_page_row(s, 2, "<List of keys>", 0x1A);
    expect_page_row(s, 5, "In a help file:", 0x1F);
    expect_page_row(s, 6, "                    UP/DOWN    =  Scroll through the help file", 0x1E);
    expect_page_row(s, 13, "In disassembly:", 0x1F);
    expect_page_row(s, 14, "                    CTRL_G     =  Goto file offset.", 0x1E);
    expect_page_row(s, 23, "                    A          =  Accumulator width select", 0x1E);

    // Lines 15 to 36, the end of the list as it always was; the added keys follow below.
    while (ce_y < 15) s.hold(key_down, 10);
    expect_page_row(s, 2, "                    CTRL_E     =  Code window edit", 0x1E);
    // Moving the data pane no longer drops typed bytes unasked; the list says so.
    expect_page_row(s, 14, "                    PGUP/PGDW  =  Scroll (first asks whether to keep", 0x1E);
    expect_page_row(s, 15, "                                  the bytes you typed)", 0x1E);
    expect_page_row(s, 17, "                    HOME       =  Goto start of ROM", 0x1E);
    expect_page_row(s, 22, "                                  or deleted files)", 0x1E);
    expect_page_row(s, 23, "", 0x1F);

    // The group of added keys, in the page's own form, and the end of the page.
    s.hold(key_down, 5000);
    EXPECT_EQ(ce_y, maxline2 - 22);
    expect_page_row(s, 2 + keys_lines - ce_y, "Added in disassembly:", 0x1F);
    expect_page_row(s, 3 + keys_lines - ce_y, "                    W          =  Widths follow REP/SEP/XCE, on or off", 0x1E);
}

// Down past the end and Up past the top hold the scroll position; they do not run on unseen, so
// one step back shows the line next to the bound.
TEST(HelpPages, ScrollingStopsAtBothEndsOfTheTextPages)
{
    struct page {
        int item;
        int last_top;
        const char* top_line;        // line 0
        const char* line3;           // line 3, at row 4 after one Down from the top
        const char* last_top_line;   // line last_top
        const char* before_last;     // line last_top - 1
    };
    const page pages[] = {
        {item_hlp1, 28, "<How to use this program>",
         "This program is fairly easy to use, you only need to know a little 65c816",
         "You can change the code by hex-editing the bytes in the code window",
         "Hexadecimal is specified by typing  0x  before the number."},
        {item_hlp2, maxline2 - 22, "<List of keys>", "In a help file:", hlp2[maxline2 - 22].cont,
         hlp2[maxline2 - 23].cont},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.top_line);
        session s;
        open_help(s);
        open_topic(s, p.item);
        s.hold(key_up, 500);
        EXPECT_EQ(ce_y, 0);
        expect_page_row(s, 2, p.top_line, 0x1A);
        s.hold(key_down, 10);
        expect_page_row(s, 4, p.line3, 0x1F);

        s.hold(key_down, 5000);
        EXPECT_EQ(ce_y, p.last_top);
        // The attributes of those lines: text in the first page, the list's own otherwise.
        const auto attr_of = [&](int line) { return p.item == item_hlp1 ? 0x1F : hlp2[line].col; };
        expect_cells(s, 2, 2, p.last_top_line, attr_of(p.last_top));
        s.hold(key_up, 10);
        expect_cells(s, 2, 2, p.before_last, attr_of(p.last_top - 1));

        // A topic opened again starts at its first line.
        s.tap(key_esc).tap(key_enter);
        expect_page_row(s, 2, p.top_line, 0x1A);
    }
}

// A held key scrolls a text page a line per 50 ms and the opcode reference an opcode per 20 ms,
// in both directions.
TEST(HelpPages, HeldKeysScrollAtTheirPace)
{
    struct pace {
        int item;
        std::uint8_t key;
        int ms;
        int row;
        std::string text;
    };
    const pace cases[] = {
        {item_hlp1, key_down, 500, 2, "If you've chosen your rom, close the file menu, and choose DISASSEMBLE"},
        {item_hlp1, key_up, 150, 2, "Most of the time the rom sendmode is detected correctly, however it may"},
        {item_hlp2, key_down, 350, 2, "                    PGUP/PGDW  =  Scroll through the files"},
        {item_opcodes, key_down, 200, 3, opcode_row("A", "ASL", "A        Accumulator ", "1")},
        {item_opcodes, key_up, 100, 3, opcode_row("5", "ORA", "d        Direct ", "2")},
    };
    session s;
    open_help(s);
    int open = 0;
    for (const auto& c : cases) {
        if (c.item != open) {
            if (open != 0) s.tap(key_esc);
            for (int k = open == 0 ? item_hlp1 : open; k < c.item; ++k) s.tap(key_down);
            s.tap(key_enter);
            open = c.item;
        }
        s.hold(c.key, c.ms);
        EXPECT_EQ(s.raw(c.row, 2, 2 + static_cast<int>(c.text.size())), c.text)
            << c.ms << " ms of " << int(c.key) << " in topic " << c.item << "\n" << s.dump();
    }
}

// PgDn and PgUp move a whole page (22 lines of text, 21 opcodes), held 10 times a second; Home
// and End go to the ends. Each row is a step from where the step before left the topic.
TEST(HelpPages, PageKeysMoveByAPageAndHomeAndEndGoToTheEnds)
{
    struct step {
        int item;
        std::uint8_t key;
        int ms;
        int row;
        std::string text;
    };
    const step steps[] = {
        {item_hlp1, key_pgdn, 50, 2, "backspace)."},   // line 22
        {item_hlp1, key_pgdn, 50, 2, "You can change the code by hex-editing the bytes in the code window"},
        {item_hlp1, key_pgdn, 50, 23, " "},   // held at the end: line 49 on the last row
        {item_hlp1, key_pgup, 50, 2, "To get started, choose FILE MENU from the main menu, and pick your rom."},
        {item_hlp1, key_home, 50, 2, "<How to use this program>"},
        {item_hlp1, key_end, 50, 2, "You can change the code by hex-editing the bytes in the code window"},
        {item_hlp2, key_end, 50, 2, hlp2[maxline2 - 22].cont},
        {item_hlp2, key_end, 50, 23, hlp2[maxline2 - 1].cont},
        {item_hlp2, key_pgup, 50, 2, hlp2[std::max(maxline2 - 44, 0)].cont},
        {item_opcodes, key_pgdn, 250, 3, opcode_row("3F", "AND", "al,x     Absolute indexed long ", "4")},
        {item_opcodes, key_end, 50, 23, opcode_row("FF", "SBC", "al,x     Absolute indexed long ", "4")},
        {item_opcodes, key_pgup, 50, 3, opcode_row("D6", "DEC", "d,x      Direct indexed (with x) ", "2")},
        {item_opcodes, key_home, 50, 3, opcode_row("0", "BRK", "#        Immediate ", "2")},
    };
    session s;
    open_help(s);
    int open = 0;
    for (const auto& st : steps) {
        if (st.item != open) {
            if (open != 0) s.tap(key_esc);
            for (int k = open == 0 ? item_hlp1 : open; k < st.item; ++k) s.tap(key_down);
            s.tap(key_enter);
            open = st.item;
        }
        s.hold(st.key, st.ms, true);
        EXPECT_EQ(s.raw(st.row, 2, 2 + static_cast<int>(st.text.size())), st.text)
            << st.ms << " ms of " << int(st.key) << " in topic " << st.item << "\n" << s.dump();
    }
}

// The page keys have their rows in the group of added keys, in the page's own form.
TEST(HelpPages, PageKeysAreListedWithTheAddedKeys)
{
    const std::string heading = "Added in a help file:";
    int at = -1;
    for (int k = keys_lines; k < maxline2; ++k)
        if (hlp2[k].cont == heading) at = k;
    ASSERT_NE(at, -1) << "no group for the help's added keys";
    EXPECT_EQ(hlp2[at].col, 0x1F);
    ASSERT_LT(at + 2, maxline2);
    EXPECT_EQ(std::string(hlp2[at + 1].cont), "                    PGUP/PGDW  =  Scroll by a page");
    EXPECT_EQ(std::string(hlp2[at + 2].cont), "                    HOME/END   =  Go to the top / the end");
    EXPECT_EQ(hlp2[at + 1].col, 0x1E);
    EXPECT_EQ(hlp2[at + 2].col, 0x1E);
}

TEST(HelpPages, FixedPagesRedrawUnchangedOnUpAndDown)
{
    for (int item : {item_hlp3, item_hlp4}) {
        session s;
        open_help(s);
        open_topic(s, item);
        const auto page = whole_screen(s);
        s.hold(key_down, 300).hold(key_up, 120).tap(key_down);
        EXPECT_TRUE(whole_screen(s) == page) << s.dump();
        s.tap(key_pgdn, true).tap(key_end, true).tap(key_pgup, true).tap(key_home, true);
        EXPECT_TRUE(whole_screen(s) == page) << "a page key moved a fixed page\n" << s.dump();
        // Row 24 is the frame: the end entry of the page is never drawn.
        EXPECT_EQ(s.text(24, 0, 3), "└──");
    }
}

TEST(HelpPages, AboutPageNamesTheProgramAndItsDisclaimer)
{
    session s;
    open_help(s);
    open_topic(s, item_hlp4);
    expect_page_row(s, 2, "<About this program>", 0x1A);
    expect_page_row(s, 5, "KEVO version 1.0", 0x1E);
    expect_page_row(s, 16, "<DISCLAIMER>", 0x1A);
    EXPECT_EQ(s.attr(5, 13), 0x1D) << "the line where to write to is indented, in light magenta";
    EXPECT_NE(s.raw(13, 5, 78), std::string(73, ' '));
}

// ==== The opcode reference ====

TEST(OpcodeReference, StartsWithBrkAndEndsWithFfInItsColumns)
{
    session s;
    open_help(s);
    open_topic(s, item_opcodes);
    expect_cells(s, 2, 2, "#  Name      Adressing mode", 0x1A);
    expect_cells(s, 29, 2, std::string(31, ' '), 0x1F);
    expect_cells(s, 60, 2, "Base size", 0x1A);
    expect_cells(s, 2, 3, opcode_row("0", "BRK", "#        Immediate ", "2"), 0x1F);
    expect_cells(s, 2, 4, opcode_row("1", "ORA", "(d,x)    Direct indexed indirect ", "2"), 0x1F);
    expect_cells(s, 2, 18, opcode_row("F", "ORA", "al       Absolute long ", "4"), 0x1F);
    expect_cells(s, 2, 19, opcode_row("10", "BPL", "r        Program counter relative ", "2"), 0x1F);
    expect_cells(s, 2, 23, opcode_row("14", "TRB", "d        Direct ", "2"), 0x1F);

    s.hold(key_up, 100);
    EXPECT_EQ(ce_y, 0);
    expect_cells(s, 2, 3, opcode_row("0", "BRK", "#        Immediate ", "2"), 0x1F);

    s.hold(key_down, 6000);
    EXPECT_EQ(ce_y, 235);
    expect_cells(s, 2, 3, opcode_row("EB", "XBA", "i        Implied ", "1"), 0x1F);
    expect_cells(s, 2, 17, opcode_row("F9", "SBC", "a,y      Absolute indexed (with y)", "3"), 0x1F);
    expect_cells(s, 2, 23, opcode_row("FF", "SBC", "al,x     Absolute indexed long ", "4"), 0x1F);
    s.hold(key_up, 10);
    expect_cells(s, 2, 23, opcode_row("FE", "INC", "a,x      Absolute indexed (with x) ", "3"), 0x1F);
}
