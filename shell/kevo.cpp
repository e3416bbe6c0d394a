#include "shell/kevo.h"

#include <cstdint>

#include "core/image.h"
#include "help/help.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/dialog.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/window.h"
#include "workspace/workspace.h"

namespace {

std::uint8_t curx, cury;   // the main-menu bar: column 3, rows 2 (FILE MENU) to 5 (QUIT)

constexpr int menu_pause_ms = 200;

// Edits that the file does not hold yet are not dropped without a question: the dialog opens
// with NO, which goes back to the menu.
bool may_quit()
{
    if (!image_loaded || bytes_changed() == 0) return true;
    return ask_question("#Quit=without=saving?#", {});
}

// The window images, then the first directory scan with its progress window.
void init_windows()
{
    build_windows();
    read_dir();
}

}  // namespace

int kevo_main() { return kevo_main_loading({}); }

int kevo_main_loading(const std::string& file)
{
    plat::hide_cursor();
    init_back();
    init_windows();
    kblib_init();

    curx = 3;
    cury = 2;
    create_phantom(3, 2, 0x4F, 14, bar_mainmenu, win_mainmenu);
    create_window(30, 9, win_mainmenu);
    if (!file.empty()) {
        const ffblk e = file_entry(file);
        file_menu(&e);
    }

    for (;;) {
        plat::poll();
        if (kblib_map[key_esc]) {
            if (may_quit()) break;
            kblib_map[key_esc] = 0;
        }
        if (kblib_map[key_down]) {
            if (++cury > 5) cury = 2;
            move_phantom(curx, cury, bar_mainmenu);
            show_window(win_mainmenu);
            plat::pause(menu_pause_ms);
        }
        if (kblib_map[key_up]) {
            if (--cury <= 1) cury = 5;
            move_phantom(curx, cury, bar_mainmenu);
            show_window(win_mainmenu);
            plat::pause(menu_pause_ms);
        }
        if (kblib_map[key_f2]) {
            read_dir();
            kblib_map[key_f2] = 0;
        }
        if (kblib_map[key_enter]) {
            switch (cury) {
            case 5:   // QUIT ends the loop at its next test of Esc
                kblib_map[key_esc] = 1;
                break;
            case 4:
                help_menu();
                break;
            case 3:
                disassemble();
                break;
            case 2:
                // So that the file menu does not take the same press as its own selection.
                kblib_map[key_enter] = 0;
                plat::pause(100);
                file_menu();
                break;
            }
        }
    }

    destroy_window(win_mainmenu);
    plat::current().end_screen();
    plat::current().print("                            Thank you for using KEVO"
                          "                            ",
                          0x1E);
    return 0;
}
