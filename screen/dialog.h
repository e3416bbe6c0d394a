// The YES/NO dialogs (delete file, save changes, save file): a window at the middle of the
// screen with YES on row 1 and NO on row 2, chosen with Up, Down and Enter. Esc does nothing.
#pragma once

#include <string>
#include <vector>

// Opens window `win` at (29, 10) with bar 4 (18 cells, attribute `bar_attr`) on NO, and runs
// until Enter; true for YES. The dialog stays on the screen so that the caller can act on the
// answer under it; close_dialog takes it off. Enter is not cleared.
bool ask_yes_no(int win, int bar_attr);
void close_dialog(int win);

// A report in a double frame at (29, 10), 22 wide, with `top` as its top line (see
// double_frame) and up to four lines of at most 18 characters: it stays until a key is typed.
// The key map is detached meanwhile, so the key goes nowhere else.
void show_message(const char* top, const std::vector<std::string>& lines);
