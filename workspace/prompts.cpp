#include <algorithm>
#include <cstdint>

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "platform/platform.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/shared.h"
#include "screen/window.h"
#include "workspace/workspace.h"

char cbuf[cbuf_size];
std::int32_t ltotl = 0;

namespace {

constexpr int field_x = 32;   // screen column of text position 0
constexpr int field_y = 12;
constexpr int echo_attr = 0x0F;

enum class setting { file_offset, program_counter };

int digit_value(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 99;
}

bool accepted_char(setting s, int ch)
{
    if (ch < 0 || ch > 255) return false;
    if (digit_value(static_cast<char>(ch)) < 16) return true;
    return s == setting::file_offset && (ch == 'x' || ch == 'X');
}

int echo_of(int ch)
{
    if (ch == 'X' || ch == 'x') return 'x';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    return ch;
}

// Reads the text until an accepted Enter (true, the number in ltotl) or Esc (false). The typing
// position is c_x, c_y; the text cursor stays hidden.
bool read_position(setting s)
{
    const int stop = s == setting::file_offset ? 40 : 38;
    for (;;) {
        const int ch = plat::read_char();
        if (ch == 0) {
            // A key without a character: its scan code follows and is no typed character.
            plat::read_char();
            continue;
        }
        if (accepted_char(s, ch)) {
            if (c_x <= 39) {
                cbuf[c_x - field_x] = static_cast<char>(ch);
                fast_char(c_x, c_y, echo_of(ch), echo_attr);
                if (c_x < stop) ++c_x;
            }
        } else if (ch == 8) {
            prompt_backspace();
        } else if (ch == 13) {
            if (s == setting::file_offset) {
                ltotl = text_number(cbuf, 0);
                if (ltotl > 511) return true;
            } else {
                ltotl = text_number(cbuf, 16);
                if ((ltotl & 0x8000) != 0 || sendmode != 0) return true;
            }
        } else if (ch == 27) {
            return false;
        }
    }
}

void open_prompt()
{
    create_window(29, 10, win_position);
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

void prompt_backspace()
{
    if (c_x <= field_x) return;
    cbuf[c_x - field_x - 1] = 0;
    fast_char(c_x - 1, c_y, ' ', echo_attr);
    --c_x;
}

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
    if (read_position(setting::file_offset)) {
        dat_base = std::min(ltotl, flen - 48);
        load_copy(dat_base);
    }
    close_prompt(key_g);
    c_x = static_cast<signed char>(ce_x);
    c_y = static_cast<signed char>(ce_y);
    plat::show_cursor(c_x + c_r, c_y + 12);
    asmpage();
    move_phantom(c_x, c_y, 3);
    show_window(win_hexedit);
}
