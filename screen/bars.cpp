/*
 * Draws highlight bars by overwriting attribute bytes in a window's image, leaving the characters
 * alone. create_phantom must come first, because it saves the attribute that moving and destroying
 * paint back. The screen itself is not touched, so a caller shows the window afterwards.
 */
#include "screen/bars.h"

#include "platform/platform.h"
#include "screen/window.h"

phantomcursor p_cursor[phantom_count];

static void paint(const phantomcursor& p, std::uint8_t attr)
{
    windows& w = win_dow[p.win_nr];
    for (int k = 0; k < p.xsize; ++k) {
        // Cells run row by row: in a window 22 wide, column 2 of row 3 is cell 68, with its
        // attribute at byte 137.
        const int cellno = p.oldy * w.xsize + p.oldx + k;
        if (cellno >= plat::screen_cells) break;
        w.cont[2 * cellno + 1] = attr;
    }
}

void create_phantom(int co_x, int co_y, int col, int le, int ph_nr, int win_nr)
{
    phantomcursor& p = p_cursor[ph_nr];
    p.win_nr = win_nr;
    p.oldx = p.x = static_cast<std::uint8_t>(co_x);
    p.oldy = p.y = static_cast<std::uint8_t>(co_y);
    p.xsize = static_cast<std::uint8_t>(le);
    const windows& w = win_dow[win_nr];
    const int first = p.oldy * w.xsize + p.oldx;
    p.oldcol = first < plat::screen_cells ? w.cont[2 * first + 1] : 0;
    p.col = static_cast<std::uint8_t>(col);
    paint(p, p.col);
}

void move_phantom(int co_x, int co_y, int ph_nr)
{
    phantomcursor& p = p_cursor[ph_nr];
    // The old cells must be restored before oldx and oldy change, since paint finds them there.
    paint(p, p.oldcol);
    p.oldx = p.x = static_cast<std::uint8_t>(co_x);
    p.oldy = p.y = static_cast<std::uint8_t>(co_y);
    paint(p, p.col);
}

void destroy_phantom(int ph_nr) { paint(p_cursor[ph_nr], p_cursor[ph_nr].oldcol); }
