// Highlight bars: runs of cells inside a window image whose attribute is replaced by the bar's.
#pragma once

#include <cstdint>

struct phantomcursor {
    std::uint8_t xsize;    // length in cells
    std::uint8_t col;      // the bar's attribute
    std::uint8_t oldcol;   // the attribute under the bar's first cell when it was created
    std::uint8_t oldx;     // window column of the first cell, as last drawn
    std::uint8_t oldy;     // window row, as last drawn
    std::int32_t win_nr;   // the window whose image holds the bar
    std::uint8_t x;        // same as oldx
    std::uint8_t y;        // same as oldy
};

constexpr int phantom_count = 10;
extern phantomcursor p_cursor[phantom_count];

void create_phantom(int co_x, int co_y, int col, int le, int ph_nr, int win_nr);
void move_phantom(int co_x, int co_y, int ph_nr);
void destroy_phantom(int ph_nr);
