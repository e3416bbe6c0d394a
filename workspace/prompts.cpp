#include <algorithm>
#include <cstdint>

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "platform/platform.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/lineedit.h"
#include "screen/shared.h"
#include "screen/window.h"
#include "workspace/workspace.h"

char cbuf[cbuf_size];
std::int32_t ltotl = 0;

namespace {

constexpr int field_x = 32;   // screen column of text position 0
constexpr int field_y = 12;

int digit_value(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 99;
}

bool hex_char(int ch) { return ch > 0 && ch <= 255 && digit_value(static_cast<char>(ch)) < 16; }
bool offset_char(int ch) { return hex_char(ch) || ch == 'x' || ch == 'X'; }

// X and x show as a lower-case x, the digits in upper case.
int echo_of(int ch)
{
    if (ch == 'X' || ch == 'x') return 'x';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    return ch;
}

// The file offset takes eight characters (columns 32-39) and ignores further ones; the
// program counter takes seven, and further ones replace the seventh.
const line_field offset_field{cbuf, cbuf_size, field_x, field_y, 39, 40, offset_char, echo_of};
const line_field pc_field{cbuf, cbuf_size, field_x, field_y, 39, 38, hex_char, echo_of};

enum class setting { file_offset, program_counter };

// Reads the text until an accepted Enter (true, the number in ltotl) or Esc (false). The typing
// position is c_x, c_y; the text cursor stays hidden.
bool read_position(setting s)
{
    for (;;) {
        if (s == setting::file_offset) {
            if (edit_line(offset_field) == 27) return false;
            ltotl = text_number(cbuf, 0);
            if (ltotl > 511) return true;
        } else {
            if (edit_line(pc_field) == 27) return false;
            ltotl = text_number(cbuf, 16);
            if ((ltotl & 0x8000) != 0 || sendmode != 0) return true;
        }
    }
}

void open_prompt()
{
    create_window(dialog_x, dialog_y, win_position);
    std::fill(std::begin(cbuf), std::end(cbuf), 0);
    kblib_kill();
    c_x = field_x;
    c_y = field_y;
}

// The keys that opened the prompt are still down in the map, which saw no key meanwhile.
void close_prompt(std::uint8_t letter)
{
    ltotl = 0;
    std::fill(std::begin(cbuf), std::end(cbuf), 0);
    kblib_map[letter] = 0;
    kblib_map[key_ctrl] = 0;
    kblib_init();
    destroy_window(win_position);
}

}  // namespace

std::int32_t text_number(const char* text, int base)
{
    int k = 0;
    auto at = [&](int i) { return i < cbuf_size ? text[i] : '\0'; };
    if (base == 0) {
        if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X') && digit_value(at(2)) < 16) {
            base = 16;
            k = 2;
        } else if (at(0) == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    std::int64_t value = 0;
    for (; k < cbuf_size && text[k] != 0 && digit_value(text[k]) < base; ++k) {
        value = value * base + digit_value(text[k]);
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<std::int32_t>(value);
}

void goto_offset()
{
    open_prompt();
    if (read_position(setting::file_offset)) {
        oldbase = std::min(ltotl, flen - 24);
        buildtable();
        asmpage();
    }
    close_prompt(key_g);
}

void goto_pc()
{
    open_prompt();
    if (read_position(setting::program_counter)) {
        const std::int64_t target = reverse_map(static_cast<std::uint32_t>(ltotl));
        oldbase = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, headr, flen - 24));
        buildtable();
        asmpage();
    }
    close_prompt(key_o);
}

void goto_data_offset()
{
    plat::hide_cursor();
    ce_x = c_x;
    ce_y = c_y;
    open_prompt();
    const bool accepted = read_position(setting::file_offset);
    const std::int32_t offset = ltotl;
    close_prompt(key_g);
    c_x = static_cast<signed char>(ce_x);
    c_y = static_cast<signed char>(ce_y);
    if (accepted) {
        // Typed bytes are kept or dropped by the user's answer before the pane moves.
        keep_or_drop_edits();
        dat_base = std::min(offset, flen - 48);
        load_copy(dat_base);
    }
    plat::show_cursor(c_x + c_r, c_y + 12);
    asmpage();
    move_phantom(c_x, c_y, bar_hexcursor);
    show_window(win_hexedit);
}
