/*
 * Paints the backdrop and builds the images of the fixed windows. An image is made in layers: the
 * size is stored, the cells are filled, the frame is drawn over them and the captions come last,
 * so a later step overwrites an earlier one and the order matters. build_windows goes through
 * windows 0 to 14 this way, while double_frame also serves the dialogs and prompts that are built
 * when needed.
 */
#include "screen/layouts.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "screen/shared.h"
#include "screen/window.h"


// Character codes start at 0xBF, and the remainder adds up to 5, which ends the range at 0xC4; in
// code page 437 these six are all single-line pieces. The loops leave c_x at 80 and c_y at 25, off
// the screen, so a screen that borrows the cursor must set it first.
void init_back()
{
    // The shared cursor serves as the loop counters.
    // Bit 7 of an attribute is a bright background throughout; the terminal back ends draw it
    // so, there is nothing to switch.
    for (c_x = 0; c_x < 80; ++c_x)
        for (c_y = 0; c_y < 25; ++c_y)
            fast_char(c_x, c_y, 0xBF + static_cast<int>(plat::random_next() % 6), 0x87);
}

namespace {

// Code page 437 frame pieces.
constexpr std::uint8_t s_tl = 0xDA, s_tr = 0xBF, s_bl = 0xC0, s_br = 0xD9, s_h = 0xC4, s_v = 0xB3;
constexpr std::uint8_t d_tl = 0xC9, d_tr = 0xBB, d_bl = 0xC8, d_br = 0xBC, d_h = 0xCD, d_v = 0xBA;

// Sizes are kept in bytes, so neither may exceed 255.
void size_window(int n, int w, int h)
{
    win_dow[n].xsize = static_cast<std::uint8_t>(w);
    win_dow[n].ysize = static_cast<std::uint8_t>(h);
}

// The loops take their limits from win_dow, so size_window must have run for this window before.
void fill(int n, std::uint8_t attr)
{
    for (int r = 0; r < win_dow[n].ysize; ++r)
        for (int c = 0; c < win_dow[n].xsize; ++c) w_putcell(c, r, ' ', attr, n);
}

// A single frame over columns a to b: top and left edges in `dark`, right and bottom in
// `light`, spaces in `inner` inside and in `margin` outside the frame.
void single_frame(int n, int w, int h, int a, int b, int dark, int light, int inner, int margin)
{
    size_window(n, w, h);
    fill(n, static_cast<std::uint8_t>(margin));
    // Columns a to b are repainted over the margin, frame cells included; the edges and corners
    // then replace the outer ones.
    for (int r = 0; r < h; ++r)
        for (int c = a; c <= b; ++c) w_putcell(c, r, ' ', inner, n);
    // Corners are left out here: with a = 1 and b = 18 the lines run from column 2 to 17.
    for (int c = a + 1; c < b; ++c) {
        w_putcell(c, 0, s_h, dark, n);
        w_putcell(c, h - 1, s_h, light, n);
    }
    for (int r = 1; r < h - 1; ++r) {
        w_putcell(a, r, s_v, dark, n);
        w_putcell(b, r, s_v, light, n);
    }
    // The two left corners belong to the dark edges and the two right ones to the light edges.
    w_putcell(a, 0, s_tl, dark, n);
    w_putcell(b, 0, s_tr, light, n);
    w_putcell(a, h - 1, s_bl, dark, n);
    w_putcell(b, h - 1, s_br, light, n);
}

void key_strip(int n)
{
    size_window(n, 80, 1);
    fill(n, 0xF4);
}

}  // namespace

// All 22 characters of `top` are read without a check for its end, so a shorter string must not be
// passed.
void double_frame(int n, int h, const char* top, int inner)
{
    const int w = 22;
    size_window(n, w, h);
    fill(n, static_cast<std::uint8_t>(inner));
    for (int c = 0; c < w; ++c) {
        const char t = top[c];
        // Each '=' turns into a line piece, even between words: "Save=Changes?" shows the two
        // words joined by a piece of the frame. The characters at both ends are ignored in favour
        // of the corners.
        const int ch = c == 0 ? d_tl : c == w - 1 ? d_tr : t == '=' ? d_h : t;
        w_putcell(c, 0, ch, 0x1E, n);
        w_putcell(c, h - 1, d_h, 0x1E, n);
    }
    for (int r = 1; r < h - 1; ++r) {
        w_putcell(0, r, d_v, 0x1E, n);
        w_putcell(w - 1, r, d_v, 0x1E, n);
    }
    // The bottom corners have to come after the column loop, which put plain line pieces into
    // these two cells.
    w_putcell(0, h - 1, d_bl, 0x1E, n);
    w_putcell(w - 1, h - 1, d_br, 0x1E, n);
}

void single_frame(int n, int w, int h, int dark, int light, int inner)
{
    // Passing 0 and w - 1 puts the frame on the outermost columns, so no margin is left and
    // `inner` can stand in for it.
    single_frame(n, w, h, 0, w - 1, dark, light, inner, inner);
}

void build_windows()
{
    // In an attribute the high digit is the background and the low one the foreground: 0x40 is
    // black on red, 0x4C light red on red and 0x4F white on red.
    single_frame(win_listing, 80, 12, 0, 79, 0x40, 0x4C, 0x4F, 0x4F);
    // Captions go in after the frame, because building the frame fills the whole image and would
    // wipe them out.
    w_writeln(2, 0, 0x4E, win_listing, "65C816");
    w_writeln(32, 0, 0x4E, win_listing, "Disassembly");

    single_frame(win_hexedit, 80, 12, 0, 79, 0x10, 0x19, 0x1F, 0x1F);
    w_writeln(2, 0, 0x1E, win_hexedit, "ROM");
    w_writeln(32, 0, 0x1E, win_hexedit, "Hex Editor");

    // The frame stands on columns 1 to 18 of 20, which leaves a blank column at either side.
    single_frame(win_mainmenu, 20, 8, 1, 18, 0x10, 0x19, 0x17, 0x10);
    w_writeln(5, 0, 0x1E, win_mainmenu, "MAIN MENU");
    w_writeln(5, 2, 0x17, win_mainmenu, "FILE MENU");
    w_writeln(5, 3, 0x17, win_mainmenu, "DISASSEMBLE");
    w_writeln(5, 4, 0x17, win_mainmenu, "HELP MENU");
    w_writeln(5, 5, 0x17, win_mainmenu, "QUIT");

    // 24 rows: below the header fields, rows 14 to 22 hold the header details, the labels and
    // the whole file name.
    single_frame(win_rominfo, 40, 24, 0, 39, 0x40, 0x4C, 0x4F, 0x4F);
    w_writeln(2, 0, 0x4E, win_rominfo, "ROM");
    w_writeln(16, 0, 0x4E, win_rominfo, "Information");
    // These captions are padded to 13 characters, so from column 4 they all end at column 16 and
    // the values can line up from column 17.
    w_writeln(4, 2, 0x4F, win_rominfo, "ROM NAME   : ");
    w_writeln(4, 3, 0x4F, win_rominfo, "ROM TYPE   : ");
    w_writeln(4, 4, 0x4F, win_rominfo, "SENDMODE   : ");
    w_writeln(4, 5, 0x4F, win_rominfo, "SRAM SIZE  : ");
    w_writeln(4, 6, 0x4F, win_rominfo, "ROM SIZE   : ");
    w_writeln(4, 7, 0x4F, win_rominfo, "VERSION    : ");
    w_writeln(4, 9, 0x4F, win_rominfo, "FILE       : ");

    single_frame(win_filemenu, 40, 22, 0, 39, 0x10, 0x19, 0x1F, 0x1F);
    w_writeln(16, 0, 0x1E, win_filemenu, "FILE");
    w_writeln(21, 0, 0x1E, win_filemenu, "MENU");

    single_frame(win_readdir, 24, 5, 1, 22, 0x38, 0x3B, 0x3F, 0x3F);
    w_writeln(3, 0, 0x3F, win_readdir, "Reading");
    w_writeln(11, 0, 0x3F, win_readdir, "Directory");
    w_writeln(3, 2, 0x0F, win_readdir, "                  ");

    key_strip(win_keys1);
    // In the key strips the key stands in red (0xF4) and its action in black (0xF0).
    w_writeln(1, 0, 0xF4, win_keys1, " Alt_D");
    w_writeln(8, 0, 0xF0, win_keys1, "Data Edit");
    w_writeln(20, 0, 0xF4, win_keys1, "A,X ");
    w_writeln(24, 0, 0xF0, win_keys1, "Acc/Index ");
    w_writeln(37, 0, 0xF4, win_keys1, "Ctrl_E");
    w_writeln(44, 0, 0xF0, win_keys1, "Edit");
    w_writeln(52, 0, 0xF4, win_keys1, "Ctrl_G");
    w_writeln(59, 0, 0xF0, win_keys1, "GotoPos");
    w_writeln(67, 0, 0xF4, win_keys1, " M");
    w_writeln(69, 0, 0xF0, win_keys1, " More");

    double_frame(win_position, 5, "#===Enter=Position===#", 0x1E);
    // The input field: with the window at (29, 10), column 2 of row 2 is screen column 31 of row
    // 12, and 18 blanks reach column 48.
    w_writeln(2, 2, 0x0F, win_position, "                  ");

    double_frame(win_savechanges, 4, "#===Save=Changes?====#", 0x1F);
    // YES must be on row 1 and NO on row 2, because ask_yes_no with its default yes_row places the
    // bar and reads the answer by these rows.
    w_writeln(8, 1, 0x1F, win_savechanges, "YES");
    w_writeln(8, 2, 0x1F, win_savechanges, "NO");

    key_strip(win_keys2);
    w_writeln(1, 0, 0xF4, win_keys2, "Ctrl_S");
    w_writeln(8, 0, 0xF0, win_keys2, "Search Data");
    w_writeln(21, 0, 0xF4, win_keys2, "Ctrl_O");
    w_writeln(28, 0, 0xF0, win_keys2, "Goto PC");
    w_writeln(37, 0, 0xF4, win_keys2, "ESC");
    w_writeln(41, 0, 0xF0, win_keys2, "Stop");
    w_writeln(47, 0, 0xF4, win_keys2, "Ctrl_W");
    w_writeln(54, 0, 0xF0, win_keys2, "FileWrite");
    w_writeln(67, 0, 0xF4, win_keys2, "M");
    w_writeln(69, 0, 0xF0, win_keys2, "More");

    double_frame(win_savefile, 4, "#=====Save=File?=====#", 0x1F);
    w_writeln(8, 1, 0x1F, win_savefile, "YES");
    w_writeln(8, 2, 0x1F, win_savefile, "NO");

    double_frame(win_filename, 5, "#===Enter=Filename===#", 0x1E);
    w_writeln(2, 2, 0x0F, win_filename, "                  ");

    // Size and answer rows match the double-framed dialogs, so the 18-cell bar from column 2 ends
    // at column 19, inside the frame.
    single_frame(win_delete, 22, 4, 0, 21, 0x20, 0x2A, 0x2F, 0x2F);
    w_writeln(5, 0, 0x2E, win_delete, "Delete");
    w_writeln(12, 0, 0x2E, win_delete, "File?");
    w_writeln(8, 1, 0x2F, win_delete, "YES");
    w_writeln(8, 2, 0x2F, win_delete, "NO");

    single_frame(win_helpmenu, 42, 15, 1, 40, 0x50, 0x5D, 0x5F, 0x5F);
    w_writeln(3, 0, 0x5E, win_helpmenu, "KEVO");
    w_writeln(17, 0, 0x5E, win_helpmenu, "HelpMenu");
    // The five topics are padded to 25 cells each, so a bar of one length covers any of them and
    // the texts stay centred.
    w_writeln(8, 4, 0x5F, win_helpmenu, "<How to use this program>");
    w_writeln(8, 5, 0x5F, win_helpmenu, "     <List of keys>      ");
    w_writeln(8, 6, 0x5F, win_helpmenu, " <Thanks and greetings>  ");
    w_writeln(8, 7, 0x5F, win_helpmenu, "  <About this program>   ");
    w_writeln(8, 8, 0x5F, win_helpmenu, "   <Opcode reference>    ");

    single_frame(win_helppage, 80, 25, 0, 79, 0x10, 0x19, 0x1F, 0x1F);
    w_writeln(32, 0, 0x1E, win_helppage, "KEVO");
    w_writeln(37, 0, 0x1E, win_helppage, "HELP");
}
