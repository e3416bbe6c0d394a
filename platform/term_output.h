// The screen of an xterm-compatible terminal as a difference from the frame it shows: pure,
// so that what a flush writes can be tested byte by byte.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace plat {

// The exact colours of the VGA text palette, 0xRRGGBB, in PC order.
extern const std::uint32_t vga_palette[16];
// The ANSI colour number (0-7) of each of the eight PC colours: the PC counts blue, green,
// red; ANSI counts red, green, blue.
extern const std::uint8_t pc_to_ansi[8];

class screen_writer {
public:
    // 24-bit colour (the exact palette) or the 16 ANSI colours.
    void set_truecolor(bool on) { truecolor_ = on; invalidate(); }
    bool truecolor() const { return truecolor_; }
    // The terminal's size; any change redraws everything at the next render. A larger terminal
    // shows the 80x25 screen in its middle, on a black surround.
    void resize(int cols, int rows);
    bool too_small() const { return cols_ < screen_cols || rows_ < screen_rows; }
    // The terminal's contents are unknown (start, resize, resume): the next render is whole.
    void invalidate() { full_ = true; }
    // The text cursor the program shows, if any; takes effect at the next render.
    void set_cursor(bool visible, int x, int y);

    // Appends to `out` the bytes that take the terminal from the last rendered frame to
    // `frame` (screen_cells cells); nothing when nothing changed. Wrapped in synchronized
    // output.
    void render(const cell* frame, std::string& out);

    // Appends the SGR sequence that sets attribute `attr`'s colours (used after the
    // full-screen display ends, too).
    void append_colours(std::string& out, std::uint8_t attr) const;

private:
    void render_cells(const cell* frame, std::string& out);
    // Moves a block of rows that the frame shows shifted up or down by scrolling them in the
    // terminal, where that is cheaper than writing their cells again. True when it did.
    bool scroll_rows(const cell* frame, std::string& out);
    void set_colours(std::string& out, std::uint8_t attr);
    void render_too_small(std::string& out);
    // Puts the terminal cursor on cell (x, y) of the 80x25 screen.
    void move_to(std::string& out, int x, int y) { move_terminal(out, ox_ + x, oy_ + y); }
    // ... on column tx, row ty of the terminal, by the shortest sequence that gets there.
    void move_terminal(std::string& out, int tx, int ty);
    // Appends the bytes that take the cursor from column `from` to `tx` on row `ty` by writing
    // again the cells in between as the terminal shows them, when that takes fewer than `limit`
    // bytes; false, with nothing appended, when it does not or cannot be done.
    bool rewrite_gap(std::string& out, int from, int tx, int ty, std::size_t limit) const;

    bool truecolor_ = false;
    int cols_ = screen_cols;
    int rows_ = screen_rows;
    bool full_ = true;
    int ox_ = 0, oy_ = 0;         // terminal column and row of the screen's top left cell
    cell shown_[screen_cells];
    bool shown_valid_ = false;    // shown_ is what the terminal shows (not before a whole render)
    std::string gap_;             // cells a cursor move writes again
    // The terminal's state as the bytes written so far leave it.
    int at_x_ = -1, at_y_ = -1;   // cursor column and row of the terminal; -1 when unknown
    int sgr_ = -1;                // attribute of the active colours; -1 when unknown
    bool cursor_shown_ = false;   // terminal cursor visible
    bool message_shown_ = false;  // the too-small message is on the screen
    // What the program asks for.
    bool want_cursor_ = false;
    int cursor_x_ = 0, cursor_y_ = 0;
};

}  // namespace plat
