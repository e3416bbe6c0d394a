// The backdrop and the images of windows 0 to 14, built once at start-up.
#pragma once

// Window numbers.
enum window_no : int {
    win_listing = 0,
    win_hexedit = 1,
    win_mainmenu = 2,
    win_rominfo = 3,
    win_filemenu = 4,
    win_readdir = 5,
    win_keys1 = 6,
    win_position = 7,
    win_savechanges = 8,
    win_keys2 = 9,
    win_savefile = 10,
    win_filename = 11,
    win_delete = 12,
    win_helpmenu = 13,
    win_helppage = 14,
};

// Paints the random maze of line pieces over the whole screen.
void init_back();
// Sizes and fills the images of windows 0 to 14 (the directory scan that follows at start-up
// is the shell's next step).
void build_windows();
