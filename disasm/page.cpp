// The listing page: eight decoded instructions in window 0; the code and data hex panes and the
// status panel in window 1.
#include "disasm/page.h"

#include <cstdio>

#include "core/image.h"
#include "core/listing.h"
#include "core/notes.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

constexpr int attr_row = 0x4F;      // listing rows: white on red
constexpr int attr_title = 0x1C;    // pane titles: light red on blue
constexpr int attr_hex = 0x1F;      // hex digits and characters: white on blue
constexpr int attr_label = 0x1E;    // status labels: yellow on blue
constexpr int attr_value = 0x1A;    // status values: light green on blue
constexpr int attr_note = 0x47;     // notes: light grey on red, quieter than the row itself
constexpr int attr_interior = 0x4F; // the listing window's own interior
constexpr int attr_changed = 0x1E;  // bytes that differ from the file: yellow on blue
constexpr int attr_mark = 0x4E;     // the mark of a listing row holding such a byte
constexpr int mark_x = 41;          // between the listing bar and the notes

constexpr int note_x = 42, note_last = 78;   // the notes column of window 0

constexpr char hex_digit[] = "0123456789ABCDEF";

// `digits` upper-case hex digits of `value` into `out`, leading zeros included.
void put_hex(char* out, std::uint32_t value, int digits)
{
    for (int k = digits - 1; k >= 0; --k) {
        out[k] = hex_digit[value & 0xF];
        value >>= 4;
    }
}

void write_hex(int x, int y, std::uint32_t value, int digits)
{
    char text[8] = {};
    put_hex(text, value, digits);
    w_writeln(x, y, attr_row, win_listing, text);
}

void row_text(int x, int y, const char* text) { w_writeln(x, y, attr_row, win_listing, text); }

// The note of row `y` from column 42, cut at column 78; the rest of the column blank.
void note(int y, const std::string& text)
{
    for (int c = note_x; c <= note_last; ++c) {
        const std::size_t k = static_cast<std::size_t>(c - note_x);
        const bool inside = k < text.size();
        w_putcell(c, y, inside ? static_cast<std::uint8_t>(text[k]) : ' ', inside ? attr_note : attr_interior,
                  win_listing);
    }
}

// Six bytes from `first` as "12 34 56 ..." at column `x` of window 1; positions outside the
// image stay blank. With `glyphs`, the same bytes as characters from column `glyph_x`.
void hex_row(int x, int y, std::int64_t first, bool glyphs, int glyph_x)
{
    char text[19];
    bool marked[6] = {};
    for (int k = 0; k < 6; ++k) {
        char* piece = text + 3 * k;
        piece[0] = piece[1] = piece[2] = ' ';
        const std::int64_t at = first + k;
        const bool inside = in_image(at, 1);
        const std::uint8_t b = inside ? fbuffer[static_cast<std::size_t>(at)] : 0;
        if (inside) put_hex(piece, b, 2);
        marked[k] = inside && changed_since_save(at);
        if (glyphs) w_putcell(glyph_x + k, y, b != 0 ? b : ' ', marked[k] ? attr_changed : attr_hex, win_hexedit);
    }
    text[18] = 0;
    w_writeln(x, y, attr_hex, win_hexedit, text);
    // Bytes that differ from the file show in their own colour.
    for (int k = 0; k < 6; ++k)
        if (marked[k]) {
            w_putcell(x + 3 * k, y, static_cast<std::uint8_t>(text[3 * k]), attr_changed, win_hexedit);
            w_putcell(x + 3 * k + 1, y, static_cast<std::uint8_t>(text[3 * k + 1]), attr_changed, win_hexedit);
        }
}

// Whether any byte of the `length` bytes from `at` differs from the file as last saved.
bool changed_bytes(std::int64_t at, int length)
{
    for (int k = 0; k < length; ++k)
        if (changed_since_save(at + k)) return true;
    return false;
}

// Values stand at column 70; one of ten digits starts a column earlier, so that the frame at
// column 79 stays.
int value_x(long long v) { return v >= 1'000'000'000 ? 69 : 70; }

void status_panel()
{
    const widths w = top_widths();
    w_writeln(55, 2, attr_label, win_hexedit, "A =     ");
    w_writedec(60, 2, attr_value, win_hexedit, 8 * (w.m + 1));
    w_writeln(55, 3, attr_label, win_hexedit, "X =     ");
    w_writedec(60, 3, attr_value, win_hexedit, 8 * (w.x + 1));
    // Columns 63 to 78 of rows 2 and 3: blank unless the widths follow the code.
    const int marker_attr = p_follow ? attr_label : attr_hex;
    w_writeln(63, 2, marker_attr, win_hexedit, p_follow ? "WIDTHS FOLLOW   " : "                ");
    w_writeln(63, 3, marker_attr, win_hexedit, p_follow ? "THE CODE (W)    " : "                ");
    w_writeln(55, 4, attr_label, win_hexedit, "CODE BASE   :           ");
    w_writehex(70, 4, attr_value, win_hexedit, static_cast<std::uint32_t>(oldbase));
    w_writeln(55, 5, attr_label, win_hexedit, "CODE OFFSET :           ");
    w_writedec(value_x(asmbase), 5, attr_value, win_hexedit, asmbase);
    w_writeln(55, 6, attr_label, win_hexedit, "     HEX    :           ");
    w_writehex(70, 6, attr_value, win_hexedit, static_cast<std::uint32_t>(asmbase));
    w_writeln(55, 7, attr_label, win_hexedit, "DATA OFFSET :           ");
    w_writedec(value_x(dat_base), 7, attr_value, win_hexedit, dat_base);
    w_writeln(55, 8, attr_label, win_hexedit, "     HEX    :           ");
    w_writehex(70, 8, attr_value, win_hexedit, static_cast<std::uint32_t>(dat_base));
    w_writeln(55, 9, attr_label, win_hexedit, "ACT. WINDOW :           ");
    w_writeln(70, 9, attr_value, win_hexedit, cwindow == 0 ? "CODE" : "DATA");
    w_writeln(55, 10, attr_label, win_hexedit, "OPCODE      :          ");
    w_writedec(value_x(n_dis), 10, attr_value, win_hexedit, n_dis);
}

}  // namespace

void asmpage()
{
    for (int r = 2; r <= 9; ++r) row_text(2, r, "                                   ");
    asmoff = 0;

    w_writeln(2, 1, attr_title, win_hexedit, "CODE");
    for (int r = 0; r < 8; ++r) hex_row(2, 2 + r, static_cast<std::int64_t>(asmbase) + 6 * r, false, 0);
    w_writeln(25, 1, attr_title, win_hexedit, "DATA");
    for (int r = 0; r < 8; ++r) hex_row(25, 2 + r, static_cast<std::int64_t>(dat_base) + 6 * r, true, 46);
    status_panel();
    show_window(win_hexedit);

    // Each row is decoded with the widths in force at it: those of the table at the top row,
    // then, in follow mode, as each row's REP, SEP or SEC XCE leaves them.
    widths w = top_widths();
    for (int r = 2; r <= 9; ++r) {
        const std::int64_t f = static_cast<std::int64_t>(asmbase) + asmoff;
        char number[24];
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(f));
        row_text(2, r, number);
        const std::uint32_t address = console_address(f);
        write_hex(12, r, address >> 16, 2);
        row_text(14, r, ":");
        write_hex(15, r, address & 0xFFFF, 4);
        // Past the end of the image a row keeps its place only: one byte on where there is no
        // opcode, the instruction's length where its operand would run past the end.
        const decoded d = decode(f, w.m, w.x);
        asmoff += d.length;
        note(r, instruction_note(d));
        const bool edited = changed_bytes(f, d.complete ? d.length : 0);
        w_putcell(mark_x, r, edited ? '*' : ' ', edited ? attr_mark : attr_interior, win_listing);
        if (!d.complete) continue;
        row_text(22, r, d.mnemonic);
        row_text(27, r, d.operand);
        if (p_follow) w = widths_after(w, d.opcode, static_cast<std::uint8_t>(d.value));
    }

    move_phantom(1, 2, bar_listing);
    show_window(win_listing);
    asmoff = 0;
}

void resync()
{
    resync_table();
    asmpage();
}
