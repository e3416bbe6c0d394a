// Leaving the workspace with committed edits: the save-file dialog, the file-name prompt, the
// questions before a file is replaced, and what the user is told after the writing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/dialog.h"
#include "screen/fit.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/lineedit.h"
#include "screen/shared.h"
#include "screen/window.h"
#include "workspace/workspace.h"

namespace {

constexpr int field_x = 31;        // window 11's field: screen cells 31 to 48 of row 12
constexpr int field_y = 12;
constexpr int field_cells = 18;
constexpr int name_max = 255;      // the longest name that a directory entry holds
constexpr int row_cells = 18;      // a text row of the small dialogs, window columns 2 to 19

char name_text[name_max + 1];      // the name in the prompt, offered or typed

// The load whose image still held edits not saved when the workspace last closed.
std::uint32_t marked_load = 0;

// Letters, digits, underscore, hyphen and full stop: no character that leads out of the current
// directory or needs quoting.
bool name_char(int ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_' || ch == '-' || ch == '.';
}

// The name shows as it is written, in the case as typed.

const line_field name_field{name_text, name_max + 1, field_x, field_y, 0, 0, name_char, echo_as_typed, field_cells};

// ==== The small windows around the prompt ====

void wait_for_enter()
{
    for (;;) {
        plat::poll();
        if (kblib_map[key_enter]) break;
    }
    kblib_map[key_enter] = 0;
}

// "Could not write", the name, the reason and, after an overwrite that failed part way, where
// the new image was kept; until Enter.
void report_failure(const std::string& name, const std::string& reason, const std::string& kept)
{
    std::vector<std::string> rows{"Could not write", shorten_middle(name, row_cells)};
    std::vector<std::string> why = wrap_words(words_of(reason), row_cells);
    why.resize(2);
    rows.insert(rows.end(), why.begin(), why.end());
    if (!kept.empty()) {
        // Two rows for the path, which the user needs whole to find the image again.
        const std::string path = shorten_middle(kept, 2 * row_cells);
        rows.push_back("New image kept as");
        rows.push_back(path.substr(0, row_cells));
        if (path.size() > row_cells) rows.push_back(path.substr(row_cells));
    }
    build_text_window(win_notsaved, "#=====Not=Saved======#", rows, 1);
    w_writeln(5, static_cast<int>(rows.size()) + 1, 0x1E, win_notsaved, "Press ENTER");
    create_window(dialog_x, dialog_y, win_notsaved);
    wait_for_enter();
    destroy_window(win_notsaved);
}

// "Replace NAME?", or "NAME changed on disk. Replace?" for the loaded file, with NO selected.
bool ask_replace(const std::string& name, bool loaded_file)
{
    const std::vector<std::string> words =
        loaded_file ? std::vector<std::string>{shorten_middle(name, row_cells), "changed", "on", "disk.", "Replace?"}
                    : std::vector<std::string>{"Replace", shorten_middle(name, row_cells - 1) + "?"};
    return ask_question(loaded_file ? "#====File=Changed====#" : "#====File=Exists=====#", wrap_words(words, row_cells));
}

// "Saved NAME, N bytes", until the next key.
void show_saved(const std::string& name)
{
    show_message("#=====File=Saved=====#", wrap_words({"Saved", shorten_middle(name, row_cells - 1) + ",",
                                                         std::to_string(flen) + " bytes"},
                                                        row_cells));
}

// ==== Writing under a name ====

// The checks before the writing, the writing and what the user is told; true once the image
// is in the file. Runs with the key map attached.
bool save_as(const std::string& name)
{
    // Names that stand for the directory itself or the one above it.
    if (name == "." || name == "..") {
        report_failure(name, "Is a directory", "");
        return false;
    }
    // A name without a directory is one beside the loaded file, wherever the file menu has been since.
    const std::string path = beside_image(name);
    const bool loaded_file = path == beside_image(curf.ff_name);
    plat::file_identity now;
    switch (plat::save_target(path, now)) {
    case plat::target_kind::absent:
        break;
    case plat::target_kind::directory:
        report_failure(name, "Is a directory", "");
        return false;
    case plat::target_kind::other:
        report_failure(name, "Not a regular file", "");
        return false;
    case plat::target_kind::broken_link:
        report_failure(name, "Broken symbolic link", "");
        return false;
    case plat::target_kind::regular: {
        // The loaded file may be replaced unasked only while it is what was read.
        if ((!loaded_file || now != curf_loaded.disk) && !ask_replace(name, loaded_file)) return false;
        break;
    }
    }

    const plat::save_result r = plat::write_file_replacing(path, fbuffer.data(), static_cast<std::size_t>(flen));
    if (!r.ok) {
        report_failure(name, r.error, r.kept_copy);
        return false;
    }
    // What is on disk now is the image: a later save over it need not ask, and no byte of it
    // counts as changed any more.
    if (loaded_file) curf_loaded.disk = r.written;
    image_saved();
    show_saved(name);
    return true;
}

// ==== The file-name prompt ====

// True once the image was written; false after Esc, or Enter on an empty name.
bool file_name_prompt()
{
    create_window(dialog_x, dialog_y, win_filename);
    // The loaded file's own entry, whole: the scan record `f` holds whatever a re-read left in
    // it. It is a name of this directory, so it is offered as it is, whatever its characters.
    std::fill(std::begin(name_text), std::end(name_text), 0);
    for (int k = 0; k < name_max && curf.ff_name[k] != 0; ++k) name_text[k] = curf.ff_name[k];

    bool saved = false;
    for (;;) {
        kblib_kill();
        const int end = edit_line(name_field);
        // The Enter that chose YES (or answered a question) went down before the key source
        // was detached; its release went to the character input, so the map still holds it.
        kblib_init();
        kblib_map[key_enter] = 0;
        if (end == 27 || name_text[0] == 0) break;
        if (save_as(name_text)) {
            saved = true;
            break;
        }
        // A refusal, a failure or a NO to replacing: the name stays for another try.
    }
    destroy_window(win_filename);
    return saved;
}

}  // namespace

void save_file_dialog()
{
    // NO declines the save: these edits are not offered again. Esc in the prompt and a failed
    // save leave them offered at the next closing.
    if (!ask_yes_no(win_savefile, 0x4F) || file_name_prompt()) globalchanged = 0;
    close_dialog(win_savefile);
    marked_load = curf_loaded.serial;
}

void write_file_now()
{
    // NO here only cancels: the edits stay offered when the workspace closes.
    if (ask_yes_no(win_savefile, 0x4F) && file_name_prompt()) globalchanged = 0;
    close_dialog(win_savefile);
    kblib_map[key_enter] = 0;
}

void forget_dropped_edits()
{
    if (globalchanged == 1 && marked_load != curf_loaded.serial) globalchanged = 0;
}
