/*
 * Draws numbered windows on a character screen and puts back the cells they covered. Text goes
 * into a window's image in win_dow first; the screen changes when create_window or show_window
 * copies that image out through fast_char. create_window and get_window record the position and
 * the cells beneath in old_win, so one of them has to run before show_window, destroy_window or
 * the animations, which read the position there.
 */
#include "screen/window.h"

#include <cstdio>

#include "platform/platform.h"

windows win_dow[window_count];
oldwindows old_win[window_count];

namespace fast {
// Each fast_char or fast_get call overwrites all four, so a caller copies what it read before the
// next call.
std::uint8_t x, y, character, color;
}

// ==== Cells ====

void fast_char(int co_x, int co_y, int ch, int col)
{
    // The casts wrap modulo 256: -1 becomes 255, which fails the screen test below, so nothing is
    // drawn.
    fast::x = static_cast<std::uint8_t>(co_x);
    fast::y = static_cast<std::uint8_t>(co_y);
    fast::character = static_cast<std::uint8_t>(ch);
    fast::color = static_cast<std::uint8_t>(col);
    // Rows 25 to 255 are off the screen: the window animations draw there on purpose.
    if (fast::x >= plat::screen_cols || fast::y >= plat::screen_rows) return;
    plat::screen[fast::y * plat::screen_cols + fast::x] = {fast::character, fast::color};
}

void fast_get(int co_x, int co_y)
{
    fast::x = static_cast<std::uint8_t>(co_x);
    fast::y = static_cast<std::uint8_t>(co_y);
    if (fast::x >= plat::screen_cols || fast::y >= plat::screen_rows) {
        // Off the screen reads as a blank in the normal colours; the program never asks.
        fast::character = ' ';
        fast::color = 0x07;
        return;
    }
    const plat::cell& c = plat::screen[fast::y * plat::screen_cols + fast::x];
    fast::character = c.ch;
    fast::color = c.attr;
}

// The end column and row are exclusive; an end at or before its start draws nothing.
void fast_block(int cs_x, int cs_y, int ce_x, int ce_y, int wat, int colr)
{
    for (int cx = cs_x; cx < ce_x; ++cx)
        for (int cy = cs_y; cy < ce_y; ++cy) fast_char(cx, cy, wat, colr);
}

// ==== Windows ====

static void save_area(int xb, int yb, int n, bool draw)
{
    windows& w = win_dow[n];
    oldwindows& o = old_win[n];
    // destroy_window goes by this copy of the size, so it restores the area saved here even if the
    // image's size changes later. The loop checks no bound: xsize times ysize must not exceed
    // plat::screen_cells.
    o.xsize = w.xsize;
    o.ysize = w.ysize;
    o.x1 = static_cast<std::uint8_t>(xb);
    o.y1 = static_cast<std::uint8_t>(yb);
    for (int r = 0; r < w.ysize; ++r)
        for (int c = 0; c < w.xsize; ++c) {
            const int i = 2 * (r * w.xsize + c);
            fast_get(xb + c, (yb + r) & 0xFF);
            o.cont[i] = fast::character;
            o.cont[i + 1] = fast::color;
            // Has to follow the read, since it overwrites both the cell and the fast variables.
            if (draw) fast_char(xb + c, (yb + r) & 0xFF, w.cont[i], w.cont[i + 1]);
        }
}

void create_window(int xb, int yb, int win_nr) { save_area(xb, yb, win_nr, true); }

void get_window(int xb, int yb, int win_nr) { save_area(xb, yb, win_nr, false); }

// Saves nothing, so it can redraw repeatedly; a second create_window in place would save the
// window's own cells as background.
void show_window(int win_nr)
{
    const windows& w = win_dow[win_nr];
    const oldwindows& o = old_win[win_nr];
    for (int r = 0; r < w.ysize; ++r)
        for (int c = 0; c < w.xsize; ++c) {
            const int i = 2 * (r * w.xsize + c);
            fast_char((o.x1 + c) & 0xFF, (o.y1 + r) & 0xFF, w.cont[i], w.cont[i + 1]);
        }
}

void destroy_window(int win_nr)
{
    const oldwindows& o = old_win[win_nr];
    for (int r = 0; r < o.ysize; ++r)
        for (int c = 0; c < o.xsize; ++c) {
            const int i = 2 * (r * o.xsize + c);
            fast_char((o.x1 + c) & 0xFF, (o.y1 + r) & 0xFF, o.cont[i], o.cont[i + 1]);
        }
}

// ==== Animations ====

void slide_windows(std::initializer_list<int> wins, int from, int pause_ms)
{
    std::uint8_t place[window_count];
    // show_window takes its row from y1, which changes in each frame, so the final rows are kept
    // here.
    for (int n : wins) place[n] = old_win[n].y1;
    const int step = from < 0 ? 1 : -1;
    for (int offset = from;; offset += step) {
        for (int n : wins) {
            // With place 1 and offset -3 the top is row 254: image rows 0 and 1 fall off the
            // screen and row 2 lands on screen row 0. The last frame, at offset 0, puts y1 back.
            old_win[n].y1 = static_cast<std::uint8_t>(place[n] + offset);
            show_window(n);
        }
        plat::pause(pause_ms);
        if (offset == 0) break;
    }
}

void wipe_window(int win_nr, int pause_ms)
{
    const std::uint8_t h = old_win[win_nr].ysize;
    for (int k = 0; k <= h; ++k) {
        // Shortening the saved area is enough, because destroy_window finds its cells by xsize
        // alone.
        old_win[win_nr].ysize = static_cast<std::uint8_t>(k);
        destroy_window(win_nr);
        plat::pause(pause_ms);
    }
    old_win[win_nr].ysize = h;
}

// ==== Text in window images ====

void w_writeln(int co_x, int co_y, int col, int win_nr, const char* p)
{
    windows& w = win_dow[win_nr];
    // At most one window width of characters, running on into the next image row.
    for (int k = 0; k < w.xsize && p[k] != 0; ++k) {
        // With xsize 20, column 18 of row 1 is cell 38, so the third character goes to cell 40,
        // the start of row 2.
        const int cellno = co_y * w.xsize + co_x + k;
        if (cellno < 0 || cellno >= plat::screen_cells) break;   // never outside the image
        w.cont[2 * cellno] = static_cast<std::uint8_t>(p[k]);
        w.cont[2 * cellno + 1] = static_cast<std::uint8_t>(col);
    }
}

void v_writeln(int co_x, int co_y, int col, int win_nr, const char* p)
{
    windows& w = win_dow[win_nr];
    for (int k = 0; k < w.xsize && p[k] != 0; ++k) {
        const int cellno = (co_y + k) * w.xsize + co_x;
        if (cellno < 0 || cellno >= plat::screen_cells) break;
        w.cont[2 * cellno] = static_cast<std::uint8_t>(p[k]);
        w.cont[2 * cellno + 1] = static_cast<std::uint8_t>(col);
    }
}

void w_writedec(int co_x, int co_y, int col, int win_nr, long long value)
{
    // The longest value takes 21 bytes: a sign, 19 digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    w_writeln(co_x, co_y, col, win_nr, text);
}

void w_writehex(int co_x, int co_y, int col, int win_nr, unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", value);
    w_writeln(co_x, co_y, col, win_nr, text);
}

void w_putcell(int co_x, int co_y, int ch, int col, int win_nr)
{
    windows& w = win_dow[win_nr];
    // The column is not checked against xsize: with xsize 20, column 20 of row 0 is column 0 of
    // row 1.
    const int cellno = co_y * w.xsize + co_x;
    if (cellno < 0 || cellno >= plat::screen_cells) return;
    w.cont[2 * cellno] = static_cast<std::uint8_t>(ch);
    w.cont[2 * cellno + 1] = static_cast<std::uint8_t>(col);
}
