// Cursor variables that every screen borrows for its own cursor or bar while it runs.
#pragma once

extern signed char c_x, c_y;   // column and row of the current screen's cursor or bar
extern short ce_x, ce_y;       // a second position: help scroll position, saved edit cursor
