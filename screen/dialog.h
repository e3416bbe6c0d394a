// The YES/NO dialogs (delete file, save changes, save file): a window at the middle of the
// screen with YES on row 1 and NO on row 2, chosen with Up, Down and Enter. Esc does nothing.
#pragma once

#include <string>
#include <vector>

// Opens window `win` at (29, 10) with bar 4 (18 cells, attribute `bar_attr`) on NO, and runs
// until Enter; true for YES. The dialog stays on the screen so that the caller can act on the
// answer under it; close_dialog takes it off. Enter is not cleared. A dialog with a question
// above its answers has YES on row `yes_row` and NO on the row below.
bool ask_yes_no(int win, int bar_attr, int yes_row = 1);
void close_dialog(int win);

// Window `win` in the dialogs' double frame, 22 wide, with `top` as its top line (see
// double_frame), `rows` of at most 18 characters from row 1 on, and `extra` rows free below.
void build_text_window(int win, const char* top, const std::vector<std::string>& rows, int extra);

// A question in window 16: `rows` above YES and NO, NO selected; true for YES. Enter is taken.
bool ask_question(const char* top, const std::vector<std::string>& rows);

// A report in window 17 at (29, 10): `rows` of at most 18 characters; it stays until a key
// goes down, which is taken so that it does nothing more.
void show_message(const char* top, const std::vector<std::string>& rows);

// Waits until a key goes down that was not down before, and takes it.
void wait_for_a_key();
