// What a flush writes to the terminal: the difference from the frame it shows, every cell a
// glyph and never a control byte, the PC colours in 16 ANSI colours or the exact palette.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "vt.h"
#include "platform/cp437.h"
#include "platform/term_output.h"

using plat::cell;
using plat::screen_writer;

namespace {

// A frame that uses every character byte and every attribute.
std::vector<cell> every_cell_frame()
{
    std::vector<cell> f(plat::screen_cells);
    for (int i = 0; i < plat::screen_cells; ++i) {
        f[i].ch = static_cast<std::uint8_t>(i);
        f[i].attr = static_cast<std::uint8_t>((i * 7 + i / 80) & 0xFF);
    }
    return f;
}

// Escape sequences and line ends made readable for a failure message.
std::string printable(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\x1b') out += "\\e";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

int ansi_of(unsigned pc) { return plat::pc_to_ansi[pc & 7] + (pc & 8); }
int rgb_of(unsigned pc) { return 0x1000000 | static_cast<int>(plat::vga_palette[pc & 15]); }

// Fails unless the terminal shows `f` cell for cell, in the colours of the mode, with its top
// left cell at (ox, oy). With `blank_is_background`, a blank cell is only its background: rows
// that the terminal scrolled in are erased in the right background with the terminal's own
// foreground, which no one sees.
void compare_cells(const vt& t, const std::vector<cell>& f, bool truecolor, int ox, int oy, bool blank_is_background)
{
    for (int y = 0; y < plat::screen_rows; ++y)
        for (int x = 0; x < plat::screen_cols; ++x) {
            const cell c = f[y * 80 + x];
            const vt_cell& v = t.at(ox + x, oy + y);
            ASSERT_EQ(v.ch, static_cast<char32_t>(plat::cp437_unicode[c.ch])) << x << "," << y;
            const int fg = truecolor ? rgb_of(c.attr & 15) : ansi_of(c.attr & 15);
            const int bg = truecolor ? rgb_of(c.attr >> 4) : ansi_of(c.attr >> 4);
            if (!blank_is_background || v.ch != U' ') {
                ASSERT_EQ(v.fg, fg) << x << "," << y << " attr " << int(c.attr);
            }
            ASSERT_EQ(v.bg, bg) << x << "," << y << " attr " << int(c.attr);
        }
}

void expect_shows(const vt& t, const std::vector<cell>& f, bool truecolor, int ox = 0, int oy = 0)
{
    compare_cells(t, f, truecolor, ox, oy, false);
}

void expect_looks(const vt& t, const std::vector<cell>& f, bool truecolor, int ox = 0, int oy = 0)
{
    compare_cells(t, f, truecolor, ox, oy, true);
}

TEST(ScreenWriter, FullFrameShowsEveryCellInBothColourModes)
{
    for (bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "24-bit" : "16 colours");
        const std::vector<cell> f = every_cell_frame();
        screen_writer w;
        w.set_truecolor(truecolor);
        std::string out;
        w.render(f.data(), out);
        ASSERT_EQ(out.rfind("\x1b[?2026h", 0), 0u) << "synchronized output around the frame";
        ASSERT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
        // No byte of cell content is a control character: the only ones written are ESC and,
        // as cursor moves, CR and LF (which the terminal below places exactly).
        for (unsigned char b : out)
            ASSERT_TRUE(b == 0x1B || b == '\r' || b == '\n' || (b >= 0x20 && b != 0x7F)) << int(b);
        vt t;
        t.feed(out);
        EXPECT_EQ(t.unknown, 0);
        EXPECT_EQ(t.controls, 0);
        EXPECT_EQ(t.scrolls, 0);
        expect_shows(t, f, truecolor);
        std::string again;
        w.render(f.data(), again);
        EXPECT_EQ(again, "") << "nothing changed, nothing written";
    }
}

TEST(ScreenWriter, OneRowChangeWritesOnlyThatRowsCells)
{
    std::vector<cell> f = every_cell_frame();
    screen_writer w;
    std::string out;
    w.render(f.data(), out);
    vt t;
    t.feed(out);
    for (int x : {3, 4, 5, 40, 79}) f[7 * 80 + x] = {static_cast<std::uint8_t>('A' + x % 26), 0x4F};
    out.clear();
    w.render(f.data(), out);
    t.feed(out);
    expect_shows(t, f, false);
    // Every cursor move goes to row 8 (1-based), and the bytes are few: no other cell redrawn.
    const std::regex cup("\x1b\\[(\\d+);(\\d+)H");
    int moves = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), cup); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str(), "8");
        ++moves;
    }
    EXPECT_GE(moves, 1);
    EXPECT_LT(out.size(), 80u) << "five cells need far less than a row";
}

TEST(ScreenWriter, PcColoursMapToAnsiOrderWithBrightBackgrounds)
{
    struct colour_case {
        std::uint8_t attr;
        const char* ansi;
        const char* rgb;
    };
    const colour_case cases[] = {
        {0x1E, "\x1b[93;44m", "\x1b[38;2;255;255;85;48;2;0;0;170m"},    // yellow on blue
        {0x4F, "\x1b[97;41m", "\x1b[38;2;255;255;255;48;2;170;0;0m"},   // white on red
        {0x87, "\x1b[37;100m", "\x1b[38;2;170;170;170;48;2;85;85;85m"}, // bit 7: bright, no blink
        {0x6C, "\x1b[91;43m", "\x1b[38;2;255;85;85;48;2;170;85;0m"},    // brown is not yellow
        {0x30, "\x1b[30;46m", "\x1b[38;2;0;0;0;48;2;0;170;170m"},       // cyan
        {0xF5, "\x1b[35;107m", "\x1b[38;2;170;0;170;48;2;255;255;255m"},
    };
    for (const colour_case& c : cases) {
        screen_writer w;
        std::string out;
        w.append_colours(out, c.attr);
        EXPECT_EQ(out, c.ansi) << int(c.attr);
        w.set_truecolor(true);
        out.clear();
        w.append_colours(out, c.attr);
        EXPECT_EQ(out, c.rgb) << int(c.attr);
    }
}

TEST(ScreenWriter, SmallTerminalShowsAMessageUntilResized)
{
    const std::vector<cell> f = every_cell_frame();
    screen_writer w;
    w.resize(60, 20);
    std::string out;
    w.render(f.data(), out);
    vt small(60, 20);
    small.feed(out);
    EXPECT_NE(small.dump().find("at least 80x25"), std::string::npos) << small.dump();
    EXPECT_EQ(small.row_text(0).find_first_not_of(' '), std::string::npos) << "no cells drawn";
    out.clear();
    w.render(f.data(), out);
    EXPECT_EQ(out, "") << "the message is written once";
    for (auto [cols, rows] : {std::pair{79, 40}, std::pair{120, 24}}) {
        w.resize(cols, rows);   // wider or taller alone is not enough
        out.clear();
        w.render(f.data(), out);
        vt t(cols, rows);
        t.feed(out);
        EXPECT_NE(t.dump().find("at least 80x25"), std::string::npos) << cols << "x" << rows;
    }

    w.resize(80, 25);
    out.clear();
    w.render(f.data(), out);
    vt exact;
    exact.feed(out);
    EXPECT_EQ(exact.dump().find("at least"), std::string::npos);
    expect_shows(exact, f, false);
}

// Cells of the surround of a larger terminal: blank on black (`black` as the terminal reads it).
void expect_black_surround(const vt& t, int cols, int rows, int ox, int oy, int black)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (x >= ox && x < ox + 80 && y >= oy && y < oy + 25) continue;
            ASSERT_EQ(t.at(x, y).ch, U' ') << x << "," << y;
            ASSERT_EQ(t.at(x, y).bg, black) << x << "," << y << " is not black";
        }
}

// A larger terminal shows the screen in its middle on a black surround, the text cursor with
// it; after the first frame nothing outside the 80x25 cells is written until the size changes,
// and then the screen moves to the new middle.
TEST(ScreenWriter, LargerTerminalsShowTheScreenCentredOnABlackSurround)
{
    struct size_case {
        int cols, rows;
        int ox, oy;   // where the top left cell lands
    };
    const size_case sizes[] = {{80, 25, 0, 0}, {81, 26, 0, 0}, {82, 27, 1, 1}, {120, 40, 20, 7},
                               {100, 30, 10, 2}, {80, 60, 0, 17}, {200, 25, 60, 0}};
    for (bool truecolor : {false, true})
        for (const size_case& c : sizes) {
            SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + (truecolor ? " 24-bit" : ""));
            std::vector<cell> f = every_cell_frame();
            screen_writer w;
            w.set_truecolor(truecolor);
            w.resize(c.cols, c.rows);
            std::string out;
            w.render(f.data(), out);
            vt t(c.cols, c.rows);
            t.feed(out);
            EXPECT_EQ(t.unknown, 0);
            expect_shows(t, f, truecolor, c.ox, c.oy);
            expect_black_surround(t, c.cols, c.rows, c.ox, c.oy, truecolor ? rgb_of(0) : ansi_of(0));

            // Changes at the edges of the screen, the text cursor at its corners.
            t.forget_writes();
            std::mt19937 random(7);
            const std::pair<int, int> corners[] = {{0, 0}, {79, 0}, {0, 24}, {79, 24}, {40, 12}};
            for (int k = 0; k < 20; ++k) {
                for (int n = 0; n < 12; ++n) {
                    const int x = n % 3 == 0 ? 0 : n % 3 == 1 ? 79 : static_cast<int>(random() % 80);
                    const int y = n % 4 == 0 ? 0 : n % 4 == 1 ? 24 : static_cast<int>(random() % 25);
                    f[y * 80 + x] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
                }
                const auto [cx, cy] = corners[k % 5];
                w.set_cursor(k % 2 == 0, cx, cy);
                out.clear();
                w.render(f.data(), out);
                t.feed(out);
                expect_shows(t, f, truecolor, c.ox, c.oy);
                EXPECT_EQ(t.cursor_visible, k % 2 == 0);
                if (k % 2 == 0) {
                    EXPECT_EQ(t.cx, c.ox + cx);
                    EXPECT_EQ(t.cy, c.oy + cy);
                }
            }
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols; ++x) {
                    const bool outside = x < c.ox || x >= c.ox + 80 || y < c.oy || y >= c.oy + 25;
                    ASSERT_FALSE(outside && t.written(x, y)) << x << "," << y << " outside the screen written";
                }
            EXPECT_EQ(t.scrolls, 0);

            // A resize moves the screen to the middle of the new size, the text cursor with it.
            w.set_cursor(true, 5, 3);
            w.resize(c.cols + 20, c.rows + 10);
            out.clear();
            w.render(f.data(), out);
            vt bigger(c.cols + 20, c.rows + 10);
            bigger.feed(out);
            const int ox = (c.cols + 20 - 80) / 2, oy = (c.rows + 10 - 25) / 2;
            expect_shows(bigger, f, truecolor, ox, oy);
            expect_black_surround(bigger, c.cols + 20, c.rows + 10, ox, oy, truecolor ? rgb_of(0) : ansi_of(0));
            EXPECT_EQ(bigger.cx, ox + 5);
            EXPECT_EQ(bigger.cy, oy + 3);
        }
}

// The cursor takes the shortest way to the next changed cell: a relative move, a line feed,
// the unchanged cells written again, or the absolute move when that is shortest. Each case
// changes cell `a` of a blank screen (in the attribute of the blank cells) and then either
// cell `b` too, or shows the text cursor at `b` (which may lie above `a`); it expects the
// bytes between the two.
TEST(ScreenWriter, CursorMovesAreTheShortestWay)
{
    struct move_case {
        const char* name;
        int cols, rows;
        int ax, ay, bx, by;
        bool cursor;   // b is where the text cursor shows
        const char* between;
    };
    const move_case cases[] = {
        {"on along the row", 80, 25, 10, 5, 20, 5, false, "\x1b[9C"},
        {"one unchanged cell written again", 80, 25, 10, 5, 12, 5, false, " "},
        {"the next row, same column", 80, 25, 10, 5, 11, 6, false, "\n"},
        {"the next row, one left", 80, 25, 10, 5, 10, 6, false, "\n\x1b[D"},
        {"the start of the next row", 80, 25, 10, 5, 0, 6, false, "\n\r"},
        {"near the start of the next row", 80, 25, 10, 5, 2, 6, false, "\n\r  "},
        {"far left on the next row", 80, 25, 70, 5, 9, 6, false, "\n\x1b[10G"},
        {"four rows down", 80, 25, 10, 5, 11, 9, false, "\x1b[4B"},
        {"after the last column", 80, 25, 79, 5, 0, 6, false, "\n\r"},
        {"back along the row", 80, 25, 30, 5, 27, 5, true, "\x1b[4D"},
        {"back to near the left edge", 80, 25, 10, 5, 3, 5, true, "\x1b[4G"},
        {"up one row", 80, 25, 10, 6, 11, 5, true, "\x1b[A"},
        {"far up and left", 80, 25, 10, 20, 10, 2, true, "\x1b[3;11H"},
        {"home", 80, 25, 10, 20, 0, 0, true, "\x1b[H"},
        {"centred: on along the row", 120, 40, 10, 5, 20, 5, false, "\x1b[9C"},
        {"centred: the start of the next row", 120, 40, 10, 5, 0, 6, false, "\n\x1b[21G"},
        {"centred: after the last column", 120, 40, 79, 5, 0, 6, false, "\n\x1b[21G"},
        {"centred: up one row", 120, 40, 10, 6, 11, 5, true, "\x1b[A"},
        {"centred: home", 120, 40, 10, 20, 0, 0, true, "\x1b[8;21H"},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cell> f(plat::screen_cells);
        screen_writer w;
        w.resize(c.cols, c.rows);
        std::string out;
        w.render(f.data(), out);
        f[c.ay * 80 + c.ax] = {'a', 0x07};
        if (c.cursor) w.set_cursor(true, c.bx, c.by);
        else f[c.by * 80 + c.bx] = {'b', 0x07};
        std::string step;
        w.render(f.data(), step);
        const std::size_t a = step.find('a'), b = step.find(c.cursor ? "\x1b[?25h" : "b");
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        EXPECT_EQ(step.substr(a + 1, b - a - 1), c.between);
        vt t(c.cols, c.rows);
        t.feed(out + step);
        const int ox = (c.cols - 80) / 2, oy = (c.rows - 25) / 2;
        EXPECT_EQ(t.at(ox + c.ax, oy + c.ay).ch, U'a');
        if (c.cursor) {
            EXPECT_EQ(t.cx, ox + c.bx);
            EXPECT_EQ(t.cy, oy + c.by);
        } else {
            EXPECT_EQ(t.at(ox + c.bx, oy + c.by).ch, U'b');
        }
    }
}

// Frames that change at random, many times over: whatever way the cursor takes, the terminal
// shows every frame exactly, at every size and in both colour modes.
TEST(ScreenWriter, RandomChangesAlwaysLandWhereTheyBelong)
{
    for (bool truecolor : {false, true})
        for (auto [cols, rows] : {std::pair{80, 25}, std::pair{81, 25}, std::pair{120, 40}}) {
            SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows) + (truecolor ? " 24-bit" : ""));
            std::mt19937 random(cols * 1000 + rows + truecolor);
            std::vector<cell> f = every_cell_frame();
            screen_writer w;
            w.set_truecolor(truecolor);
            w.resize(cols, rows);
            std::string out;
            w.render(f.data(), out);
            vt t(cols, rows);
            t.feed(out);
            const int ox = (cols - 80) / 2, oy = (rows - 25) / 2;
            for (int k = 0; k < 300; ++k) {
                if (k % 3 == 0) {
                    // A block of rows moves up or down, as the listing does on every step.
                    const int top = static_cast<int>(random() % 20), len = 2 + static_cast<int>(random() % 8);
                    const int by = (random() % 2 ? 1 : -1) * (1 + static_cast<int>(random() % 3));
                    std::vector<cell> moved = f;
                    for (int y = top; y < top + len && y < 25; ++y)
                        if (y + by >= 0 && y + by < 25)
                            std::copy_n(f.begin() + (y + by) * 80, 80, moved.begin() + y * 80);
                    f = moved;
                }
                // Runs of a few cells in a few attributes, like the listing's rows.
                const int runs = 1 + static_cast<int>(random() % 12);
                for (int r = 0; r < runs; ++r) {
                    const int y = static_cast<int>(random() % 25);
                    int x = static_cast<int>(random() % 80);
                    const int len = 1 + static_cast<int>(random() % 9);
                    const std::uint8_t attr = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x1F : random() % 4);
                    for (int i = 0; i < len && x < 80; ++i, ++x)
                        f[y * 80 + x] = {static_cast<std::uint8_t>(random() % 2 ? 0xC4 : 'A' + random() % 26), attr};
                }
                if (k % 7 == 0) w.set_cursor(true, static_cast<int>(random() % 80), static_cast<int>(random() % 25));
                if (k % 11 == 0) w.set_cursor(false, 0, 0);
                out.clear();
                w.render(f.data(), out);
                t.feed(out);
                expect_looks(t, f, truecolor, ox, oy);
                ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "frame " << k;
                ASSERT_TRUE(t.whole_region()) << "the whole screen scrolls again after each frame";
            }
            if (cols == 80) EXPECT_GT(t.scrolled_lines, 0) << "the moved blocks were scrolled";
            else EXPECT_EQ(t.scrolled_lines, 0) << "nothing beside a narrower screen may move";
            EXPECT_EQ(t.unknown, 0);
            EXPECT_EQ(t.controls, 0);
            EXPECT_EQ(t.scrolls, 0);
        }
}

// The listing's step: eight rows of code under a bar on the first, moved by one instruction.
// Where the screen is as wide as the terminal the rows move by a scroll of the block that stays
// (a scroll region around it, a line deleted or inserted, the region reset), and only the bar's
// row and the row that comes in are written; beside a centred screen nothing may move, so
// there the cells are written.
TEST(ScreenWriter, RowsThatMoveAsABlockAreScrolled)
{
    auto listing = [](int first) {
        std::vector<cell> f(plat::screen_cells, cell{' ', 0x1F});
        for (int y = 2; y < 10; ++y) {
            static const char* const code[] = {"LDA  #$01", "STA  $2100", "JSL  $123456", "BNE  $800A", "SEP  #$30"};
            const int n = first + y;
            const std::string text = "row " + std::to_string(n) + "   " + code[n % 5] + "      -> " + code[(n * 3) % 5];
            for (std::size_t x = 0; x < text.size(); ++x)
                f[y * 80 + 2 + static_cast<int>(x)] = {static_cast<std::uint8_t>(text[x]), 0x1F};
            f[y * 80] = f[y * 80 + 79] = {0xB3, 0x1F};
        }
        for (int x = 1; x < 41; ++x) f[2 * 80 + x].attr = 0x4F;   // the bar
        return f;
    };
    struct scroll_case {
        const char* name;
        int cols, rows;
        int from, to;             // the listing's first row before and after
        const char* scroll;       // what moves the rows, "" for nothing
    };
    const scroll_case cases[] = {
        {"Down", 80, 25, 10, 11, "\x1b[4;10r\n\n\n\x1b[M\x1b[r"},
        {"Up", 80, 25, 11, 10, "\x1b[4;10r\n\n\n\x1b[L\x1b[r"},
        {"two rows down", 80, 25, 10, 12, "\x1b[4;10r\n\n\n\x1b[2M\x1b[r"},
        {"taller terminal", 80, 40, 10, 11, "\x1b[11;17r\x1b[11H\x1b[M\x1b[r"},
        {"wider terminal", 81, 25, 10, 11, ""},
        {"centred", 120, 40, 10, 11, ""},
    };
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<cell> before = listing(c.from), after = listing(c.to);
        screen_writer w;
        w.resize(c.cols, c.rows);
        std::string out;
        w.render(before.data(), out);
        vt t(c.cols, c.rows);
        t.feed(out);
        t.forget_writes();
        std::string step;
        w.render(after.data(), step);
        t.feed(step);
        const int ox = (c.cols - 80) / 2, oy = (c.rows - 25) / 2;
        expect_looks(t, after, false, ox, oy);
        EXPECT_TRUE(t.whole_region());
        if (*c.scroll) {
            EXPECT_NE(step.find(c.scroll), std::string::npos) << printable(step);
            // The rows that only moved are not written again.
            for (int y = 4; y < 8; ++y)
                for (int x = 0; x < 80; ++x) ASSERT_FALSE(t.written(ox + x, oy + y)) << x << "," << y;
        } else {
            EXPECT_EQ(step.find('r'), step.find("row ")) << "no scroll region";
            EXPECT_EQ(t.scrolled_lines, 0);
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols; ++x) {
                    const bool outside = x < ox || x >= ox + 80 || y < oy || y >= oy + 25;
                    ASSERT_FALSE(outside && t.written(x, y)) << x << "," << y;
                }
        }
    }
}

TEST(ScreenWriter, TerminalCursorOnlyWhereTheProgramShowsOne)
{
    const std::vector<cell> f(plat::screen_cells);
    screen_writer w;
    std::string out;
    w.render(f.data(), out);
    vt t;
    t.cursor_visible = false;
    t.feed(out);
    EXPECT_FALSE(t.cursor_visible);
    w.set_cursor(true, 12, 7);
    out.clear();
    w.render(f.data(), out);
    t.feed(out);
    EXPECT_TRUE(t.cursor_visible);
    EXPECT_EQ(t.cx, 12);
    EXPECT_EQ(t.cy, 7);
    w.set_cursor(false, 0, 0);
    out.clear();
    w.render(f.data(), out);
    t.feed(out);
    EXPECT_FALSE(t.cursor_visible);
}

}  // namespace
