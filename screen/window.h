// The 80x25 text screen, cell by cell, and the store of numbered window images with the screen
// areas they cover saved beneath them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"

// A window image: `xsize` x `ysize` cells, row by row, character byte then attribute byte.
struct windows {
    std::uint8_t xsize;
    std::uint8_t ysize;
    std::uint8_t cont[2 * plat::screen_cells];
};

// The screen area beneath a window, and where the window stands: (x1, y1) is its top left.
struct oldwindows {
    std::uint8_t xsize;
    std::uint8_t ysize;
    std::uint8_t x1;
    std::uint8_t y1;
    std::uint8_t cont[2 * plat::screen_cells];
};

constexpr int window_count = 20;
extern windows win_dow[window_count];
extern oldwindows old_win[window_count];

// The last cell that fast_char wrote or fast_get read: position, character and attribute.
namespace fast {
extern std::uint8_t x, y, character, color;
}

// ==== window.cpp: cells ====
void fast_char(int co_x, int co_y, int ch, int col);
void fast_get(int co_x, int co_y);
void fast_block(int cs_x, int cs_y, int ce_x, int ce_y, int wat, int colr);

// ==== window.cpp: windows ====
void create_window(int xb, int yb, int win_nr);
void get_window(int xb, int yb, int win_nr);
void show_window(int win_nr);
void destroy_window(int win_nr);
void w_writeln(int co_x, int co_y, int col, int win_nr, const char* p);
void v_writeln(int co_x, int co_y, int col, int win_nr, const char* p);

// ==== window.cpp: animations ====
// Slides windows in to the places that get_window recorded for them: in each frame every
// window's top row stands `offset` rows from its place, with `offset` running from `from` to 0
// one row per frame; the windows are drawn in the order given, then `pause_ms` pass. Rows above
// or below the screen are not drawn (row sums count modulo 256), so a window comes down from
// above the top edge (`from` < 0) or up from below the bottom one (`from` > 0).
void slide_windows(std::initializer_list<int> wins, int from, int pause_ms);
// Takes window `win_nr` off the screen from the top down: its saved background comes back one
// more row per step, from none to all, with `pause_ms` after each step.
void wipe_window(int win_nr, int pause_ms);

// Helpers of our own over w_writeln: a number in decimal or upper-case hexadecimal, no prefix,
// no leading zeros.
void w_writedec(int co_x, int co_y, int col, int win_nr, long long value);
void w_writehex(int co_x, int co_y, int col, int win_nr, unsigned long long value);
// One image cell, character and attribute, without the width rule of w_writeln.
void w_putcell(int co_x, int co_y, int ch, int col, int win_nr);
