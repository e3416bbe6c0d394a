// The listing page: eight decoded instructions in window 0; the code and data hex panes and the
// status panel in window 1.
#include <cstdio>

#include "disasm/listing.h"
#include "disasm/opcodes.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

constexpr int attr_row = 0x4F;      // listing rows: white on red
constexpr int attr_title = 0x1C;    // pane titles: light red on blue
constexpr int attr_hex = 0x1F;      // hex digits and characters: white on blue
constexpr int attr_label = 0x1E;    // status labels: yellow on blue
constexpr int attr_value = 0x1A;    // status values: light green on blue

// Marks an operand not yet formatted; operands are at most 24 bits, so none can equal it.
constexpr std::int32_t no_operand = static_cast<std::int32_t>(0xDEADC0DEu);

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

// Six bytes from `first` as "12 34 56 ..." at column `x` of window 1; positions outside the
// image stay blank. With `glyphs`, the same bytes as characters from column `glyph_x`.
void hex_row(int x, int y, std::int64_t first, bool glyphs, int glyph_x)
{
    char text[19];
    for (int k = 0; k < 6; ++k) {
        char* piece = text + 3 * k;
        piece[0] = piece[1] = piece[2] = ' ';
        const std::int64_t at = first + k;
        const bool inside = in_image(at, 1);
        const std::uint8_t b = inside ? fbuffer[static_cast<std::size_t>(at)] : 0;
        if (inside) put_hex(piece, b, 2);
        if (glyphs) w_putcell(glyph_x + k, y, b != 0 ? b : ' ', attr_hex, win_hexedit);
    }
    text[18] = 0;
    w_writeln(x, y, attr_hex, win_hexedit, text);
}

void status_panel()
{
    w_writeln(55, 2, attr_label, win_hexedit, "A =     ");
    w_writedec(60, 2, attr_value, win_hexedit, 8 * (p_m + 1));
    w_writeln(55, 3, attr_label, win_hexedit, "X =     ");
    w_writedec(60, 3, attr_value, win_hexedit, 8 * (p_x + 1));
    w_writeln(55, 4, attr_label, win_hexedit, "CODE BASE   :           ");
    w_writehex(70, 4, attr_value, win_hexedit, static_cast<std::uint32_t>(oldbase));
    w_writeln(55, 5, attr_label, win_hexedit, "CODE OFFSET :           ");
    w_writedec(70, 5, attr_value, win_hexedit, asmbase);
    w_writeln(55, 6, attr_label, win_hexedit, "     HEX    :           ");
    w_writehex(70, 6, attr_value, win_hexedit, static_cast<std::uint32_t>(asmbase));
    w_writeln(55, 7, attr_label, win_hexedit, "DATA OFFSET :           ");
    w_writedec(70, 7, attr_value, win_hexedit, dat_base);
    w_writeln(55, 8, attr_label, win_hexedit, "     HEX    :           ");
    w_writehex(70, 8, attr_value, win_hexedit, static_cast<std::uint32_t>(dat_base));
    w_writeln(55, 9, attr_label, win_hexedit, "ACT. WINDOW :           ");
    w_writeln(70, 9, attr_value, win_hexedit, cwindow == 0 ? "CODE" : "DATA");
    w_writeln(55, 10, attr_label, win_hexedit, "OPCODE      :          ");
    w_writedec(70, 10, attr_value, win_hexedit, n_dis);
}

// The operand columns of the instruction at `f` (opcode `b`), which lies wholly in the image.
void operand(int y, std::int64_t f, std::uint8_t b)
{
    const std::uint8_t* p = fbuffer.data() + f;
    // A one-byte instruction may be the last byte of the image: no b1 to read then.
    const std::uint32_t b1 = op_code[b].op_size > 1 ? p[1] : 0;
    const auto word = [&] { return b1 + 256u * p[2]; };
    const auto longword = [&] { return b1 + 256u * p[2] + 65536u * p[3]; };
    std::int32_t totl = no_operand;
    switch (op_code[b].op_type) {
    case 1:
        row_text(27, y, "#$");
        if ((is_acc_immediate(b) && p_m == 1) || (is_index_immediate(b) && p_x == 1)) {
            totl = static_cast<std::int32_t>(word());
            write_hex(29, y, static_cast<std::uint32_t>(totl), 4);
            asmoff += 1;
        }
        if (totl == no_operand) {
            totl = static_cast<std::int32_t>(b1);
            write_hex(29, y, b1, 2);
        }
        break;
    case 2: row_text(27, y, "A"); break;
    case 3: {
        // The target of a short branch, as the low 16 bits of its console address; the CPU
        // counts from the byte after the two-byte instruction.
        const std::int64_t d = b1 >= 128 ? static_cast<std::int64_t>(b1) - 256 : b1;
        std::int64_t t = (f - headr) + 2 + d;
        if (sendmode == 0) t |= 0x8000;
        row_text(27, y, "$");
        write_hex(28, y, static_cast<std::uint32_t>(t & 0xFFFF), 4);
        break;
    }
    case 4:
        // The displacement as stored; no target is computed for the long branch.
        row_text(27, y, "$");
        write_hex(28, y, word(), 4);
        break;
    case 7: row_text(27, y, "D,$"); write_hex(30, y, b1, 2); break;
    case 8: row_text(27, y, "D,$"); write_hex(30, y, b1, 2); row_text(32, y, ",X"); break;
    case 9: row_text(27, y, "D,$"); write_hex(30, y, b1, 2); row_text(32, y, ",Y"); break;
    case 10: row_text(27, y, "(D,$"); write_hex(31, y, b1, 2); row_text(33, y, ")"); break;
    case 11: row_text(27, y, "(D,$"); write_hex(31, y, b1, 2); row_text(33, y, ",X)"); break;
    case 12: row_text(27, y, "(D,$"); write_hex(31, y, b1, 2); row_text(33, y, "),Y"); break;
    case 13: row_text(27, y, "[D,$"); write_hex(31, y, b1, 2); row_text(33, y, "]"); break;
    case 14: row_text(27, y, "[D,$"); write_hex(31, y, b1, 2); row_text(33, y, "],Y"); break;
    case 15: row_text(27, y, "$"); write_hex(28, y, word(), 4); break;
    case 16: row_text(27, y, "$"); write_hex(28, y, word(), 4); row_text(32, y, ",X"); break;
    case 17: row_text(27, y, "$"); write_hex(28, y, word(), 4); row_text(32, y, ",Y"); break;
    case 18: row_text(27, y, "$"); write_hex(28, y, longword(), 6); break;
    case 19: row_text(27, y, "$"); write_hex(28, y, longword(), 6); row_text(34, y, ",X"); break;
    case 20: row_text(27, y, "S,$"); write_hex(30, y, b1, 2); break;
    case 21: row_text(27, y, "(S,$"); write_hex(31, y, b1, 2); row_text(33, y, "),Y"); break;
    case 22: row_text(27, y, "($"); write_hex(29, y, word(), 4); row_text(33, y, ")"); break;
    case 23: row_text(27, y, "($"); write_hex(29, y, word(), 4); row_text(33, y, ",X)"); break;
    case 24:
        // MVN/MVP store the destination bank first; assemblers write the source bank first.
        row_text(27, y, "$");
        write_hex(28, y, p[2], 2);
        row_text(30, y, ",$");
        write_hex(32, y, b1, 2);
        break;
    default: break;   // 0 (WDM), 5 implied and 6 stack show no operand
    }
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

    for (int r = 2; r <= 9; ++r) {
        const std::int64_t f = static_cast<std::int64_t>(asmbase) + asmoff;
        char number[24];
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(f));
        row_text(2, r, number);
        const std::uint32_t address = console_address(f);
        write_hex(12, r, address >> 16, 2);
        row_text(14, r, ":");
        write_hex(15, r, address & 0xFFFF, 4);
        if (!in_image(f, 1)) {
            // Past the end there is no opcode to decode: each further row is one byte on.
            asmoff += 1;
            continue;
        }
        const std::uint8_t b = fbuffer[static_cast<std::size_t>(f)];
        if (!in_image(f, op_length(b, p_m, p_x))) {
            // The operand would run past the end of the image: the row keeps its place only.
            asmoff += op_length(b, p_m, p_x);
            continue;
        }
        row_text(22, r, op_code[b].op_name);
        operand(r, f, b);
        asmoff += op_code[b].op_size;
    }

    move_phantom(1, 2, 2);
    show_window(win_listing);
    asmoff = 0;
}
