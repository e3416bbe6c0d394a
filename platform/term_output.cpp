#include "platform/term_output.h"

#include <cstring>

#include "platform/cp437.h"

namespace plat {

const std::uint32_t vga_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

const std::uint8_t pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

namespace {

// Longest run of unchanged cells that is cheaper to write again than to jump over.
constexpr int max_rewrite_gap = 4;

const char too_small_text[] = "KEVO needs a terminal of at least 80x25";

void append_number(std::string& out, unsigned n)
{
    char digits[10];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

// One colour as SGR parameters: `layer` 3 for the foreground, 4 for the background.
void append_colour(std::string& out, bool truecolor, int layer, unsigned pc)
{
    if (truecolor) {
        const std::uint32_t rgb = vga_palette[pc & 15];
        append_number(out, layer * 10 + 8);
        out += ";2;";
        append_number(out, (rgb >> 16) & 0xFF);
        out += ';';
        append_number(out, (rgb >> 8) & 0xFF);
        out += ';';
        append_number(out, rgb & 0xFF);
        return;
    }
    // Bright colours are the 90s and 100s, so bit 7 of an attribute is a bright background
    // and never blinking.
    const unsigned base = (pc & 8) ? (layer == 3 ? 90u : 100u) : (layer == 3 ? 30u : 40u);
    append_number(out, base + pc_to_ansi[pc & 7]);
}

}  // namespace

void screen_writer::resize(int cols, int rows)
{
    if (cols != cols_ || rows != rows_) full_ = true;
    cols_ = cols;
    rows_ = rows;
}

void screen_writer::set_cursor(bool visible, int x, int y)
{
    want_cursor_ = visible;
    cursor_x_ = x;
    cursor_y_ = y;
}

void screen_writer::append_colours(std::string& out, std::uint8_t attr) const
{
    out += "\x1b[";
    append_colour(out, truecolor_, 3, attr & 15u);
    out += ';';
    append_colour(out, truecolor_, 4, attr >> 4);
    out += 'm';
}

void screen_writer::move_to(std::string& out, int x, int y)
{
    if (at_y_ == y && at_x_ == x) return;
    out += "\x1b[";
    append_number(out, static_cast<unsigned>(y + 1));
    out += ';';
    append_number(out, static_cast<unsigned>(x + 1));
    out += 'H';
    at_x_ = x;
    at_y_ = y;
}

void screen_writer::render(const cell* frame, std::string& out)
{
    std::string body;
    if (too_small()) {
        if (full_ || !message_shown_) render_too_small(body);
    } else {
        if (message_shown_) {
            message_shown_ = false;
            full_ = true;
        }
        render_cells(frame, body);
        // The terminal cursor: where the program shows its text cursor, hidden elsewhere.
        if (want_cursor_ && cursor_x_ >= 0 && cursor_x_ < screen_cols && cursor_y_ >= 0 &&
            cursor_y_ < screen_rows) {
            move_to(body, cursor_x_, cursor_y_);
            if (!cursor_shown_) {
                body += "\x1b[?25h";
                cursor_shown_ = true;
            }
        } else if (cursor_shown_) {
            body += "\x1b[?25l";
            cursor_shown_ = false;
        }
    }
    if (body.empty()) return;
    // Synchronized output: the terminal shows the frame whole or not at all.
    out += "\x1b[?2026h";
    out += body;
    out += "\x1b[?2026l";
}

void screen_writer::render_cells(const cell* frame, std::string& out)
{
    const bool whole = full_;
    if (whole) {
        // Cells beyond 80x25 of a larger terminal stay blank in the normal colours.
        out += "\x1b[0m\x1b[2J";
        sgr_ = -1;
        at_x_ = at_y_ = -1;
        full_ = false;
    }
    for (int y = 0; y < screen_rows; ++y) {
        const cell* row = frame + y * screen_cols;
        cell* shown = shown_ + y * screen_cols;
        for (int x = 0; x < screen_cols; ++x) {
            if (!whole && row[x] == shown[x]) continue;
            if (cursor_shown_) {
                out += "\x1b[?25l";   // no cursor flying over a frame being drawn
                cursor_shown_ = false;
            }
            if (at_y_ == y && at_x_ >= 0 && x > at_x_ && x - at_x_ <= max_rewrite_gap) {
                // A short run of unchanged cells in the active colours costs less written
                // again than a cursor move.
                bool same = true;
                for (int g = at_x_; g < x; ++g) same = same && row[g].attr == sgr_;
                if (same) {
                    for (int g = at_x_; g < x; ++g) append_cp437(out, row[g].ch);
                    at_x_ = x;
                }
            }
            move_to(out, x, y);
            const cell c = row[x];
            if (c.attr != sgr_) {
                const int before = sgr_;
                out += "\x1b[";
                // Only the half of the colours that changed.
                const bool fg = before < 0 || ((before ^ c.attr) & 0x0F);
                const bool bg = before < 0 || ((before ^ c.attr) & 0xF0);
                if (fg) append_colour(out, truecolor_, 3, c.attr & 15u);
                if (fg && bg) out += ';';
                if (bg) append_colour(out, truecolor_, 4, c.attr >> 4);
                out += 'm';
                sgr_ = c.attr;
            }
            append_cp437(out, c.ch);
            shown[x] = c;
            // With autowrap off the cursor stays in the last column; say so by forgetting it.
            at_x_ = x + 1 < screen_cols ? x + 1 : -1;
        }
    }
}

void screen_writer::render_too_small(std::string& out)
{
    out += "\x1b[0m\x1b[2J";
    if (cursor_shown_) out += "\x1b[?25l";
    cursor_shown_ = false;
    sgr_ = -1;
    at_x_ = at_y_ = -1;
    int len = static_cast<int>(std::strlen(too_small_text));
    if (len > cols_) len = cols_ > 0 ? cols_ : 0;
    const int x = (cols_ - len) / 2;
    const int y = rows_ > 0 ? (rows_ - 1) / 2 : 0;
    move_to(out, x > 0 ? x : 0, y);
    out.append(too_small_text, static_cast<std::size_t>(len));
    at_x_ = at_y_ = -1;
    message_shown_ = true;
    full_ = false;
}

}  // namespace plat
