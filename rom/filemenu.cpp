// The file menu: the file list beside the information panel, loading and deleting.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/image.h"
#include "core/layout.h"
#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/dialog.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/shared.h"
#include "screen/window.h"

namespace {

std::uint8_t phx, phy;   // column and row of bar 1 in window 4: column 2, rows 3 to 19

constexpr int first_row = 3, last_row = 19, page = 17;
constexpr int move_pause_ms = 110, page_pause_ms = 100;
constexpr int slide_pause_ms = 11, wipe_pause_ms = 13;
constexpr int panel_x = 40;

// The entry under the bar, or nullptr for a row past the table's end.
ffblk* entry_under_bar()
{
    const long e = static_cast<long>(teller) + phy - first_row;
    return e >= 0 && e < fres_size ? &fres[e] : nullptr;
}

void redraw()
{
    measure_entries(teller, page);
    display_files(teller, phx, phy);
}

constexpr int message_row = 20;      // the blank row under the list
constexpr int message_attr = 0x1E;   // yellow on blue, like the frame's title
constexpr int frame_row = 21;

// Row 20: why the last load failed, until the list is drawn again or the next load.
void say_under_list(const std::string& text)
{
    static const char blank[] = "                                      ";   // 38 spaces
    w_writeln(1, message_row, 0x1F, win_filemenu, blank);
    write_cut(1, message_row, message_attr, win_filemenu, text.c_str(), 38);
    show_window(win_filemenu);
}

// The bottom line of the frame: how many files the table had no room for, if any.
void frame_note()
{
    constexpr std::uint8_t line = 0xC4;
    for (int c = 1; c <= 38; ++c) w_putcell(c, frame_row, line, 0x19, win_filemenu);
    const std::int64_t n = dir_left_out();
    if (n == 0) return;
    const std::string text = " " + std::to_string(n) + (n == 1 ? " file" : " files") + " left out ";
    write_cut(20 - static_cast<int>(text.size()) / 2, frame_row, message_attr, win_filemenu, text.c_str(), 38);
}

void show_bar()
{
    move_phantom(phx, phy, bar_filelist);
    show_window(win_filemenu);
    show_whole_name(static_cast<long>(teller) + phy - first_row);
}

void delete_dialog()
{
    if (ask_yes_no(win_delete, 0x1F)) {
        ffblk* e = entry_under_bar();
        if (e && e->ff_name[0] != '\0' && plat::delete_file(e->ff_name)) {
            e->ff_name[0] = '\0';
            e->ff_fsize = 0;
        }
    }
    close_dialog(win_delete);
    kblib_map[key_enter] = 0;
    redraw();
}

// The index of the entry named `name`, or -1.
std::int32_t find_entry(const char* name)
{
    for (std::int32_t k = 0; k < dir_count(); ++k)
        if (std::strcmp(fres[k].ff_name, name) == 0) return k;
    return -1;
}

// The bar on entry `k`, on the page that PgDn from the top shows.
void put_bar_on(std::int32_t k)
{
    teller = k / page * page;
    phy = static_cast<std::uint8_t>(first_row + k % page);
    redraw();
}

// The bar on the entry named like `e`, on the page that PgDn from the top shows, then `e`
// loaded as Enter would load it.
void preload_entry(const ffblk& e)
{
    const ffblk* entry = &e;
    const std::int32_t k = find_entry(e.ff_name);
    if (k >= 0) {
        put_bar_on(k);
        entry = &fres[k];
    }
    std::string why;
    const bool loaded = load_rom(*entry, why);
    say_under_list(why);
    if (loaded) show_rom_info();
}

// The index of the first entry that is a file, or 0 when there is none.
std::int32_t first_file()
{
    for (std::int32_t i = 0; i < dir_count(); ++i)
        if (fres[i].ff_attrib != attrib_directory) return i;
    return 0;
}

// Enter on a folder: the list shows what is in it, read as F2 reads the directory.
// Going up, the bar stands on the folder just left.
void enter_folder(const std::string& name)
{
    std::string left;
    if (name == "..") {
        const std::string here = plat::current_dir();
        const auto slash = here.find_last_of('/');
        if (slash != std::string::npos) left = here.substr(slash + 1);
    }
    std::string why;
    if (!plat::change_dir(name, why)) {
        say_under_list("Can't open: " + why);
        return;
    }
    read_dir();
    frame_note();
    const std::int32_t k = left.empty() ? -1 : find_entry(left.c_str());
    if (k >= 0) {
        put_bar_on(k);
    } else {
        teller = 0;
        phy = first_row;
        redraw();
    }
    show_bar();
}

}  // namespace

void file_menu(const ffblk* preload)
{
    static const char blank[] = "                                      ";   // 38 spaces
    for (int r = 1; r <= 20; ++r) w_writeln(1, r, 0x1F, win_filemenu, blank);
    frame_note();
    write_cut(17, 2, 0x4E, win_rominfo, title, 21);
    show_file_names(0x4E);

    get_window(panel_x, 0, win_rominfo);
    get_window(0, 0, win_filemenu);
    slide_windows({win_rominfo, win_filemenu}, -24, slide_pause_ms);

    create_phantom(4, first_row, 0x4F, 26, bar_filelist, win_filemenu);
    // The list opens on its first file, with the folders before it scrolled above: Up, PgUp
    // and Home bring them into view.
    teller = first_file();
    phx = 2;
    phy = first_row;
    redraw();
    if (preload) preload_entry(*preload);

    for (;;) {
        plat::poll();
        if (kblib_map[key_esc]) break;
        if (kblib_map[key_down]) {
            if (++phy > last_row) {
                phy = last_row;
                teller = std::min(teller + 1, endnr);
                redraw();
            }
            show_bar();
            plat::pause(move_pause_ms);
        }
        if (kblib_map[key_up]) {
            if (--phy == first_row - 1) {
                phy = first_row;
                teller = std::max(teller - 1, 0);
                redraw();
            }
            show_bar();
            plat::pause(move_pause_ms);
        }
        if (kblib_map[key_pgdn]) {
            teller = std::min(teller + page, endnr);
            phy = first_row;
            redraw();
            plat::pause(page_pause_ms);
        }
        if (kblib_map[key_pgup]) {
            teller = std::max(teller - page, 0);
            phy = first_row;
            redraw();
            plat::pause(page_pause_ms);
        }
        if (kblib_map[key_home]) {
            teller = 0;
            phy = first_row;
            redraw();
        }
        if (kblib_map[key_end]) {
            phy = first_row;
            teller = endnr;
            plat::pause(page_pause_ms);
            redraw();
        }
        if (kblib_map[key_del]) {
            const ffblk* e = entry_under_bar();
            if (e && e->ff_attrib == attrib_directory) kblib_map[key_del] = 0;   // folders stay
            else delete_dialog();
        }
        if (kblib_map[key_f3]) {
            // Read the image with the next layout of the second opinion's round.
            if (image_loaded) {
                next_layout();
                show_rom_info();
            }
            kblib_map[key_f3] = 0;
        }
        if (kblib_map[key_enter]) {
            const ffblk* e = entry_under_bar();
            if (e && e->ff_name[0] != '\0' && e->ff_attrib == attrib_directory) {
                enter_folder(e->ff_name);
                kblib_map[key_enter] = 0;
            } else if (e && e->ff_name[0] != '\0') {
                std::string why;
                const bool loaded = load_rom(*e, why);
                say_under_list(why);
                if (loaded) {
                    show_rom_info();
                } else {
                    // The image in memory stays; the menu goes on. Enter counts once, as after a load.
                    plat::pause(100);
                    kblib_map[key_enter] = 0;
                }
            }
        }
    }

    wipe_window(win_filemenu, wipe_pause_ms);
    wipe_window(win_rominfo, wipe_pause_ms);
    kblib_map[key_esc] = 0;
}
