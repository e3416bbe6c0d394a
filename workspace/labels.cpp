// Labels in the workspace: the list of them to go to (L), naming the top row (Ctrl+L), and the
// table's range written out as ca65 source (F5).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/image.h"
#include "core/labels.h"
#include "core/listing.h"
#include "core/notes.h"
#include "disasm/page.h"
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

// ==== The label list ====

constexpr int list_x = 8, list_y = 2;                // where window 18 stands
constexpr int list_w = 64, list_h = 21;
constexpr int first_row = 3, shown_rows = 16;        // rows 3 to 18 list the labels
constexpr int name_cells = 40, place_x = 44;
constexpr int attr_text = 0x1F, attr_title = 0x1E, attr_hint = 0x17, attr_bar = 0x4F;
constexpr int scan_up = 0x48, scan_down = 0x50, scan_pgup = 0x49, scan_pgdn = 0x51, scan_home = 0x47,
              scan_end = 0x4F;

std::string lowered(const std::string& s)
{
    std::string out = s;
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Where a label points, as the list shows it.
std::string place_of(const label& l)
{
    char t[24];
    switch (l.kind) {
    case label_kind::console: return address_text(l.value);
    case label_kind::rom: return address_text(console_address(static_cast<std::int64_t>(headr) + l.value));
    case label_kind::ram: std::snprintf(t, sizeof t, "RAM  %s", address_text(0x7E0000 + l.value).c_str()); return t;
    case label_kind::sram: std::snprintf(t, sizeof t, "SRAM %04X", l.value); return t;
    case label_kind::reg: std::snprintf(t, sizeof t, "REG  %04X", l.value & 0xFFFF); return t;
    }
    return {};
}

// The file offset of a label's place in the ROM, and the mirror to show it in; false for RAM,
// registers and anything outside the image.
bool rom_place(const label& l, std::int64_t& offset, std::uint8_t& mirror)
{
    mirror = hibank;
    if (l.kind == label_kind::rom) {
        offset = static_cast<std::int64_t>(headr) + l.value;
        return in_image(offset, 1);
    }
    return l.kind == label_kind::console && rom_target(l.value, offset, mirror);
}

struct label_list {
    std::vector<std::uint32_t> sorted;   // every label, by name
    std::vector<std::uint32_t> shown;    // those whose name holds the filter
    std::vector<std::string> folded;     // each label's name in lower case, by label index
    std::string filter;
    int top = 0, at = 0;                 // first shown index on the top row, the chosen one

    void refilter()
    {
        shown.clear();
        const std::string f = lowered(filter);
        for (std::uint32_t i : sorted)
            if (f.empty() || folded[i].find(f) != std::string::npos) shown.push_back(i);
        top = at = 0;
    }
    void move(int by)
    {
        const int n = static_cast<int>(shown.size());
        at = std::clamp(at + by, 0, std::max(0, n - 1));
        if (at < top) top = at;
        if (at >= top + shown_rows) top = at - shown_rows + 1;
    }
    void draw()
    {
        single_frame(win_labels, list_w, list_h, 0x10, 0x19, attr_text);
        w_writeln(28, 0, attr_title, win_labels, "LABELS");
        w_writeln(2, 1, attr_title, win_labels, "Find: ");
        write_cut(8, 1, 0x0F, win_labels, (filter + " ").c_str(), list_w - 10);
        for (int r = 0; r < shown_rows; ++r) {
            const int k = top + r;
            if (k >= static_cast<int>(shown.size())) break;
            const label& l = labels[shown[static_cast<std::size_t>(k)]];
            write_cut(2, first_row + r, attr_text, win_labels, l.name.c_str(), name_cells);
            write_cut(place_x, first_row + r, attr_text, win_labels, place_of(l).c_str(), list_w - place_x - 1);
        }
        char count[64];
        std::snprintf(count, sizeof count, "%zu of %zu", shown.size(), labels.size());
        w_writeln(2, 19, attr_hint, win_labels, count);
        w_writeln(28, 19, attr_hint, win_labels, "Enter: go to it   Esc: close");
        if (!shown.empty()) create_phantom(1, first_row + at - top, attr_bar, list_w - 2, bar_labels, win_labels);
        show_window(win_labels);
    }
};

// ==== Writing the labels ====

// The labels go back to the .mlb or the .sym they came from, in the form it was read in;
// otherwise (none, or only a .dbg, which the linker writes anew) to NAME.mlb.
bool save_labels(std::string& file, std::string& error)
{
    int source = -1;
    for (std::size_t i = 0; i < label_files.size() && source < 0; ++i)
        if (label_files[i].format == symbol_format::mlb) source = static_cast<int>(i);
    for (std::size_t i = 0; i < label_files.size() && source < 0; ++i)
        if (label_files[i].format != symbol_format::dbg) source = static_cast<int>(i);
    if (source < 0) {
        label_files.push_back({image_stem() + ".mlb", symbol_format::mlb});
        source = static_cast<int>(label_files.size()) - 1;
    }
    const label_file& target = label_files[static_cast<std::size_t>(source)];
    file = target.name;
    const std::string text = write_labels(target.format, source);
    const plat::save_result r =
        plat::write_file_replacing(beside_image(file), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    error = r.error;
    return r.ok;
}

// ==== The label prompt ====

constexpr std::size_t name_size = 256;   // names of up to 255 characters, as the files hold
char label_text[name_size];

bool label_char(int ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '.' || ch == '@';
}
const line_field label_field{label_text, name_size, 31, 12, 0, 0, label_char, echo_as_typed, 18};

}  // namespace

void label_list_window()
{
    label_list list;
    list.sorted.resize(labels.size());
    list.folded.resize(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        list.sorted[i] = static_cast<std::uint32_t>(i);
        list.folded[i] = lowered(labels[i].name);   // once, not at every key of the filter
    }
    std::stable_sort(list.sorted.begin(), list.sorted.end(),
                     [](std::uint32_t a, std::uint32_t b) { return labels[a].name < labels[b].name; });
    list.refilter();
    single_frame(win_labels, list_w, list_h, 0x10, 0x19, attr_text);
    get_window(list_x, list_y, win_labels);
    list.draw();

    kblib_kill();
    bool go = false;
    for (;;) {
        const int ch = plat::read_char();
        if (ch == 27) break;
        if (ch == 13) {
            std::int64_t offset = 0;
            std::uint8_t mirror = 0;
            if (!list.shown.empty() &&
                rom_place(labels[list.shown[static_cast<std::size_t>(list.at)]], offset, mirror)) {
                oldbase = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, headr, flen - 24));
                hibank = mirror;
                go = true;
                break;
            }
            continue;   // RAM and register labels have no place in the listing
        }
        if (ch == 0) {
            const int scan = plat::read_char();
            if (scan == scan_up) list.move(-1);
            else if (scan == scan_down) list.move(1);
            else if (scan == scan_pgup) list.move(-shown_rows);
            else if (scan == scan_pgdn) list.move(shown_rows);
            else if (scan == scan_home) list.move(-static_cast<int>(list.shown.size()));
            else if (scan == scan_end) list.move(static_cast<int>(list.shown.size()));
        } else if (ch == 8) {
            if (!list.filter.empty()) list.filter.pop_back();
            list.refilter();
        } else if (ch >= 0x20 && ch < 0x7F) {
            list.filter += static_cast<char>(ch);
            list.refilter();
        } else {
            continue;
        }
        list.draw();
    }
    kblib_map[key_l] = 0;
    kblib_init();
    destroy_window(win_labels);
    if (go) {
        buildtable();
        asmpage();
    }
}

void name_top_row()
{
    const std::int64_t rom = static_cast<std::int64_t>(asmbase) - headr;
    if (rom < 0 || !in_image(asmbase, 1)) return;
    // The row's label to start from, when it has one.
    std::fill(std::begin(label_text), std::end(label_text), 0);
    if (const label* l = label_at_offset(asmbase))
        l->name.copy(label_text, std::min(l->name.size(), name_size - 1));
    std::string file, error;
    bool failed = false;
    run_prompt(win_prompt, "#=====Enter=Label====#", label_field, [&]() -> std::string {
        const std::string name = label_text;
        if (!name.empty() && !valid_label_name(name)) return "Not a label name";
        if (!name_rom_offset(static_cast<std::uint32_t>(rom), name)) return "Name in use";
        failed = !save_labels(file, error);
        return {};
    });
    kblib_map[key_l] = kblib_map[key_ctrl] = 0;
    if (failed) show_message("#====Not=Written=====#", {"Could not write", shorten_middle(file, 18), error});
    asmpage();
}

void export_listing()
{
    const std::string name = image_stem() + ".s";
    kblib_map[key_f5] = 0;
    // A source of that name may be the user's own work.
    if (!may_replace(name, "#==Replace=Source?===#")) {
        show_message("#====Not=Written=====#", {name + " kept"});
        return;
    }
    const source_export src = export_source(std::string("from ") + curf.ff_name);
    const plat::save_result r =
        plat::write_file_replacing(beside_image(name), reinterpret_cast<const std::uint8_t*>(src.text.data()), src.text.size());
    if (r.ok)
        show_message("#=====Exported=======#", {"Wrote " + name, std::to_string(src.instructions) + " instructions",
                                                 std::to_string(src.bytes) + " bytes"});
    else
        show_message("#====Not=Written=====#", {"Could not write", shorten_middle(name, 18), r.error});
    kblib_map[key_f5] = 0;
}
