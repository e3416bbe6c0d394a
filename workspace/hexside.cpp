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

constexpr std::size_t pattern_size = 256;
char pattern_text[pattern_size];
std::string last_pattern;   // what the last search looked for, as typed

bool pattern_char(int ch) { return ch >= 0x20 && ch < 0x7F; }
const line_field pattern_field{pattern_text, pattern_size, 31, 12, 0, 0, pattern_char, echo_as_typed, 18};

// Looks for `p` from the byte after the data pane's start; the data pane moves to a match.
bool search_from_pane(const search_pattern& p)
{
    const std::int64_t hit = find_pattern(p, static_cast<std::int64_t>(dat_base) + 1);
    if (hit < 0) return false;
    dat_base = static_cast<std::int32_t>(hit);
    return true;
}

}  // namespace

// ==== Patches ====

bool may_replace(const std::string& name, const char* title)
{
    if (!plat::file_exists(beside_image(name))) return true;
    return ask_question(title, {shorten_middle(name, 18)});
}

void search_data()
{
    // The last pattern again, to search on or to change.
    std::fill(std::begin(pattern_text), std::end(pattern_text), 0);
    last_pattern.copy(pattern_text, std::min(last_pattern.size(), pattern_size - 1));
    bool found = false;
    run_prompt(win_prompt, "#=====Search=Data====#", pattern_field, [&]() -> std::string {
        search_pattern p;
        std::string error;
        if (!parse_pattern(pattern_text, p, error)) return error;
        last_pattern = pattern_text;
        found = search_from_pane(p);
        if (!found) {
            line_note(pattern_field, "Not found");
            if (plat::read_char() == 0) plat::read_char();   // until the next key
        }
        return {};
    });
    kblib_map[key_s] = kblib_map[key_ctrl] = 0;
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
    const std::string stem = image_stem();
    std::vector<std::string> report;
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& data) {
        if (!may_replace(name, "#===Replace=Patch?===#")) {
            report.push_back(name + " kept");
            return;
        }
        const plat::save_result r = plat::write_file_replacing(beside_image(name), data.data(), data.size());
        report.push_back(r.ok ? "Wrote " + name : name + ": " + r.error);
    };
    if (fbuffer.size() > ips_limit) report.push_back("Over 16 MiB: no IPS");
    else write(stem + ".ips", make_ips(source, fbuffer));
    write(stem + ".bps", make_bps(source, fbuffer));
    show_message("#=======Patches======#", report);
}
