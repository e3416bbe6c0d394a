// Typing into the field of a prompt window: the characters that the console's character read
// delivers while the key map is detached, stored in a text whose position k belongs to screen
// column x + k, and echoed straight onto the screen. The goto prompts and the file-name prompt
// differ only in the settings below.
//
// With `cells` set, the field scrolls instead: the text may be longer than the field, typing
// always goes on at the text's end, and the field shows that end.
#pragma once

#include <functional>
#include <string>

struct line_field {
    char* text;            // the typed text; a position that holds 0 is empty
    int size;              // positions of `text`
    int x, y;              // screen cell of text position 0 (scrolling: of the field's first cell)
    int store_last;        // the last column at which a character is stored (not when scrolling)
    int stop;              // the typing position never moves past this column (not when scrolling)
    bool (*accepts)(int ch);   // characters that may be typed
    int (*echo)(int ch);       // what the screen shows for a character of the text
    int cells = 0;         // 0: one column per text position; else the field's width, scrolling
};

// The echo of a field that shows each character as it was typed.
inline int echo_as_typed(int ch) { return ch; }

constexpr int line_echo_attr = 0x0F;   // white on black, as the field is drawn
constexpr int line_more_attr = 0x0E;   // the mark of a scrolled field: yellow on black
constexpr unsigned char line_more_mark = 0x11;   // a left-pointing triangle: more text to the left

// Reads characters at the typing position (c_x, c_y) until Enter or Esc, and returns 13 or 27.
// An accepted character is stored and echoed when the typing position is at most `store_last`,
// then the position advances, up to `stop`; Backspace empties the position left of the typing
// position; a key without a character (0 and its scan code) and anything else is ignored.
//
// A scrolling field is drawn first, with the typing position after the text's end; an accepted
// character is appended while the text has fewer than `size` - 1 characters, Backspace takes
// the last one, and the field shows the text's last characters, with the mark in its first cell
// when the text's start is out of sight.
int edit_line(const line_field& field);

// Backspace: the text position left of the typing position empties, on the screen too, and
// typing goes back one column; nothing at the field's first column.
void line_backspace(const line_field& field);

// A scrolling field drawn for its text as it stands; sets the typing position (c_x, c_y).
void line_draw_scrolled(const line_field& field);

// ==== A prompt of its own ====
// A typed prompt in a 22 x 5 double-framed window `win` at the dialogs' place, `top` its top
// line, with `field` (a scrolling one over screen cells 31 to 48 of row 12, starting with the
// text it holds). The key map is detached while it runs. At each Enter `on_enter` decides: an
// empty answer closes the prompt, any other text is shown under the field and typing goes on.
// True when closed by Enter, false by Esc.
bool run_prompt(int win, const char* top, const line_field& field, const std::function<std::string()>& on_enter);
// Text in the row under a prompt's field, cut at its 18 cells.
void line_note(const line_field& field, const std::string& text);
