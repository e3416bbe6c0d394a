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
    win_notsaved = 15,   // the report of a failed save, built when it is needed
    win_question = 16,   // a YES/NO question built when it is needed (replace a file, quit)
    win_message = 17,    // a report that stays until a key, built when it is needed
    win_labels = 18,     // the label list (L), built when it opens
    win_prompt = 19,     // a typed prompt built when it is needed (a label's name, a search)
};

// Where the small dialogs and prompts stand: the middle of the screen. Their input fields are
// screen cells 31 to 48 of row 12.
constexpr int dialog_x = 29, dialog_y = 10;

// Paints the random maze of line pieces over the whole screen.
void init_back();
// Sizes and fills the images of windows 0 to 14 (the directory scan that follows at start-up
// is the shell's next step).
void build_windows();

// Gives window `n` a double frame 22 cells wide and `h` rows high, all in 0x1E, over an interior
// of spaces in `inner`. In `top`, the 22 characters of the top line, '=' stands for the line
// piece and the first and last characters for the corners.
void double_frame(int n, int h, const char* top, int inner);
// Gives window `n` the size w x h and a single frame over all its columns: top and left edges
// in `dark`, right and bottom in `light`, spaces in `inner` inside.
void single_frame(int n, int w, int h, int dark, int light, int inner);
