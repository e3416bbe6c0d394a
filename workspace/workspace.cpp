#include "workspace/workspace.h"

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "platform/platform.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/window.h"

std::int32_t h_win = 1;
std::uint8_t globalchanged = 0;
std::uint16_t wrd = 0;

namespace {

constexpr int step_pause_ms = 60;       // listing moves: a held arrow repeats at this rate
constexpr int command_pause_ms = 200;   // every other command
constexpr int slide_pause_ms = 7;
constexpr int wipe_pause_ms = 9;

std::uint16_t read_vector(int at)
{
    // A 32768-byte image has its header position past its end: the vector reads as 0 there.
    const std::int64_t lo = static_cast<std::int64_t>(base) + at;
    if (!in_image(lo, 2)) return 0;
    return static_cast<std::uint16_t>(fbuffer[lo] | fbuffer[lo + 1] << 8);
}

// ==== Opening and closing ====

void slide_in()
{
    get_window(0, 24, win_keys1);
    get_window(0, 0, win_listing);
    get_window(0, 12, win_hexedit);
    slide_windows({win_listing, win_hexedit}, 24, slide_pause_ms);
    show_window(win_keys1);
}

// Why an image cannot be worked on: one or two lines for window 0 (line2 null for one).
struct refusal {
    const char* line1;
    const char* line2;
};

bool refused(refusal& why)
{
    if (!image_loaded) {
        why = {"Open A FILE first !!!!", nullptr};
        return true;
    }
    // "MZ" opens every DOS and Windows executable.
    if (flen >= 2 && fbuffer[0] == 0x4D && fbuffer[1] == 0x5A) {
        why = {"This is an PC executable !! ",
               "Where gonna work with a 65c816 not an intel x86!"};
        return true;
    }
    if (flen <= 32767) {
        why = {"If this is a ROM I'm Santa Claus, open A rom!!",
               "Roms are always bigger than 32767 Bytes!  "};
        return true;
    }
    return false;
}

// Blanks `text`'s cells again in window 0's image, in the window's interior colour.
void blank_line(int row, const char* text)
{
    for (int k = 0; text[k] != 0; ++k) w_putcell(4 + k, row, ' ', 0x4F, win_listing);
}

// Windows 0 and 1 as they were built: an earlier listing, its bar, its hex panes and its
// status panel would stand around a refusal as if they belonged to the image refused.
void clear_panes()
{
    destroy_phantom(bar_listing);
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 78; ++c) {
            w_putcell(c, r, ' ', 0x4F, win_listing);
            w_putcell(c, r, ' ', 0x1F, win_hexedit);
        }
}

void refuse(const refusal& why)
{
    w_writeln(4, 4, 0x2F, win_listing, why.line1);
    if (why.line2) w_writeln(4, 5, 0x2F, win_listing, why.line2);
    static const char press_esc[] = "Please press ESC";
    w_writeln(4, 8, 0x3F, win_listing, press_esc);
    show_window(win_listing);
    // The screen keeps the message: the image is not drawn again before the window goes.
    blank_line(4, why.line1);
    if (why.line2) blank_line(5, why.line2);
    blank_line(8, press_esc);
    for (;;) {
        plat::poll();
        if (kblib_map[key_esc]) break;
    }
    destroy_window(win_hexedit);
    destroy_window(win_listing);
    destroy_window(win_keys1);
    kblib_map[key_esc] = 0;
}

void swap_strips()
{
    if (h_win == 1) {
        get_window(0, 24, win_keys2);
        show_window(win_keys2);
        h_win = 0;
    } else {
        destroy_window(win_keys2);
        h_win = 1;
    }
}

void rebuild()
{
    buildtable();
    asmpage();
}

// ==== The command loop ====

void command_loop()
{
    while (true) {
        plat::poll();
        if (kblib_map[key_esc]) return;

        if (kblib_map[key_down]) {
            if (n_dis <= opsize_filled - 1 && asmbase < flen) {
                listing_down();
                asmpage();
                plat::pause(step_pause_ms);
            }
            kblib_map[key_down] = 0;
        }
        if (kblib_map[key_up]) {
            if (n_dis > 0) {
                listing_up();
                asmpage();
                plat::pause(step_pause_ms);
            } else if (rows_above(1)) {
                plat::pause(step_pause_ms);
            }
            kblib_map[key_up] = 0;
        }
        if (kblib_map[key_pgup]) {
            if (n_dis == 0) {
                if (rows_above(8)) plat::pause(step_pause_ms);
            } else if (n_dis > 7) {
                for (int k = 0; k < 8; ++k) {
                    --n_dis;
                    asmbase -= opsize[n_dis];
                }
                if (asmbase < headr) asmbase = headr;
                asmpage();
                plat::pause(step_pause_ms);
            }
            kblib_map[key_pgup] = 0;
        }
        if (kblib_map[key_pgdn]) {
            if (n_dis <= opsize_filled - 11) {
                for (int k = 0; k < 8; ++k) listing_down();
                asmpage();
                plat::pause(step_pause_ms);
            }
            kblib_map[key_pgdn] = 0;
        }
        if (kblib_map[key_x]) {
            p_x = 1 - p_x;
            resync();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_a]) {
            p_m = 1 - p_m;
            resync();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_equals]) {
            // A vector may have put the code base past flen - 24; + never moves it back.
            if (oldbase < flen - 24) ++oldbase;
            rebuild();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_minus]) {
            if (--oldbase < headr) oldbase = headr;
            rebuild();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_home]) {
            oldbase = zerobase;
            rebuild();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_n]) {
            wrd = read_vector(hdr_nmi);
            asmbase = vector_target(wrd);
            oldbase = asmbase;
            rebuild();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_ins]) {
            dat_base = asmbase;
            asmpage();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_w] && !kblib_map[key_ctrl]) {
            p_follow = 1 - p_follow;
            resync();
            plat::pause(command_pause_ms);
        }
        if (kblib_map[key_enter]) {
            if (follow_jump()) plat::pause(command_pause_ms);
            kblib_map[key_enter] = 0;
        }
        if (kblib_map[key_backspace]) {
            if (go_back()) plat::pause(command_pause_ms);
            kblib_map[key_backspace] = 0;
        }
        if (kblib_map[key_l] && !kblib_map[key_ctrl]) label_list_window();
        if (kblib_map[key_f3]) repeat_search();
        if (kblib_map[key_c] && !kblib_map[key_ctrl]) fix_checksum();
        if (kblib_map[key_p] && !kblib_map[key_ctrl]) write_patches();
        if (kblib_map[key_f5]) export_listing();
        if (kblib_map[key_m]) {
            swap_strips();
            plat::pause(command_pause_ms);
            kblib_map[key_m] = 0;
        }
        if (kblib_map[key_alt] && kblib_map[key_d]) data_edit();
        if (kblib_map[key_ctrl]) {
            if (kblib_map[key_g]) goto_offset();
            if (kblib_map[key_e]) code_edit();
            if (kblib_map[key_o]) goto_pc();
            if (kblib_map[key_l]) name_top_row();
            if (kblib_map[key_s]) search_data();
            if (kblib_map[key_w]) {
                write_file_now();
                kblib_map[key_w] = kblib_map[key_ctrl] = 0;
                asmpage();
            }
            if (kblib_map[key_z]) undo_commit();
            if (kblib_map[key_y]) redo_commit();
        }
    }
}

}  // namespace

// ==== Steps of the listing ====

void listing_down()
{
    asmbase += opsize[n_dis];
    ++n_dis;
    // The last rows of the page would run past the image; the table has no entries there.
    if (asmbase > flen - 30) {
        --n_dis;
        asmbase -= opsize[n_dis];
    }
}

void listing_up()
{
    --n_dis;
    asmbase -= opsize[n_dis];
    if (asmbase < headr) asmbase = headr;
}

// ==== The workspace ====

void disassemble()
{
    forget_dropped_edits();
    refusal why{};
    const bool refusing = refused(why);
    if (refusing) clear_panes();
    slide_in();

    if (refusing) {
        refuse(why);
        return;
    }

    create_phantom(1, 2, 0x1F, 40, bar_listing, win_listing);
    forget_places();
    wrd = read_vector(hdr_reset);
    dat_base = headr;
    asmbase = vector_target(wrd);
    oldbase = zerobase = asmbase;
    asmoff = 0;
    rebuild();

    command_loop();

    if (globalchanged == 1) save_file_dialog();
    wipe_window(win_listing, wipe_pause_ms);
    wipe_window(win_hexedit, wipe_pause_ms);
    h_win = 1;
    // Window 6's saved background is row 24 as it was before the workspace, also when window 9
    // stands over it.
    destroy_window(win_keys1);
    kblib_map[key_esc] = 0;
}
