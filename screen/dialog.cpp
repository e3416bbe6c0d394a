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
    show_window(win);
    for (;;) {
        plat::poll();
        if (kblib_map[key_down]) {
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
