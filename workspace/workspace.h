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
// Loads the edit copy from the image at `from`; bytes at or past the end of the image read 0.
void load_copy(std::int32_t from);

// ==== save.cpp: writing the edited image ====
// The save-file dialog and, after YES, the file-name prompt, the questions before a file is
// replaced and the writing. `globalchanged` becomes 0 after NO or a save; Esc in the prompt
// and a failed save leave it 1, so that the next closing asks again.
void save_file_dialog();
// At the workspace's opening: edits left unsaved in an image that a load has replaced since
// are gone, and nothing is offered for them.
void forget_dropped_edits();
