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
#include "screen/dialog.h"
#include "workspace/workspace.h"

std::uint8_t f_r[50];
signed char c_r = 0;
std::uint8_t changed = 0;

namespace {

constexpr int code_first = 2;    // window-1 column of the code pane's first byte
constexpr int data_first = 25;   // and of the data pane's
constexpr int cursor_pause_ms = 150;
constexpr int move_pause_ms = 80;
constexpr int bar_attr = 0x3F;

int copy_valid = 0;           // bytes of the copy that lie inside the image (the rest is blank)

// The sixteen hexadecimal digit keys of the main keyboard, in the order they are tested.
constexpr std::uint8_t digit_keys[16] = {key_0, key_1, key_2, key_3, key_4, key_5, key_6, key_7,
                                         key_8, key_9, key_a, key_b, key_c, key_d, key_e, key_f};

int copy_index(int first) { return (c_y - 2) * 6 + (c_x - first) / 3; }

void place_cursor() { plat::show_cursor(c_x + c_r, c_y + 12); }

void show_bar()
{
    move_phantom(c_x, c_y, bar_hexcursor);
    show_window(win_hexedit);
}

// The last byte column that the cursor may take on row `row`: bytes at or past the end of the
// image are shown blank and the cursor stays off them. -1 when the row has none.
int last_column(int first, int row)
{
    const int in_row = std::clamp(copy_valid - (row - 2) * 6, 0, 6);
    return in_row == 0 ? -1 : first + 3 * (in_row - 1);
}

void write_nibble(int first, std::uint8_t msk)
{
    const int k = copy_index(first);
    if (k < 0 || k >= copy_valid) return;
    changed = 1;
    const std::uint8_t v = msk & 0x0F;
    if (c_r == 0)
        f_r[k] = static_cast<std::uint8_t>(v << 4 | (f_r[k] & 0x0F));
    else
        f_r[k] = static_cast<std::uint8_t>(v | (f_r[k] & 0xF0));
    w_putcell(c_x + c_r, c_y, "0123456789ABCDEF"[v], bar_attr, win_hexedit);
    show_window(win_hexedit);
    // The edit loop's next pass moves the cursor on by one nibble.
    kblib_map[key_right] = 1;
    plat::pause(10);
}

void cursor_keys(int first)
{
    if (kblib_map[key_left]) {
        if (c_r == 0 && c_x > first) {
            c_x = static_cast<signed char>(std::max(c_x - 3, first));
            c_r = 1;
            show_bar();
        } else {
            c_r = 0;
        }
        place_cursor();
        plat::pause(cursor_pause_ms);
        kblib_map[key_left] = 0;
    }
    if (kblib_map[key_right]) {
        const int last = last_column(first, c_y);
        if (c_r == 1 && c_x < last) {
            c_x = static_cast<signed char>(std::min(c_x + 3, last));
            c_r = 0;
            show_bar();
        } else {
            c_r = 1;
        }
        place_cursor();
        plat::pause(cursor_pause_ms);
        kblib_map[key_right] = 0;
    }
    if (kblib_map[key_up]) {
        if (c_y > 2) --c_y;
        show_bar();
        place_cursor();
        plat::pause(cursor_pause_ms);
    }
    if (kblib_map[key_down]) {
        // A row that ends early (the image ends in it) takes the cursor to its last byte.
        const int last = c_y < 9 ? last_column(first, c_y + 1) : -1;
        if (last >= 0) {
            ++c_y;
            c_x = static_cast<signed char>(std::min<int>(c_x, last));
        }
        show_bar();
        place_cursor();
        plat::pause(cursor_pause_ms);
    }
}

void digit_keys_pass(void (*write)(std::uint8_t))
{
    for (int v = 0; v < 16; ++v)
        if (kblib_map[digit_keys[v]]) write(static_cast<std::uint8_t>(v));
}

// Only the bytes of the copy that lie inside the image reach it.
void commit(std::int32_t target)
{
    if (target >= 0) store_bytes(target, f_r, pane_bytes);
    globalchanged = 1;
}

void save_changes_dialog(std::int32_t target)
{
    if (ask_yes_no(win_savechanges, 0x4F)) commit(target);
    close_dialog(win_savechanges);
    // The Enter that answered is the dialog's: still down, it would follow a jump in the listing.
    kblib_map[key_enter] = 0;
}

}  // namespace

void keep_or_drop_edits()
{
    if (changed != 1) return;
    // The dialog's bar borrows the shared cursor; the edit cursor comes back after it.
    const signed char x = c_x, y = c_y;
    save_changes_dialog(dat_base);
    c_x = x;
    c_y = y;
    changed = 0;
}

namespace {

void start_editing(int first, std::int32_t from)
{
    load_copy(from);
    place_cursor();
    create_phantom(first, 2, bar_attr, 2, bar_hexcursor, win_hexedit);
    show_window(win_hexedit);
}

void reload_pane()
{
    load_copy(dat_base);
    asmpage();
    show_bar();
    plat::pause(move_pause_ms);
}

}  // namespace

void load_copy(std::int32_t from)
{
    copy_valid = from < 0 ? 0 : std::clamp(flen - from, 0, pane_bytes);
    std::fill(std::begin(f_r), std::end(f_r), 0);
    if (copy_valid > 0) std::copy(fbuffer.begin() + from, fbuffer.begin() + from + copy_valid, f_r);
}

void write_key(std::uint8_t msk) { write_nibble(code_first, msk); }

void write_key2(std::uint8_t msk) { write_nibble(data_first, msk); }

void code_edit()
{
    changed = 0;
    c_x = code_first;
    c_y = 2;
    kblib_map[key_e] = 0;
    plat::pause(20);
    start_editing(code_first, asmbase);
    while (!kblib_map[key_esc]) {
        plat::poll();
        if (kblib_map[key_esc]) break;
        cursor_keys(code_first);
        digit_keys_pass(write_key);
    }
    kblib_map[key_esc] = 0;
    destroy_phantom(bar_hexcursor);
    if (changed == 1) save_changes_dialog(asmbase);
    resync();
    plat::hide_cursor();
    kblib_map[key_esc] = 0;
}

void data_edit()
{
    cwindow = 1;
    asmpage();
    changed = 0;
    c_x = data_first;
    c_y = 2;
    kblib_map[key_d] = 0;
    plat::pause(20);
    start_editing(data_first, dat_base);
    while (!kblib_map[key_esc]) {
        plat::poll();
        if (kblib_map[key_esc]) break;
        if (kblib_map[key_ctrl]) {
            if (kblib_map[key_s]) {
                commit(dat_base);
                changed = 0;
                asmpage();
                show_bar();
            }
            if (kblib_map[key_g]) goto_data_offset();
        }
        if (kblib_map[key_home]) {
            keep_or_drop_edits();
            dat_base = headr;
            reload_pane();
        }
        if (kblib_map[key_end]) {
            keep_or_drop_edits();
            dat_base = flen - pane_bytes;
            reload_pane();
        }
        if (kblib_map[key_pgdn]) {
            keep_or_drop_edits();
            dat_base = std::min(dat_base + pane_bytes, flen - pane_bytes);
            reload_pane();
        }
        if (kblib_map[key_pgup]) {
            keep_or_drop_edits();
            dat_base = std::max(dat_base - pane_bytes, headr);
            reload_pane();
        }
        cursor_keys(data_first);
        digit_keys_pass(write_key2);
    }
    destroy_phantom(bar_hexcursor);
    if (changed == 1) save_changes_dialog(dat_base);
    asmpage();
    plat::hide_cursor();
    kblib_map[key_esc] = 0;
    cwindow = 0;
    resync();
}
