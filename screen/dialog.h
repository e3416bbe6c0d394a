// The YES/NO dialogs (delete file, save changes, save file): a window at the middle of the
// screen with YES on row 1 and NO on row 2, chosen with Up, Down and Enter. Esc does nothing.
#pragma once

// Opens window `win` at (29, 10) with bar 4 (18 cells, attribute `bar_attr`) on NO, and runs
// until Enter; true for YES. The dialog stays on the screen so that the caller can act on the
// answer under it; close_dialog takes it off. Enter is not cleared. A dialog with a question
// above its answers has YES on row `yes_row` and NO on the row below.
bool ask_yes_no(int win, int bar_attr, int yes_row = 1);
void close_dialog(int win);
