// The disassembly workspace: entry checks, command loop, goto prompts, hex editing, saving.
#pragma once

#include <cstdint>
#include <string>

// ==== workspace.cpp: entry and command loop ====
extern std::int32_t h_win;            // key strip on row 24: 1 window 6, 0 window 9
extern std::uint8_t globalchanged;    // 1 once an edit was committed and not yet offered
extern std::uint16_t wrd;             // the start vector last read from the cartridge header

void disassemble();
// The listing's steps by one instruction, with the bounds the command loop keeps.
void listing_down();
void listing_up();

// ==== follow.cpp: following the code ====
// Enter: when the top row is a jump or a branch (JMP, JML, JSR, JSL with an absolute or long
// operand, every branch) whose destination is ROM of the image, the code base moves there and
// the place left goes on the back stack (at least 64 places). False when nothing moved.
bool follow_jump();
// Backspace: the last place left comes back exactly as it was shown. False with none held.
bool go_back();
void forget_places();
int places_held();
// Up and PgUp above the code base: moves it back by up to `rows` estimated instructions (see
// previous_start); false when no earlier start fits.
bool rows_above(int rows);

// ==== labels.cpp: labels in the workspace ====
// L: the labels sorted by name, filtered by what is typed; Enter goes to a label's place in
// the ROM (the code base moves there); Esc closes.
void label_list_window();
// Ctrl+L: a name for the top row; an empty name takes its label away. The label file beside
// the image is written at once.
void name_top_row();
// F5: the table's range as ca65 source, NAME.s beside the image.
void export_listing();

// ==== hexside.cpp: search, undo, checksum, patches ====
void search_data();      // Ctrl+S while browsing: the data pane moves to what is found
void repeat_search();    // F3: the last search again, without the prompt
void undo_commit();      // Ctrl+Z
void redo_commit();      // Ctrl+Y
void fix_checksum();     // C: the header's checksum pair for the current layout, as one commit
void write_patches();    // P: NAME.ips and NAME.bps against the file as loaded
// Whether `name` beside the image may be written: a new file, or an old one that the user lets
// go when asked under `title` (NO selected).
bool may_replace(const std::string& name, const char* title);

// ==== prompts.cpp: the position prompt and the goto commands ====
constexpr int cbuf_size = 13;         // twelve characters and the terminator after them
extern char cbuf[cbuf_size];          // the typed text; position k is screen column 32 + k
extern std::int32_t ltotl;            // the number converted at the last Enter; 0 outside

// The text up to its first empty position, read as std::strtol would read it in `base` (0 for
// the automatic base: 0x hexadecimal, leading 0 octal, else decimal); a value beyond 32 bits
// is held at 0x7FFFFFFF.
std::int32_t text_number(const char* text, int base);

void goto_offset();         // Ctrl+G while browsing: the code base
void goto_pc();             // Ctrl+O while browsing: the code base through the console mapping
void goto_data_offset();    // Ctrl+G in the data edit mode: the data pane

// ==== hexedit.cpp: the code and data edit modes ====
constexpr int pane_bytes = 48;
extern std::uint8_t f_r[50];          // the edit copy of the pane being edited (0..47 used)
extern signed char c_r;               // nibble under the edit cursor: 0 high, 1 low
extern std::uint8_t changed;          // 1 while the copy holds digits not yet committed

void write_key(std::uint8_t msk);     // one nibble into the code pane's copy
void write_key2(std::uint8_t msk);    // one nibble into the data pane's copy
void code_edit();                     // Ctrl+E while browsing
void data_edit();                     // Alt+D while browsing
// Before the data pane moves in the data edit mode: with typed bytes not yet committed, the
// save-changes dialog asks whether to keep them (committed where they were typed) or drop them.
void keep_or_drop_edits();
// Loads the edit copy from the image at `from`; bytes at or past the end of the image read 0.
void load_copy(std::int32_t from);

// ==== save.cpp: writing the edited image ====
// The save-file dialog and, after YES, the file-name prompt, the questions before a file is
// replaced and the writing. `globalchanged` becomes 0 after NO or a save; Esc in the prompt
// and a failed save leave it 1, so that the next closing asks again.
void save_file_dialog();
// Ctrl+W: the same dialog and prompt at once, without leaving the workspace.
void write_file_now();
// At the workspace's opening: edits left unsaved in an image that a load has replaced since
// are gone, and nothing is offered for them.
void forget_dropped_edits();
