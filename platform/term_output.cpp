#include "platform/term_output.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace plat {

const std::uint32_t vga_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

const std::uint8_t pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

namespace {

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
    // The screen in the middle; the message of a too small terminal places itself.
    ox_ = too_small() ? 0 : (cols - screen_cols) / 2;
    oy_ = too_small() ? 0 : (rows - screen_rows) / 2;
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

namespace {

unsigned digits(unsigned v)
{
    unsigned n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The length of a control sequence with one parameter, left out when it is 1: the default of
// every cursor movement.
unsigned csi_length(unsigned p) { return 3 + (p != 1 ? digits(p) : 0); }

void append_csi(std::string& out, unsigned p, char final_byte)
{
    out += "\x1b[";
    if (p != 1) append_number(out, p);
    out += final_byte;
}

}  // namespace

bool screen_writer::rewrite_gap(std::string& out, int from, int tx, int ty, std::size_t limit) const
{
    // Every cell takes at least one byte.
    if (from >= tx || static_cast<std::size_t>(tx - from) >= limit) return false;
    const int y = ty - oy_;
    if (!shown_valid_ || sgr_ < 0 || y < 0 || y >= screen_rows || from - ox_ < 0 || tx - ox_ > screen_cols)
        return false;
    const cell* row = shown_ + y * screen_cols;
    for (int x = from - ox_; x < tx - ox_; ++x)
        if (row[x].attr != sgr_) return false;
    const std::size_t start = out.size();
    for (int x = from - ox_; x < tx - ox_; ++x) append_cp437(out, row[x].ch);
    if (out.size() - start < limit) return true;
    out.resize(start);
    return false;
}

void screen_writer::move_terminal(std::string& out, int tx, int ty)
{
    if (at_x_ == tx && at_y_ == ty) return;
    const unsigned col = static_cast<unsigned>(tx + 1), row = static_cast<unsigned>(ty + 1);
    // The row: absolute (VPA), or relative from a known row. A line feed keeps the column (the
    // terminal's new-line mode is off) and never scrolls here: the target row is below it.
    enum class vertical { none, absolute, line_feeds, down, up } v = vertical::none;
    unsigned v_len = 0;
    const int dy = ty - at_y_;
    if (at_y_ != ty) {
        v = vertical::absolute;
        v_len = csi_length(row);
        if (at_y_ >= 0) {
            const unsigned rel = dy > 0 && dy <= 3 ? static_cast<unsigned>(dy)
                                                   : csi_length(static_cast<unsigned>(dy > 0 ? dy : -dy));
            if (rel < v_len) {
                v = dy > 0 && dy <= 3 ? vertical::line_feeds : dy > 0 ? vertical::down : vertical::up;
                v_len = rel;
            }
        }
    }
    // The column: absolute (CHA), from the left edge (CR, then CUF), or relative from a known
    // column; or the cells in between written again where that is shorter.
    enum class horizontal { none, absolute, from_left, right, left, gap } h = horizontal::none;
    unsigned h_len = 0;
    const int dx = tx - at_x_;
    gap_.clear();
    if (at_x_ != tx) {
        h = horizontal::absolute;
        h_len = csi_length(col);
        const unsigned from_left = 1 + (tx > 0 ? csi_length(static_cast<unsigned>(tx)) : 0);
        if (from_left < h_len) {
            h = horizontal::from_left;
            h_len = from_left;
        }
        if (at_x_ >= 0) {
            const unsigned rel = csi_length(static_cast<unsigned>(dx > 0 ? dx : -dx));
            if (rel < h_len) {
                h = dx > 0 ? horizontal::right : horizontal::left;
                h_len = rel;
            }
        }
        if (at_x_ >= 0 && dx > 0 && rewrite_gap(gap_, at_x_, tx, ty, h_len)) {
            h = horizontal::gap;
            h_len = static_cast<unsigned>(gap_.size());
        } else if (ox_ == 0 && tx > 0 && h_len > 1 && rewrite_gap(gap_, 0, tx, ty, h_len - 1)) {
            gap_.insert(gap_.begin(), '\r');
            h = horizontal::gap;
            h_len = static_cast<unsigned>(gap_.size());
        }
    }
    // Or both at once (CUP), the parameters that are 1 left out.
    const unsigned both = 3 + (tx > 0 || ty > 0 ? digits(row) : 0) + (tx > 0 ? 1 + digits(col) : 0);
    if (v_len + h_len < both) {
        switch (v) {
        case vertical::none: break;
        case vertical::absolute: append_csi(out, row, 'd'); break;
        case vertical::line_feeds: out.append(static_cast<std::size_t>(dy), '\n'); break;
        case vertical::down: append_csi(out, static_cast<unsigned>(dy), 'B'); break;
        case vertical::up: append_csi(out, static_cast<unsigned>(-dy), 'A'); break;
        }
        switch (h) {
        case horizontal::none: break;
        case horizontal::absolute: append_csi(out, col, 'G'); break;
        case horizontal::from_left:
            out += '\r';
            if (tx > 0) append_csi(out, static_cast<unsigned>(tx), 'C');
            break;
        case horizontal::right: append_csi(out, static_cast<unsigned>(dx), 'C'); break;
        case horizontal::left: append_csi(out, static_cast<unsigned>(-dx), 'D'); break;
        case horizontal::gap: out += gap_; break;
        }
    } else {
        out += "\x1b[";
        if (tx > 0 || ty > 0) append_number(out, row);
        if (tx > 0) {
            out += ';';
            append_number(out, col);
        }
        out += 'H';
    }
    at_x_ = tx;
    at_y_ = ty;
}

void screen_writer::render(const cell* frame, std::string& out)
{
    // Synchronized output: the terminal shows the frame whole or not at all.
    const std::size_t start = out.size();
    out += "\x1b[?2026h";
    const std::size_t body = out.size();
    if (too_small()) {
        if (full_ || !message_shown_) render_too_small(out);
    } else {
        if (message_shown_) {
            message_shown_ = false;
            full_ = true;
        }
        render_cells(frame, out);
        // The terminal cursor: where the program shows its text cursor, hidden elsewhere.
        if (want_cursor_ && cursor_x_ >= 0 && cursor_x_ < screen_cols && cursor_y_ >= 0 &&
            cursor_y_ < screen_rows) {
            move_to(out, cursor_x_, cursor_y_);
            if (!cursor_shown_) {
                out += "\x1b[?25h";
                cursor_shown_ = true;
            }
        } else if (cursor_shown_) {
            out += "\x1b[?25l";
            cursor_shown_ = false;
        }
    }
    if (out.size() == body) {
        out.resize(start);
        return;
    }
    out += "\x1b[?2026l";
}

void screen_writer::set_colours(std::string& out, std::uint8_t attr)
{
    if (attr == sgr_) return;
    const int before = sgr_;
    out += "\x1b[";
    // Only the half of the colours that changed.
    const bool fg = before < 0 || ((before ^ attr) & 0x0F);
    const bool bg = before < 0 || ((before ^ attr) & 0xF0);
    if (fg) append_colour(out, truecolor_, 3, attr & 15u);
    if (fg && bg) out += ';';
    if (bg) append_colour(out, truecolor_, 4, attr >> 4);
    out += 'm';
    sgr_ = attr;
}

namespace {

// A cell that shows nothing but its background.
bool blank(const cell& c) { return c.ch == ' ' || c.ch == 0; }

// The colours in which a row that scrolls in is erased, for it to show `row` with the fewest
// cells written: those of its first blank cell.
std::uint8_t erase_attr(const cell* row)
{
    for (int x = 0; x < screen_cols; ++x)
        if (blank(row[x])) return row[x].attr;
    return row[0].attr;
}

std::uint64_t row_hash(const cell* row)
{
    static_assert(sizeof(cell) * screen_cols % 8 == 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row);
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < sizeof(cell) * screen_cols; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15u;
        h = (h << 31) | (h >> 33);
    }
    return h;
}

// Cells of `a` that differ from those of `b`.
int differing_cells(const cell* a, const cell* b)
{
    int n = 0;
    for (int x = 0; x < screen_cols; ++x) n += !(a[x] == b[x]);
    return n;
}

// The shift of a block of rows that is worth a scroll: the frame's rows `top`..`bottom`
// are the shown rows `top + shift`..`bottom + shift`.
struct row_shift {
    int shift = 0;
    int top = 0, bottom = -1;
    int gain = 0;   // cells not written, less what the scroll costs
};

// What a scroll costs, in cells: the scroll region set and reset, the cursor placed, the
// lines deleted or inserted (about 17 bytes).
constexpr int scroll_cost = 17;
// The furthest a block of rows is looked for.
constexpr int max_shift = 12;

}  // namespace

bool screen_writer::scroll_rows(const cell* frame, std::string& out)
{
    constexpr std::size_t row_bytes = sizeof(cell) * screen_cols;
    // Rows are found by their hashes first and compared whole only where those agree.
    std::uint64_t now[screen_rows], was[screen_rows];
    int changed_rows = 0;
    for (int y = 0; y < screen_rows; ++y) {
        now[y] = row_hash(frame + y * screen_cols);
        was[y] = row_hash(shown_ + y * screen_cols);
        changed_rows += now[y] != was[y];
    }
    if (changed_rows < 2) return false;
    auto same = [&](int frame_row, int shown_row) {
        return now[frame_row] == was[shown_row] &&
               std::memcmp(frame + frame_row * screen_cols, shown_ + shown_row * screen_cols, row_bytes) == 0;
    };
    // Cells to write for each row without a scroll, counted when first needed.
    int cost[screen_rows];
    std::fill(cost, cost + screen_rows, -1);
    auto cost_of = [&](int y) {
        if (cost[y] < 0) cost[y] = now[y] == was[y] ? 0 : differing_cells(frame + y * screen_cols, shown_ + y * screen_cols);
        return cost[y];
    };
    // Cells of frame row y that a blank row of background `bg` does not show already.
    auto blank_cost = [&](int y, int bg) {
        int n = 0;
        for (int x = 0; x < screen_cols; ++x) {
            const cell c = frame[y * screen_cols + x];
            n += !(blank(c) && (c.attr >> 4) == bg);
        }
        return n;
    };
    // The shifts worth a look: those that bring some shown row to a changed row of the frame.
    bool tried[2 * max_shift + 1] = {};
    row_shift best;
    for (int changed = 0; changed < screen_rows; ++changed) {
        if (now[changed] == was[changed]) continue;
        for (int from = std::max(0, changed - max_shift); from <= std::min(screen_rows - 1, changed + max_shift); ++from) {
            const int d = from - changed;
            if (d == 0 || tried[d + max_shift] || now[changed] != was[from]) continue;
            tried[d + max_shift] = true;
            for (int y = 0; y < screen_rows;) {
                if (y + d < 0 || y + d >= screen_rows || now[y] == was[y] || !same(y, y + d)) {
                    ++y;
                    continue;
                }
                // A block of rows shifted by d, starting at y.
                int top = y, bottom = y, saved = 0;
                while (bottom < screen_rows && bottom + d >= 0 && bottom + d < screen_rows && same(bottom, bottom + d)) {
                    saved += cost_of(bottom);
                    ++bottom;
                }
                --bottom;
                y = bottom + 1;
                // The rows that come in blank: below the block when it moves up, above it when
                // it moves down.
                const int blank_top = d > 0 ? bottom + 1 : top + d;
                const int blank_bottom = d > 0 ? bottom + d : top - 1;
                const int bg = erase_attr(frame + blank_top * screen_cols) >> 4;
                for (int r = blank_top; r <= blank_bottom; ++r) saved += cost_of(r) - blank_cost(r, bg);
                const int gain = saved - scroll_cost;
                if (gain > best.gain) best = {d, top, bottom, gain};
            }
        }
    }
    if (best.gain <= 0) return false;
    const int d = best.shift;
    const int region_top = d > 0 ? best.top : best.top + d;
    const int region_bottom = d > 0 ? best.bottom + d : best.bottom;
    const int blank_top = d > 0 ? best.bottom + 1 : region_top;
    const int blank_bottom = d > 0 ? region_bottom : best.top - 1;
    // The rows that come in are erased in the active background: make it theirs.
    const std::uint8_t blank_attr = erase_attr(frame + blank_top * screen_cols);
    const int bg = blank_attr >> 4;
    if (sgr_ < 0 || (sgr_ >> 4) != bg) set_colours(out, blank_attr);
    if (cursor_shown_) {
        out += "\x1b[?25l";
        cursor_shown_ = false;
    }
    // Set the region (which puts the cursor home), delete or insert lines at its top, and
    // give the whole screen back to scrolling (home again).
    out += "\x1b[";
    append_number(out, static_cast<unsigned>(oy_ + region_top + 1));
    out += ';';
    append_number(out, static_cast<unsigned>(oy_ + region_bottom + 1));
    out += 'r';
    at_x_ = at_y_ = 0;
    move_terminal(out, 0, oy_ + region_top);
    append_csi(out, static_cast<unsigned>(d > 0 ? d : -d), d > 0 ? 'M' : 'L');
    out += "\x1b[r";
    at_x_ = at_y_ = 0;
    // What the terminal shows now: the block moved, blank rows where it came from. A blank of
    // the right background looks the same whatever its foreground.
    std::memmove(shown_ + best.top * screen_cols, shown_ + (best.top + d) * screen_cols,
                 row_bytes * static_cast<std::size_t>(best.bottom - best.top + 1));
    for (int r = blank_top; r <= blank_bottom; ++r)
        for (int x = 0; x < screen_cols; ++x) {
            const cell c = frame[r * screen_cols + x];
            shown_[r * screen_cols + x] = blank(c) && (c.attr >> 4) == bg ? c : cell{' ', static_cast<std::uint8_t>(sgr_)};
        }
    return true;
}

void screen_writer::render_cells(const cell* frame, std::string& out)
{
    const bool whole = full_;
    if (whole) {
        // Erasing fills with the active background: the surround of a larger terminal is plain
        // black, and is not written again until the size changes.
        out += "\x1b[0;";
        append_colour(out, truecolor_, 3, 0);
        out += ';';
        append_colour(out, truecolor_, 4, 0);
        out += "m\x1b[2J";
        sgr_ = 0x00;
        at_x_ = at_y_ = -1;
        shown_valid_ = false;
        full_ = false;
    }
    // The rows that changed, found by one comparison each before any cell is looked at.
    bool changed[screen_rows];
    int changed_rows = 0;
    for (int y = 0; y < screen_rows; ++y) {
        changed[y] = whole || std::memcmp(frame + y * screen_cols, shown_ + y * screen_cols, sizeof(cell) * screen_cols) != 0;
        changed_rows += changed[y];
    }
    if (changed_rows == 0) return;
    // Only where the screen is as wide as the terminal: a scroll moves whole lines.
    if (!whole && changed_rows >= 2 && cols_ == screen_cols && scroll_rows(frame, out)) {
        for (int y = 0; y < screen_rows; ++y)
            changed[y] = std::memcmp(frame + y * screen_cols, shown_ + y * screen_cols, sizeof(cell) * screen_cols) != 0;
    }
    for (int y = 0; y < screen_rows; ++y) {
        if (!changed[y]) continue;
        const cell* row = frame + y * screen_cols;
        cell* shown = shown_ + y * screen_cols;
        for (int x = 0; x < screen_cols; ++x) {
            if (!whole && row[x] == shown[x]) continue;
            if (cursor_shown_) {
                out += "\x1b[?25l";   // no cursor flying over a frame being drawn
                cursor_shown_ = false;
            }
            move_to(out, x, y);
            const cell c = row[x];
            set_colours(out, c.attr);
            append_cp437(out, c.ch);
            shown[x] = c;
            // With autowrap off the cursor stays in the terminal's last column; say so by
            // forgetting the column.
            at_x_ = ox_ + x + 1 < cols_ ? ox_ + x + 1 : -1;
        }
    }
    shown_valid_ = true;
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
    move_terminal(out, x > 0 ? x : 0, y);
    out.append(too_small_text, static_cast<std::size_t>(len));
    at_x_ = at_y_ = -1;
    shown_valid_ = false;
    message_shown_ = true;
    full_ = false;
}

}  // namespace plat
