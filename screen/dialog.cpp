/*
 * Runs the small dialogs by polling the key map until an answer or a fresh key arrives.
 * ask_question builds its window image, has ask_yes_no open it and move the bar, then closes it;
 * show_message builds, opens, waits and removes its window by itself. While a choice runs, the
 * shared c_x and c_y hold the bar's position, and the row alone decides the answer.
 */
#include "screen/dialog.h"

#include <algorithm>

#include "platform/platform.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/shared.h"
#include "screen/window.h"

namespace {
constexpr int dialog_pause_ms = 140;   // a held arrow moves the bar about seven times a second
}  // namespace

bool ask_yes_no(int win, int bar_attr, int yes_row)
{
    create_window(dialog_x, dialog_y, win);
    c_x = 2;
    c_y = static_cast<signed char>(yes_row + 1);   // NO
    create_phantom(c_x, c_y, bar_attr, 18, bar_dialog, win);
    // The bar changes only the window's image, so show_window has to follow here and after each
    // move.
    show_window(win);
    for (;;) {
        plat::poll();
        if (kblib_map[key_down]) {
            // The bar stops at the ends instead of wrapping: with yes_row 3, Down on row 4 gives
            // min(5, 4) and stays on NO.
            c_y = static_cast<signed char>(std::min(c_y + 1, yes_row + 1));
            move_phantom(c_x, c_y, bar_dialog);
            show_window(win);
            plat::pause(dialog_pause_ms);
        }
        if (kblib_map[key_up]) {
            c_y = static_cast<signed char>(std::max(c_y - 1, yes_row));
            move_phantom(c_x, c_y, bar_dialog);
            show_window(win);
            plat::pause(dialog_pause_ms);
        }
        if (kblib_map[key_enter]) return c_y == yes_row;
    }
}

void close_dialog(int win)
{
    destroy_phantom(bar_dialog);
    destroy_window(win);
}

void build_text_window(int win, const char* top, const std::vector<std::string>& rows, int extra)
{
    // The 2 is for the frame lines: two rows with extra 2 make 6 lines, YES on row 3 and NO on row
    // 4.
    double_frame(win, static_cast<int>(rows.size()) + extra + 2, top, 0x1F);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string& t = rows[r];
        // A text of 20 characters keeps its first 17 and a '~', which fills the 18 cells.
        const std::string cut = t.size() > 18 ? t.substr(0, 17) + "~" : t;
        w_writeln(2, static_cast<int>(r) + 1, 0x1F, win, cut.c_str());
    }
}

bool ask_question(const char* top, const std::vector<std::string>& rows)
{
    // An Enter still down from the dialog before is no answer to this one.
    kblib_map[key_enter] = 0;
    const int yes_row = static_cast<int>(rows.size()) + 1;
    build_text_window(win_question, top, rows, 2);
    w_writeln(8, yes_row, 0x1F, win_question, "YES");
    w_writeln(8, yes_row + 1, 0x1F, win_question, "NO");
    const bool yes = ask_yes_no(win_question, 0x4F, yes_row);
    close_dialog(win_question);
    // ask_yes_no leaves Enter set, and the caller's next poll would otherwise see the same press.
    kblib_map[key_enter] = 0;
    return yes;
}

void wait_for_a_key()
{
    bool down[128];
    // Keys already held at the start do not count until they have been released and pressed again.
    for (int k = 0; k < 128; ++k) down[k] = kblib_map[k] != 0;
    for (;;) {
        plat::poll();
        for (int k = 0; k < 128; ++k) {
            const bool now = kblib_map[k] != 0;
            if (now && !down[k]) {
                kblib_map[k] = 0;
                return;
            }
            down[k] = now;
        }
    }
}

void show_message(const char* top, const std::vector<std::string>& rows)
{
    build_text_window(win_message, top, rows, 0);
    create_window(dialog_x, dialog_y, win_message);
    wait_for_a_key();
    destroy_window(win_message);
}
