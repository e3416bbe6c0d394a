/*
 * Lets the user type into a prompt's field, reading characters while the key map is detached.
 * run_prompt opens the window and calls edit_line again after each refused Enter; edit_line passes
 * keys to scrolled_key when `cells` is set, and otherwise stores them by screen column itself.
 * Both ways share c_x and c_y as the typing position, so a field that does not scroll needs them
 * set before the call.
 */
#include "screen/lineedit.h"

#include "platform/platform.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/shared.h"
#include "screen/window.h"

namespace {

constexpr int key_enter_char = 13;
constexpr int key_esc_char = 27;
constexpr int key_backspace_char = 8;

// The bound on size keeps the count inside the array even when no 0 is found.
int text_length(const line_field& field)
{
    int n = 0;
    while (n < field.size && field.text[n] != 0) ++n;
    return n;
}

void scrolled_key(const line_field& field, int ch)
{
    const int n = text_length(field);
    if (ch == key_backspace_char) {
        if (n == 0) return;
        field.text[n - 1] = 0;
    } else {
        if (n >= field.size - 1) return;   // the terminator keeps its place
        field.text[n] = static_cast<char>(ch);
        field.text[n + 1] = 0;
    }
    line_draw_scrolled(field);
}

}  // namespace

void line_backspace(const line_field& field)
{
    // At the first column there is nothing to the left to empty. With x = 31 and c_x = 35,
    // position 3 is cleared.
    if (c_x <= field.x) return;
    const int k = c_x - field.x - 1;
    if (k < field.size) field.text[k] = 0;
    fast_char(c_x - 1, c_y, ' ', line_echo_attr);
    --c_x;
}

void line_draw_scrolled(const line_field& field)
{
    const int n = text_length(field);
    // The last cell stays free for the typing position once the text fills the field.
    const bool scrolled = n >= field.cells;
    // Two cells go to the mark and the typing position: 20 characters in 18 cells show the mark,
    // then positions 4 to 19, then a blank.
    const int shown = scrolled ? field.cells - 2 : n;
    const int from = n - shown;
    int cell = 0;
    if (scrolled) fast_char(field.x + cell++, field.y, line_more_mark, line_more_attr);
    for (int k = from; k < n; ++k)
        fast_char(field.x + cell++, field.y, field.echo(static_cast<unsigned char>(field.text[k])), line_echo_attr);
    // The typing position is taken before the blanks below move `cell` on to the field's end.
    c_x = static_cast<signed char>(field.x + cell);
    c_y = static_cast<signed char>(field.y);
    while (cell < field.cells) fast_char(field.x + cell++, field.y, ' ', line_echo_attr);
}

int edit_line(const line_field& field)
{
    if (field.cells > 0) line_draw_scrolled(field);
    for (;;) {
        const int ch = plat::read_char();
        if (ch == 0) {
            // A key without a character: its scan code follows and is no typed character.
            plat::read_char();
            continue;
        }
        // Esc does not undo anything: the text keeps what was typed, and the caller has to tell 27
        // from 13.
        if (ch == key_enter_char || ch == key_esc_char) return ch;
        if (field.cells > 0) {
            if (ch == key_backspace_char || field.accepts(ch)) scrolled_key(field, ch);
        } else if (ch == key_backspace_char) {
            line_backspace(field);
        } else if (field.accepts(ch)) {
            const int k = c_x - field.x;
            if (c_x <= field.store_last && k >= 0 && k < field.size) {
                field.text[k] = static_cast<char>(ch);
                fast_char(c_x, c_y, field.echo(ch), line_echo_attr);
                // At `stop` the position stays put, so if that column is also within store_last,
                // the next character overwrites the one just typed.
                if (c_x < field.stop) ++c_x;
            }
        }
    }
}

void line_note(const line_field& field, const std::string& text)
{
    // Every cell is written, with blanks after the text, so a shorter note leaves nothing of a
    // longer one.
    const int cells = field.cells > 0 ? field.cells : 18;
    for (int c = 0; c < cells; ++c)
        fast_char(field.x + c, field.y + 1, c < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c]) : ' ', 0x1E);
}

bool run_prompt(int win, const char* top, const line_field& field, const std::function<std::string()>& on_enter)
{
    double_frame(win, 5, top, 0x1E);
    w_writeln(2, 2, line_echo_attr, win, "                  ");
    create_window(dialog_x, dialog_y, win);
    kblib_kill();
    bool entered = false;
    // A refused Enter comes back here with the text intact, so the user can correct it.
    while (edit_line(field) == key_enter_char) {
        const std::string says = on_enter();
        if (says.empty()) {
            entered = true;
            break;
        }
        line_note(field, says);
    }
    // Reached after Enter and Esc alike, so the key map is attached again before the caller polls
    // it.
    kblib_init();
    destroy_window(win);
    return entered;
}
