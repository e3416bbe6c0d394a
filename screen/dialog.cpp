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

bool ask_yes_no(int win, int bar_attr)
{
    create_window(dialog_x, dialog_y, win);
    c_x = 2;
    c_y = 2;   // NO
    create_phantom(c_x, c_y, bar_attr, 18, bar_dialog, win);
    show_window(win);
    for (;;) {
        plat::poll();
        if (kblib_map[key_down]) {
            c_y = static_cast<signed char>(std::min(c_y + 1, 2));
            move_phantom(c_x, c_y, bar_dialog);
            show_window(win);
            plat::pause(dialog_pause_ms);
        }
        if (kblib_map[key_up]) {
            c_y = static_cast<signed char>(std::max(c_y - 1, 1));
            move_phantom(c_x, c_y, bar_dialog);
            show_window(win);
            plat::pause(dialog_pause_ms);
        }
        if (kblib_map[key_enter]) return c_y == 1;
    }
}

void close_dialog(int win)
{
    destroy_phantom(bar_dialog);
    destroy_window(win);
}

void show_message(const char* top, const std::vector<std::string>& lines)
{
    const int rows = static_cast<int>(std::min<std::size_t>(lines.size(), 4));
    double_frame(win_message, rows + 2, top, 0x1F);
    for (int k = 0; k < rows; ++k) {
        const std::string& t = lines[static_cast<std::size_t>(k)];
        const std::string cut = t.size() > 18 ? t.substr(0, 17) + "~" : t;
        w_writeln(2, 1 + k, 0x1F, win_message, cut.c_str());
    }
    create_window(dialog_x, dialog_y, win_message);
    kblib_kill();
    if (plat::read_char() == 0) plat::read_char();   // a key without a character: its scan code
    kblib_init();
    destroy_window(win_message);
}
