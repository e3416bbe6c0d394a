// The steps of a save as a user takes them, and what its dialogs show, for the save scenarios.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "fixture.h"

namespace ws {

inline bool save_dialog_open(const session& s) { return s.text(10, 29, 51) == "╔═════Save═File?═════╗"; }
inline bool name_prompt_open(const session& s) { return s.text(10, 29, 51) == "╔═══Enter═Filename═══╗"; }
inline bool workspace_shown(const session& s) { return s.text(0, 2, 8) == "65C816"; }
inline bool main_menu_shown(const session& s) { return s.text(9, 31, 49) == "┌───MAIN MENU────┐"; }

// The name field: screen cells 31 to 48 of row 12.
inline std::string name_field(const session& s) { return s.text(12, 31, 49); }
inline std::string field_with(const std::string& shown) { return shown + std::string(18 - shown.size(), ' '); }

// The rows of the small window at (29, 10) between its top and bottom lines, each without the
// blanks around it, joined with '|': "Replace OTHER.SMC?|YES|NO".
inline std::string dialog_rows(const session& s)
{
    std::string rows;
    for (int y = 11; y < 25 && s.text(y, 29, 30) == "║"; ++y) {
        std::string r = s.text(y, 30, 50);
        r.erase(0, r.find_first_not_of(' '));
        r.erase(r.find_last_not_of(' ') + 1);
        rows += (rows.empty() ? "" : "|") + r;
    }
    return rows;
}

// Ctrl+E, 4C, YES: the top-row byte becomes 4C (a JMP) in the image.
inline void commit_edit(session& s)
{
    s.chord(key_ctrl, key_e).tap(key_4).tap(key_c).tap(key_esc).tap(key_up).tap(key_enter);
}

// The image with its top-row byte edited as commit_edit does.
inline bytes edited(const layout& l)
{
    bytes b = make_image(l);
    b[l.reset()] = 0x4C;
    return b;
}

// Esc in the workspace, YES in the save-file dialog: the name prompt opens.
inline void open_name_prompt(session& s) { s.tap(key_esc).tap(key_up).tap(key_enter); }

// Load the first file, open the workspace, commit an edit, Esc and YES.
inline void edit_and_open_name_prompt(session& s)
{
    load_and_open(s);
    commit_edit(s);
    open_name_prompt(s);
}

inline std::set<std::string> files_in(const session& s)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.path("")))
        names.insert(e.path().filename().string());
    return names;
}

}  // namespace ws
