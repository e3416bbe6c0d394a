// What a flush writes to the terminal: the difference from the frame it shows, every cell a
// glyph and never a control byte, the PC colours in 16 ANSI colours or the exact palette.
#include <gtest/gtest.h>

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

int ansi_of(unsigned pc) { return plat::pc_to_ansi[pc & 7] + (pc & 8); }
int rgb_of(unsigned pc) { return 0x1000000 | static_cast<int>(plat::vga_palette[pc & 15]); }

// Fails unless the terminal shows `f` cell for cell, in the colours of the mode.
void expect_shows(const vt& t, const std::vector<cell>& f, bool truecolor)
{
    for (int y = 0; y < plat::screen_rows; ++y)
        for (int x = 0; x < plat::screen_cols; ++x) {
            const cell c = f[y * 80 + x];
            const vt_cell& v = t.at(x, y);
            ASSERT_EQ(v.ch, static_cast<char32_t>(plat::cp437_unicode[c.ch])) << x << "," << y;
            const int fg = truecolor ? rgb_of(c.attr & 15) : ansi_of(c.attr & 15);
            const int bg = truecolor ? rgb_of(c.attr >> 4) : ansi_of(c.attr >> 4);
            ASSERT_EQ(v.fg, fg) << x << "," << y << " attr " << int(c.attr);
            ASSERT_EQ(v.bg, bg) << x << "," << y << " attr " << int(c.attr);
        }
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
        // No byte of cell content is a control character: the only one written is ESC.
        for (unsigned char b : out) ASSERT_TRUE(b == 0x1B || (b >= 0x20 && b != 0x7F)) << int(b);
        vt t;
        t.feed(out);
        EXPECT_EQ(t.unknown, 0);
        EXPECT_EQ(t.controls, 0);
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

    w.resize(100, 30);   // larger than needed: drawn at the top left
    out.clear();
    w.render(f.data(), out);
    vt large(100, 30);
    large.feed(out);
    EXPECT_EQ(large.dump().find("at least"), std::string::npos);
    for (int x = 0; x < 80; ++x) ASSERT_EQ(large.at(x, 24).ch, char32_t(plat::cp437_unicode[f[24 * 80 + x].ch]));
    EXPECT_EQ(large.at(85, 10).ch, U' ');
    EXPECT_EQ(large.at(10, 27).ch, U' ');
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
