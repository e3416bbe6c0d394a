/*
 * Shows the help menu and its topics: four text pages held as constant arrays, and an opcode table
 * built from op_code and op_addr. help_menu moves a bar over the items and calls display_help on
 * Enter; display_help turns held keys into scroll positions, and display_topic blanks the page,
 * draws the topic and shows it. They share two globals: c_y, the menu row that also selects the
 * topic, and ce_y, the first line shown, so c_y must be set before a topic is opened. Text widths
 * and columns are checked at compile time, which lets the drawing code go without checks of its
 * own.
 */
#include "help/help.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/opcodes.h"
#include "platform/platform.h"
#include "screen/bars.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/shared.h"
#include "screen/window.h"

// ==== The pages ====

namespace {

// The high four bits are the background and the low four the text colour. These attributes all
// have 1, blue, as background, so a short line drawn over a row that display_topic blanked in
// att_text leaves no seam where it ends.
constexpr std::uint8_t att_heading = 0x1A;   // light green on blue
constexpr std::uint8_t att_text = 0x1F;      // white on blue
// In hlp2 this attribute also marks the rows that key_rows_line_up checks: a line given att_key
// there must keep the key columns or the build stops.
constexpr std::uint8_t att_key = 0x1E;       // yellow on blue: key rows and names
constexpr std::uint8_t att_web = 0x1B;       // light cyan on blue: where to find us
constexpr std::uint8_t att_mail = 0x1D;      // light magenta on blue: where to write to us

}  // namespace

// maxline1 has to change together with this text. Extra lines fail to compile, but with fewer than
// 50 the tail becomes null entries, which page_fits accepts and draw_lines skips, so the topic
// would scroll on into empty rows.
constexpr hlpline hlp1[maxline1] = {
    {"<How to use this program>", att_heading},
    {" ", att_text},
    {" ", att_text},
    {"This program is fairly easy to use, you only need to know a little 65c816", att_text},
    {"assembly in order to make it a usefull tool, and of course a rom to ", att_text},
    {"disassemble.", att_text},
    {"To get started, choose FILE MENU from the main menu, and pick your rom.", att_text},
    {"Most of the time the rom sendmode is detected correctly, however it may", att_text},
    {"fail on some roms, if you find a rom that is not detected correctly,", att_text},
    {"get in touch with me.", att_text},
    {"If you've chosen your rom, close the file menu, and choose DISASSEMBLE", att_text},
    {"from the main menu.", att_text},
    {"You're ready to go.", att_text},
    {"Be sure to check out the <list of keys> topic, otherwise you'll miss some", att_text},
    {"nice features.", att_text},
    {"You can explore every bit of code in your rom, also the rom is mapped as", att_text},
    {"if it was loaded into the snes, so the original program offsets are", att_text},
    {"maintained.", att_text},
    {"You can enter an offset to disassemble from, KEVO will disassemble 8192", att_text},
    {"opcodes from your offset, you can see the current number in the HEX ", att_text},
    {"window.", att_text},
    {"Use the +/- keys to increase/decrease the code base (the ones next to", att_text},
    {"backspace).", att_text},
    {"In most cases, if you see an code offset you want to jump to, jump to", att_text},
    {"the offset - 512, so you can see the preceding code too.", att_text},
    {"When using CTRL_O, KEVO expects an Hexadecimal offset, while ", att_text},
    {"CTRL_G can handle both decimal and hex.  ", att_text},
    {"Hexadecimal is specified by typing  0x  before the number.", att_text},
    {"You can change the code by hex-editing the bytes in the code window", att_text},
    {"(CTRL_E), maybe I'll include an reassembly function so you can type", att_text},
    {"down the mnemonics.", att_text},
    {"Also notice that KEVO won't edit the ROM's header, if it has one.", att_text},
    {"Accumulator/Index width is bit of a problem with this program, you must", att_text},
    {"select the width manually using A,X keys.", att_text},
    {"If you're done editing, KEVO will ask you if you want to save the", att_text},
    {"changes you made.(note that this is a copy of the file in memory,", att_text},
    {"the changes you make while editing are to a second copy of a part of", att_text},
    {"the file)", att_text},
    {"When you're done with everything, and press ESC, KEVO will ask you ", att_text},
    {"if you want to save the file, the name field is filled with the ", att_text},
    {"original file name.", att_text},
    {"If you want to change the name press Backspace a couple of times and", att_text},
    {"enter a new name, please note that if the file exists it's erased", att_text},
    {"even when it's read-only.", att_text},
    {"If you want the new file to appear in the file menu, press F2 ", att_text},
    {"to re-read the directory.", att_text},
    {"Functions with n/a behind the are not jet implemented, but will", att_text},
    {"be as soon as possible.", att_text},
    {" ", att_text},
    {" ", att_text},
};

// Key rows: 20 spaces, the key padded to 11, "=", two spaces, the description; a continuation
// row starts with 34 spaces so that it lines up with the descriptions.
constexpr hlpline hlp2[] = {
    {"<List of keys>", att_heading},
    {"", att_text},
    {"", att_text},
    {"In a help file:", att_text},
    {"                    UP/DOWN    =  Scroll through the help file", att_key},
    {"                    ESC        =  Back", att_key},
    {"In the file menu:", att_text},
    {"                    PGUP/PGDW  =  Scroll through the files", att_key},
    {"                    DEL        =  Delete a file", att_key},
    {"                    ENTER      =  Select file", att_key},
    {"                    ESC        =  Close file menu", att_key},
    {"In disassembly:", att_text},
    {"                    CTRL_G     =  Goto file offset.", att_key},
    {"                    CTRL_O     =  Goto program counter", att_key},
    {"                    CTRL_S     =  Search Data", att_key},
    {"                    CTRL_E     =  Code window edit", att_key},
    {"                    CTRL_W     =  Write data to file", att_key},
    {"                    N          =  Goto NMI vector", att_key},
    {"                    HOME       =  Goto Reset vector", att_key},
    {"                    INSERT     =  Set data offset to code", att_key},
    {"                    ALT_D      =  Data window edit", att_key},
    {"                    A          =  Accumulator width select", att_key},
    {"                    X          =  Index registers width select", att_key},
    {"                    +/-        =  Increase/Decrease code base", att_key},
    {"In data window:", att_text},
    {"                    CTRL_G     =  Goto file offset", att_key},
    {"                    1..F       =  Modify data", att_key},
    {"                    PGUP/PGDW  =  Scroll (first asks whether to keep", att_key},
    {"                                  the bytes you typed)", att_key},
    {"                    CTRL_S     =  Save changes (to file in memory)", att_key},
    {"                    HOME       =  Goto start of ROM", att_key},
    {"                    END        =  Goto end of ROM", att_key},
    {"In main window:", att_text},
    {"                    UP/DOWN    =  Select", att_key},
    {"                    F2         =  Re-read directory (when you added", att_key},
    {"                                  or deleted files)", att_key},
    {"", att_text},
    // The keys that this version adds, one group of them.
    {"Added in disassembly:", att_text},
    {"                    W          =  Widths follow REP/SEP/XCE, on or off", att_key},
    {"                    ENTER      =  Follow a jump or branch on the top row", att_key},
    {"                    BACKSPACE  =  Back to where Enter followed a jump", att_key},
    {"                    UP/PGUP    =  At the code base: step back by an", att_key},
    {"                                  estimate of the instructions before it", att_key},
    {"                    L          =  Labels: type to find, Enter goes there", att_key},
    {"                    CTRL_L     =  Name the top row (empty: no name)", att_key},
    {"                    F5         =  Write the table's code as ca65 source", att_key},
    {"                    F3         =  Search the data again", att_key},
    {"                    CTRL_Z     =  Undo the last commit", att_key},
    {"                    CTRL_Y     =  Redo what was undone", att_key},
    {"                    C          =  Fix the header checksum", att_key},
    {"                    P          =  Write IPS and BPS patches", att_key},
    {"Added in a help file:", att_text},
    {"                    PGUP/PGDW  =  Scroll by a page", att_key},
    {"                    HOME/END   =  Go to the top / the end", att_key},
    {"Added in the file menu:", att_text},
    {"                    ENTER      =  On a folder: go into it (../ goes up)", att_key},
    {"                    F3         =  Read the image with the next layout", att_key},
    {"", att_text},
};
// Counted from the array, so lines can be added to hlp2 without touching a number. It has 58 lines
// now, which makes 58 - 22 = 36 the last scroll position. The header declares this constant for
// other files, which can't take the size of an array of unknown bound.
extern constexpr int maxline2 = static_cast<int>(std::size(hlp2));
// Also keeps the page long enough to draw: draw_lines reads 22 entries without a bounds check, and
// at least 37 lines leave a last scroll position of 15 or more.
static_assert(maxline2 >= keys_lines);

// A fixed page is drawn from entry 0 and never scrolls, so its text has to fit the 22 rows of the
// window; the blank lines pad it to that length.
constexpr hlpline hlp3[23] = {
    {"<Thanks and greetings>", att_heading},
    {"", att_text},
    {"Everyone who mapped out the console's hardware:", att_key},
    {"   for the memory maps, the layout of the cartridge header and the", att_text},
    {"   65c816 opcode lists that the disassembler is built on.", att_text},
    {"   If our tables disagree with theirs, please tell us on", att_text},
    {"   the issue tracker of KEVO's repository.", att_web},
    {"", att_text},
    {"The makers of free compilers, editors and terminals:", att_key},
    {"   for the tools that this program was written, built and tested with.", att_text},
    {"", att_text},
    {"Everyone who tries KEVO on their own roms:", att_key},
    {"   for every rom whose sendmode was detected wrongly, and every key", att_text},
    {"   that did not do what the list of keys promises. Keep them coming:", att_text},
    {"   report bugs and ideas on the issue tracker of KEVO's repository.", att_web},
    {"", att_text},
    {"", att_text},
    {"", att_text},
    {"", att_text},
    {"And greetings to everyone else who takes roms apart to see how they", att_text},
    {"tick, and to you for reading this far.", att_text},
    {"", att_text},
    {nullptr, 0},
};

constexpr hlpline hlp4[23] = {
    {"<About this program>", att_heading},
    {"", att_text},
    {"", att_text},
    {"KEVO version 1.0", att_key},
    {"", att_text},
    {"KEVO is written in C++ and runs in any terminal of 80x25 or larger.", att_text},
    {"It is free: copy it and pass it on as you like.", att_text},
    {"If you pass it on, please let us know where it went; every new", att_text},
    {"release is announced on the project's repository.", att_text},
    {"Suggestions are welcome: a feature you miss, a rom that is detected", att_text},
    {"wrongly, a key that gets in your way. Send them to", att_text},
    {"   the issue tracker of KEVO's repository.", att_mail},
    {"", att_text},
    {"", att_text},
    {"<DISCLAIMER>", att_heading},
    {"", att_text},
    {"Use this program at your own risk; it changes rom images, so keep a", att_text},
    {"copy of every file before you edit it.", att_text},
    {"No guarantee is given that KEVO is free of errors, and no one can be", att_text},
    {"held liable for any damage or loss of data that comes from its use.", att_text},
    {"Bugs are best reported on the issue tracker of KEVO's repository.", att_text},
    {"", att_text},
    {nullptr, 0},
};

namespace {

// Lines are drawn from column 2 of the 80-wide help window, whose frame stands at column 79.
constexpr bool page_fits(const hlpline* page, int lines)
{
    // 73 characters from column 2 end at column 74, which stays clear of the frame at 79. Null
    // entries are passed over first, because a string_view can't be built from a null pointer.
    for (int k = 0; k < lines; ++k)
        if (page[k].cont != nullptr && std::string_view(page[k].cont).size() > 73) return false;
    return true;
}

// Tests the half-open range from `from` up to but not including `to`. A text that ends inside the
// range counts as not blank, so a row that is too short fails instead of being read past its end.
constexpr bool is_blank(std::string_view t, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to; ++k)
        if (k >= t.size() || t[k] != ' ') return false;
    return true;
}

// A key row: 20 spaces, the key name from column 20, "=" at 31, the description from 34. A
// continuation row: 34 spaces, then the rest of the description.
constexpr bool key_rows_line_up(const hlpline* page, int lines)
{
    for (int k = 0; k < lines; ++k) {
        // Group titles and empty lines use other attributes and are skipped. hlp3 and hlp4 would
        // fail this check, since they use att_key for lines that are not key rows.
        if (page[k].col != att_key) continue;
        const std::string_view t = page[k].cont;
        // The length test has to come first: it is what allows t[34] here and t[20] and substr(31,
        // 3) below. It also rejects a row without a description.
        if (t.size() <= 34 || t[34] == ' ') return false;
        // For the ESC row: 20 spaces, "ESC" in columns 20 to 22, 8 spaces of padding, "=" at 31,
        // two spaces, and "Back" from 34.
        const bool key_row = is_blank(t, 0, 20) && t[20] != ' ' && t.substr(31, 3) == "=  ";
        if (!key_row && !is_blank(t, 0, 34)) return false;
    }
    return true;
}

static_assert(page_fits(hlp1, maxline1) && page_fits(hlp2, maxline2));
static_assert(page_fits(hlp3, 22) && page_fits(hlp4, 22));
// draw_lines reads entries 0 to 21 of a fixed page, so the end entry at 22 is never drawn. Putting
// text in that last slot stops the build here instead of losing the line on screen.
static_assert(hlp3[22].cont == nullptr && hlp4[22].cont == nullptr);
static_assert(key_rows_line_up(hlp2, maxline2));

// The reference writes the mode text from column 15 and the size at column 60.
constexpr bool modes_fit()
{
    // The index test runs before op_addr is read, so a bad op_type gives false rather than a read
    // outside the table. A name of 44 characters from column 15 ends at 58, leaving column 59 free
    // before the size at 60.
    for (const opcodes& o : op_code)
        if (o.op_type >= std::size(op_addr) || std::string_view(op_addr[o.op_type].a_name).size() > 44)
            return false;
    return true;
}
// draw_opcodes indexes op_addr by op_type with no check at run time; this assertion is what makes
// that valid.
static_assert(modes_fit());

// ==== The menu and the topic viewer ====

constexpr int slide_pause_ms = 13;    // per row of the help menu's slide and wipe
constexpr int menu_pause_ms = 200;    // after each bar move: a held arrow moves it 5 times a second
constexpr int scroll_pause_ms = 20;   // after each redraw of a topic
constexpr int text_extra_ms = 30;     // text pages only: a held key scrolls a line per 50 ms
constexpr int page_pause_ms = 100;    // PgUp, PgDn, Home, End: a held key acts 10 times a second

// The item numbers are the window rows themselves, so the bar's row in c_y picks the topic without
// any translation. Moving the items in the menu window means changing these numbers too.
constexpr int first_item = 4, last_item = 8;   // window rows of the menu items
constexpr int item_hlp1 = 4, item_hlp2 = 5, item_hlp3 = 6, item_hlp4 = 7, item_opcodes = 8;

constexpr int page_first_row = 2, page_last_row = 23;   // rows of window 14 that show text
// Both end rows count: 23 - 2 + 1 = 22 text rows, or 21 opcodes once the header row is taken off.
constexpr int page_rows = page_last_row - page_first_row + 1;
constexpr int opcode_rows = page_rows - 1;               // below the header row
constexpr int last_opcode_top = 256 - opcode_rows;       // 235: opcode FF on the last row

// The other two topics fit on one page. For them ce_y keeps the 0 that display_help gave it, and
// display_topic neither clamps nor reads it.
bool topic_scrolls() { return c_y == item_hlp1 || c_y == item_hlp2 || c_y == item_opcodes; }

// Rows that one page of the topic shows.
int page_step() { return c_y == item_opcodes ? opcode_rows : page_rows; }
// Further than any topic scrolls: display_topic holds the position at the topic's end.
constexpr int past_the_end = 1000;

// PgUp, PgDn, Home and End: the scroll position moves by `by` lines, held within the topic by
// display_topic; a fixed page is redrawn unchanged, as Up and Down redraw it.
void scroll_by(int by)
{
    // Clamping to 1000 either way keeps the sum within a short, and is still beyond the end of
    // every topic. End on the opcodes goes from 0 to 1000, which display_topic brings back to 235;
    // Home from 235 gives -765, which becomes 0.
    if (topic_scrolls()) ce_y = static_cast<short>(std::clamp(ce_y + by, -past_the_end, past_the_end));
    display_topic();
    plat::pause(page_pause_ms);
}

// Writes the corrected position back to ce_y, so presses beyond an end don't pile up: after
// holding Down at the bottom, the first Up scrolls at once. In hlp1 PgDn goes from 0 to 22, and
// then 44 is cut to 28. Zero is applied last, so a negative `high` still gives 0.
void clamp_scroll(int high)
{
    if (ce_y > high) ce_y = static_cast<short>(high);
    if (ce_y < 0) ce_y = 0;
}

// Reads 22 entries starting at `first` with no bounds check, so the caller must clamp the position
// beforehand: for hlp1 the limit of 28 makes entry 49 the last one read. A null entry leaves its
// row as it was blanked.
void draw_lines(const hlpline* page, int first)
{
    for (int row = page_first_row; row <= page_last_row; ++row) {
        const hlpline& line = page[first + row - page_first_row];
        if (line.cont != nullptr) w_writeln(2, row, line.col, win_helppage, line.cont);
    }
}

// The headings stay put on row 2 while the rows below scroll. Their spacing matches the columns
// used in the loop: "Name" falls on column 5 and the mode on column 15.
void draw_opcodes()
{
    clamp_scroll(last_opcode_top);
    w_writeln(2, page_first_row, att_heading, win_helppage, "#  Name      Adressing mode");
    w_writeln(60, page_first_row, att_heading, win_helppage, "Base size");
    for (int row = page_first_row + 1; row <= page_last_row; ++row) {
        // Row 3 shows opcode ce_y and row 23 shows ce_y + 20. With the position held at 235 or
        // less, the index ends at 255, so the clamp above has to run first.
        const int n = ce_y + row - (page_first_row + 1);
        const opcodes& o = op_code[n];
        w_writehex(2, row, att_text, win_helppage, static_cast<unsigned>(n));
        w_writeln(5, row, att_text, win_helppage, o.op_name);
        w_writeln(15, row, att_text, win_helppage, op_addr[o.op_type].a_name);
        w_writedec(60, row, att_text, win_helppage, o.op_size);
    }
}

}  // namespace

// Can be called with ce_y out of range: the scrolling topics clamp it before drawing, which is why
// the key handlers change it without checking.
void display_topic()
{
    // Every row is overwritten with 76 spaces, columns 2 to 77, before drawing. Without this, the
    // end of a longer line from the previous scroll position would remain behind a shorter one.
    static constexpr char blank[] = "                                                                            ";
    static_assert(sizeof blank - 1 == 76);
    for (int row = page_first_row; row <= page_last_row; ++row)
        w_writeln(2, row, att_text, win_helppage, blank);

    switch (c_y) {
    case item_hlp1:
        clamp_scroll(maxline1 - page_rows);
        draw_lines(hlp1, ce_y);
        break;
    case item_hlp2:
        clamp_scroll(maxline2 - page_rows);
        draw_lines(hlp2, ce_y);
        break;
    case item_hlp3:
        draw_lines(hlp3, 0);
        break;
    case item_hlp4:
        draw_lines(hlp4, 0);
        break;
    case item_opcodes:
        draw_opcodes();
        break;
    default:   // no topic on that row: an empty page
        break;
    }
    show_window(win_helppage);
}

// Each opening starts at the top, since ce_y is reset here. The key tests are separate, not a
// chain, so keys held together all act in one pass; Esc is tested first and wins over them.
void display_help()
{
    create_window(0, 0, win_helppage);
    ce_y = 0;
    display_topic();

    for (;;) {
        plat::poll();
        if (kblib_map[key_esc]) break;
        if (kblib_map[key_up]) {
            if (topic_scrolls()) --ce_y;
            display_topic();
            plat::pause(scroll_pause_ms);
            // Text lines need time to be read, so they wait 50 ms in all and scroll at most 20
            // lines a second. Opcodes wait only 20 ms: going from 00 to the last position, 235,
            // takes about 4.7 seconds rather than nearly 12.
            if (c_y != item_opcodes) plat::pause(text_extra_ms);
        }
        if (kblib_map[key_down]) {
            if (topic_scrolls()) ++ce_y;
            display_topic();
            plat::pause(scroll_pause_ms);
            if (c_y != item_opcodes) plat::pause(text_extra_ms);
        }
        if (kblib_map[key_pgup]) scroll_by(-page_step());
        if (kblib_map[key_pgdn]) scroll_by(page_step());
        if (kblib_map[key_home]) scroll_by(-past_the_end);
        if (kblib_map[key_end]) scroll_by(past_the_end);
    }

    // The menu loop that called this tests the same key entry. Left set, this Esc could close the
    // help menu along with the topic.
    kblib_map[key_esc] = 0;
    destroy_window(win_helppage);
}

// c_y belongs to this loop, and display_help reads it without changing it, so the bar is still on
// the same item when a topic closes.
void help_menu()
{
    get_window(0, 0, win_helpmenu);
    slide_windows({win_helpmenu}, -24, slide_pause_ms);

    c_x = 6;
    c_y = first_item;
    create_phantom(c_x, c_y, 0x4E, 29, bar_helpmenu, win_helpmenu);
    show_window(win_helpmenu);

    for (;;) {
        plat::poll();
        if (kblib_map[key_esc]) break;
        if (kblib_map[key_down]) {
            // The bar wraps round: Down on row 8 gives 9, which becomes 4, and Up on row 4 gives
            // 3, which becomes 8. The wrap has to come before move_phantom, or the bar would be
            // drawn off the items.
            if (++c_y > last_item) c_y = first_item;
            move_phantom(c_x, c_y, bar_helpmenu);
            show_window(win_helpmenu);
            plat::pause(menu_pause_ms);
        }
        if (kblib_map[key_up]) {
            if (--c_y < first_item) c_y = last_item;
            move_phantom(c_x, c_y, bar_helpmenu);
            show_window(win_helpmenu);
            plat::pause(menu_pause_ms);
        }
        // Enter stays down: a key still held when the topic closes opens it again.
        if (kblib_map[key_enter]) display_help();
    }

    destroy_phantom(bar_helpmenu);
    // Cleared for the same reason as in display_help: the caller should not take this Esc as its
    // own.
    kblib_map[key_esc] = 0;
    wipe_window(win_helpmenu, slide_pause_ms);
}
