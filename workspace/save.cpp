#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/image.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/lineedit.h"
#include "screen/shared.h"
#include "screen/window.h"
#include "screen/dialog.h"
#include "workspace/workspace.h"

namespace {

constexpr int field_x = 32;          // screen column of the name's first character
constexpr int field_y = 12;
constexpr int last_position = 43;    // the twelfth position; typing stops one further on

int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

// Letters, digits, underscore, hyphen and full stop: no character that leads out of the current
// directory or needs quoting.
bool name_char(int ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_' || ch == '-' || ch == '.';
}

// Twelve positions, from column 32 to 43; typing stops one column further on.
const line_field name_field{cbuf, cbuf_size - 1, field_x, field_y, last_position, last_position + 1, name_char, upper};

std::string typed_name()
{
    std::string name;
    for (int k = 0; k < cbuf_size && cbuf[k] != 0; ++k) name += cbuf[k];
    return name;
}

// ==== The report of a failed write ====

// `text` broken into lines of at most `width` characters, at a blank where one is near.
void wrap(const std::string& text, std::size_t width, std::string& first, std::string& second)
{
    std::size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = std::min(width, text.size());
    first = text.substr(0, cut);
    std::size_t rest = cut;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    second = text.substr(rest, width);
}

void build_report(const std::string& name, const std::string& reason)
{
    double_frame(win_notsaved, 7, "#=====Not=Saved======#", 0x1F);

    std::string first, second;
    wrap(reason, 18, first, second);
    w_writeln(2, 1, 0x1F, win_notsaved, "Could not write");
    w_writeln(2, 2, 0x1F, win_notsaved, name.c_str());
    w_writeln(2, 3, 0x1F, win_notsaved, first.c_str());
    w_writeln(2, 4, 0x1F, win_notsaved, second.c_str());
    w_writeln(5, 5, 0x1E, win_notsaved, "Press ENTER");
}

void report_failure(const std::string& name, const std::string& reason)
{
    build_report(name, reason);
    create_window(dialog_x, dialog_y, win_notsaved);
    for (;;) {
        plat::poll();
        if (kblib_map[key_enter]) break;
    }
    kblib_map[key_enter] = 0;
    destroy_window(win_notsaved);
}

// ==== The file-name prompt ====

// True with the name and the outcome once Enter was given on a name; false on an empty one.
bool file_name_prompt(bool& written, std::string& name, std::string& reason)
{
    create_window(dialog_x, dialog_y, win_filename);
    std::fill(std::begin(cbuf), std::end(cbuf), 0);
    // The loaded file's own entry: the scan record `f` holds whatever a re-read left in it.
    for (int k = 0; k < cbuf_size - 1 && curf.ff_name[k] != 0; ++k) {
        cbuf[k] = curf.ff_name[k];
        fast_char(field_x + k, field_y, upper(static_cast<unsigned char>(cbuf[k])), line_echo_attr);
    }
    kblib_kill();
    c_x = last_position;
    c_y = field_y;

    // Esc is no way out of the name: only Enter ends the prompt.
    while (edit_line(name_field) != 13) {
    }
    bool entered = false;
    name = typed_name();
    if (!name.empty()) {
        entered = true;
        written = write_image(name, reason);
    }

    // The Enter that chose YES went down before the key source was detached; its release went
    // to the character input, so the map still holds it.
    kblib_map[key_enter] = 0;
    kblib_init();
    destroy_window(win_filename);
    return entered;
}

}  // namespace

bool write_image(const std::string& name, std::string& error)
{
    return plat::write_file_replacing(name, fbuffer.data(), static_cast<std::size_t>(flen), error);
}

void save_file_dialog()
{
    if (ask_yes_no(win_savefile, 0x4F)) {
        bool written = true;
        std::string name, reason;
        if (file_name_prompt(written, name, reason) && !written) report_failure(name, reason);
    }
    close_dialog(win_savefile);
    globalchanged = 0;
}
