// The hex side of the workspace beyond editing: searching the data (Ctrl+S, F3), undo and redo
// of commits (Ctrl+Z, Ctrl+Y), the header checksum (C) and patches against the file as loaded
// (P).
#include <algorithm>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/layout.h"
#include "core/listing.h"
#include "core/patch.h"
#include "core/search.h"
#include "disasm/page.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/dialog.h"
#include "screen/fit.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/lineedit.h"
#include "screen/shared.h"
#include "screen/window.h"
#include "workspace/workspace.h"

namespace {

// ==== Search ====

constexpr int field_x = 31, field_y = 12, field_last = 48;   // the 18 cells of the field
constexpr std::size_t pattern_size = 19;
char pattern_text[pattern_size];
std::string last_pattern;   // what the last search looked for, as typed

bool pattern_char(int ch) { return ch >= 0x20 && ch < 0x7F; }
int as_typed(int ch) { return ch; }
const line_field pattern_field{pattern_text, pattern_size - 1, field_x, field_y, field_last, field_last,
                               pattern_char, as_typed};

// A short text on the prompt's third row, below the field.
void prompt_says(const std::string& text)
{
    for (int c = 0; c < 18; ++c) fast_char(field_x + c, field_y + 1, c < static_cast<int>(text.size()) ? text[c] : ' ', 0x1E);
}

// Looks for `p` from the byte after the data pane's start; the data pane moves to a match.
bool search_from_pane(const search_pattern& p)
{
    const std::int64_t hit = find_pattern(p, static_cast<std::int64_t>(dat_base) + 1);
    if (hit < 0) return false;
    dat_base = static_cast<std::int32_t>(hit);
    return true;
}

// ==== Patches ====

std::string stem_of(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether `name` may be written: a new file, or an old one that the user lets go.
bool may_replace(const std::string& name)
{
    if (!plat::file_exists(name)) return true;
    return ask_question("#===Replace=Patch?===#", {shorten_middle(name, 18)});
}

}  // namespace

void search_data()
{
    double_frame(win_prompt, 5, "#=====Search=Data====#", 0x1E);
    w_writeln(2, 2, 0x0F, win_prompt, "                  ");
    create_window(dialog_x, dialog_y, win_prompt);
    std::fill(std::begin(pattern_text), std::end(pattern_text), 0);
    c_x = field_x;
    c_y = field_y;
    // The last pattern again, to search on or to change.
    for (char ch : last_pattern) {
        if (c_x > field_last) break;
        pattern_text[c_x - field_x] = ch;
        fast_char(c_x++, c_y, ch, line_echo_attr);
    }
    if (c_x > field_last) c_x = field_last;
    kblib_kill();
    bool found = false;
    for (;;) {
        if (edit_line(pattern_field) == 27) break;
        search_pattern p;
        std::string error;
        const std::string text = pattern_text;
        if (!parse_pattern(text, p, error)) {
            prompt_says(error);
            continue;
        }
        last_pattern = text;
        found = search_from_pane(p);
        if (!found) {
            prompt_says("Not found");
            if (plat::read_char() == 0) plat::read_char();   // until the next key
        }
        break;
    }
    kblib_map[key_s] = kblib_map[key_ctrl] = 0;
    kblib_init();
    destroy_window(win_prompt);
    if (found) asmpage();
}

void repeat_search()
{
    kblib_map[key_f3] = 0;
    search_pattern p;
    std::string error;
    if (last_pattern.empty() || !parse_pattern(last_pattern, p, error)) return;
    if (search_from_pane(p)) asmpage();
    else show_message("#=====Search=Data====#", {"Not found:", last_pattern});
}

// After an undo or a redo: the listing follows the bytes, and an image that is the file again
// has nothing to offer for saving.
void after_history_step()
{
    globalchanged = bytes_changed() > 0 ? 1 : 0;
    resync();
}

void undo_commit()
{
    if (undo_step()) after_history_step();
    kblib_map[key_z] = 0;
}

void redo_commit()
{
    if (redo_step()) after_history_step();
    kblib_map[key_y] = 0;
}

void fix_checksum()
{
    kblib_map[key_c] = 0;
    std::uint16_t sum = 0;
    if (!checksum_for_valid_pair(sum)) {
        show_message("#=====Checksum=======#", {"No header in the", "image to fix"});
        return;
    }
    // Complement then checksum, little-endian, as one commit.
    const std::uint16_t complement = static_cast<std::uint16_t>(sum ^ 0xFFFF);
    const std::uint8_t pair[4] = {static_cast<std::uint8_t>(complement), static_cast<std::uint8_t>(complement >> 8),
                                  static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)};
    if (store_bytes(static_cast<std::int64_t>(base) + hdr_complement, pair, 4) == 4 && bytes_changed() > 0)
        globalchanged = 1;
    resync();
}

void write_patches()
{
    kblib_map[key_p] = 0;
    const std::vector<std::uint8_t> source = loaded_image();
    const std::string stem = stem_of(curf.ff_name);
    std::vector<std::string> report;
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& data) {
        if (!may_replace(name)) {
            report.push_back(name + " kept");
            return;
        }
        const plat::save_result r = plat::write_file_replacing(name, data.data(), data.size());
        report.push_back(r.ok ? "Wrote " + name : name + ": " + r.error);
    };
    if (fbuffer.size() > ips_limit) report.push_back("Over 16 MiB: no IPS");
    else write(stem + ".ips", make_ips(source, fbuffer));
    write(stem + ".bps", make_bps(source, fbuffer));
    show_message("#=======Patches======#", report);
}
