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

// The bars of the program by slot; 7 to 9 are free.
enum bar_no : int {
    bar_mainmenu = 0,   // window 2: the chosen row
    bar_filelist = 1,   // window 4: the file under the bar
    bar_listing = 2,    // window 0: the listing's top row
    bar_hexcursor = 3,  // window 1: the byte under the edit cursor
    bar_dialog = 4,     // windows 8, 10 and 12: YES or NO
    bar_helpmenu = 5,   // window 13: the chosen topic
    bar_labels = 6,     // window 18: the chosen label
};
extern phantomcursor p_cursor[phantom_count];

void create_phantom(int co_x, int co_y, int col, int le, int ph_nr, int win_nr);
void move_phantom(int co_x, int co_y, int ph_nr);
void destroy_phantom(int ph_nr);
