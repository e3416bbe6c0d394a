// Typing into the field of a prompt window: the characters that the console's character read
// delivers while the key map is detached, stored in a text whose position k belongs to screen
// column x + k, and echoed straight onto the screen. The goto prompts and the file-name prompt
// differ only in the settings below.
#pragma once

struct line_field {
    char* text;            // the typed text; a position that holds 0 is empty
    int size;              // positions of `text`
    int x, y;              // screen cell of text position 0
    int store_last;        // the last column at which a character is stored
    int stop;              // the typing position never moves past this column
    bool (*accepts)(int ch);   // characters that may be typed
    int (*echo)(int ch);       // what the screen shows for a typed character
};

constexpr int line_echo_attr = 0x0F;   // white on black, as the field is drawn

// Reads characters at the typing position (c_x, c_y) until Enter or Esc, and returns 13 or 27.
// An accepted character is stored and echoed when the typing position is at most `store_last`,
// then the position advances, up to `stop`; Backspace empties the position left of the typing
// position; a key without a character (0 and its scan code) and anything else is ignored.
int edit_line(const line_field& field);

// Backspace: the text position left of the typing position empties, on the screen too, and
// typing goes back one column; nothing at the field's first column.
void line_backspace(const line_field& field);
