#include "screen/lineedit.h"

#include "platform/platform.h"
#include "screen/shared.h"
#include "screen/window.h"

namespace {

constexpr int key_enter_char = 13;
constexpr int key_esc_char = 27;
constexpr int key_backspace_char = 8;

}  // namespace

void line_backspace(const line_field& field)
{
    if (c_x <= field.x) return;
    const int k = c_x - field.x - 1;
    if (k < field.size) field.text[k] = 0;
    fast_char(c_x - 1, c_y, ' ', line_echo_attr);
    --c_x;
}

int edit_line(const line_field& field)
{
    for (;;) {
        const int ch = plat::read_char();
        if (ch == 0) {
            // A key without a character: its scan code follows and is no typed character.
            plat::read_char();
            continue;
        }
        if (ch == key_enter_char || ch == key_esc_char) return ch;
        if (ch == key_backspace_char) {
            line_backspace(field);
        } else if (field.accepts(ch)) {
            const int k = c_x - field.x;
            if (c_x <= field.store_last && k >= 0 && k < field.size) {
                field.text[k] = static_cast<char>(ch);
                fast_char(c_x, c_y, field.echo(ch), line_echo_attr);
                if (c_x < field.stop) ++c_x;
            }
        }
    }
}
