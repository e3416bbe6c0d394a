// A minimal terminal for the tests: enough of what kevo writes to tell what a person would
// see, and a count of everything it did not understand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One character cell. Bit 0x1000000 keeps RGB values apart from the ANSI numbers, so RGB black is
// 0x1000000 while ANSI black is 0.
struct vt_cell {
    char32_t ch = U' ';
    int fg = -1;   // -1 the terminal's default; 0-15 an ANSI colour; 0x1000000 | rgb
    int bg = -1;
};

// feed() passes each byte to byte(), a state machine whose state outlives the call, so a sequence
// may be split between two feeds. Characters end in put(), which stores them at the cursor in the
// current colours; CSI sequences end in csi(), which moves the cursor, changes cells or sets
// modes. Cells and their written marks lie row by row, (x, y) at index y * cols_ + x.
class vt {
public:
    explicit vt(int cols = 80, int rows = 25)
        : cols_(cols), rows_(rows), cells_(cols * rows), written_(cols * rows, false)
    {
    }

    void feed(const std::string& bytes)
    {
        for (unsigned char b : bytes) byte(b);
    }

    const vt_cell& at(int x, int y) const { return cells_[y * cols_ + x]; }
    // Whether a character or an erase reached cell (x, y) since the last forget_writes().
    bool written(int x, int y) const { return written_[y * cols_ + x]; }
    // Only the marks go, the cells stay. A test can so tell that later output touched a cell even
    // if it wrote the same character again.
    void forget_writes() { written_.assign(written_.size(), false); }
    // Row `y` (columns from..to-1) as UTF-8.
    std::string row_text(int y, int from = 0, int to = -1) const
    {
        if (to < 0) to = cols_;
        std::string out;
        for (int x = from; x < to; ++x) put_utf8(out, at(x, y).ch);
        return out;
    }
    std::string dump() const
    {
        std::string out;
        for (int y = 0; y < rows_; ++y) out += row_text(y) + "\n";
        return out;
    }

    // cx may equal cols_: the last column has been filled and the wrap is still to come.
    int cx = 0, cy = 0;
    bool alt_screen = false;
    bool cursor_visible = true;
    bool autowrap = true;
    bool sync = false;
    bool focus_reports = false;
    // Moves by one per sequence, whatever number it carries, and goes negative when pops outnumber
    // pushes.
    int kitty_depth = 0;       // keyboard flags pushed and not popped
    int unknown = 0;           // sequences it did not understand
    int scrolls = 0;           // line feeds on the last row, which scroll a real terminal
    int scrolled_lines = 0;    // line deletes and inserts
    // Whether the whole screen scrolls (no scroll region set).
    bool whole_region() const { return top_ == 0 && bottom_ == rows_ - 1; }
    int controls = 0;          // control bytes other than ESC, CR and LF
    int queries_kitty = 0;     // CSI ? u seen
    int queries_da = 0;        // CSI c seen

private:
    static void put_utf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+2500 becomes E2 94 80: the top four bits, then two groups of six.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Erasing fills with the active background, as terminals with background colour erase do.
    void clear(int bg = -1)
    {
        for (vt_cell& c : cells_) c = vt_cell{U' ', -1, bg};
        written_.assign(written_.size(), true);
    }
    void blank_row(int y)
    {
        // Leaves the written marks alone; the caller sets them.
        for (int x = 0; x < cols_; ++x) cells_[y * cols_ + x] = vt_cell{U' ', -1, bg_};
    }
    static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

    void put(char32_t c)
    {
        // The wrap waits for the next character. With 80 columns, a character in column 79 leaves
        // cx at 80, and only the one after it goes to column 0 of the next row. Without autowrap
        // it overwrites column 79 instead.
        if (cx >= cols_) {
            if (!autowrap) {
                cx = cols_ - 1;
            } else {
                cx = 0;
                ++cy;
            }
        }
        // A cursor below the last row drops the character, as its index would lie outside the
        // grid.
        if (cy >= 0 && cy < rows_ && cx >= 0 && cx < cols_) {
            cells_[cy * cols_ + cx] = {c, fg_, bg_};
            written_[cy * cols_ + cx] = true;
        }
        ++cx;
        if (cx >= cols_ && !autowrap) cx = cols_;   // stays in the last column
    }

    std::vector<int> numbers(const std::string& p) const
    {
        // -1 marks a number left out: "5;;7" gives 5, -1, 7. Even an empty string gives one -1, so
        // callers may read v[0] unchecked.
        std::vector<int> v;
        int n = -1;
        for (char c : p) {
            if (c >= '0' && c <= '9') {
                n = (n < 0 ? 0 : n * 10) + (c - '0');
            } else if (c == ';') {
                v.push_back(n);
                n = -1;
            }
        }
        v.push_back(n);
        return v;
    }

    void sgr(const std::vector<int>& v)
    {
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A number left out means 0, so a bare ESC [ m resets both colours.
            const int n = v[i] < 0 ? 0 : v[i];
            if (n == 0) fg_ = bg_ = -1;
            else if (n >= 30 && n <= 37) fg_ = n - 30;
            else if (n >= 90 && n <= 97) fg_ = n - 90 + 8;
            else if (n >= 40 && n <= 47) bg_ = n - 40;
            else if (n >= 100 && n <= 107) bg_ = n - 100 + 8;
            else if (n == 39) fg_ = -1;
            else if (n == 49) bg_ = -1;
            else if ((n == 38 || n == 48) && i + 4 < v.size() && v[i + 1] == 2) {
                // 38;2;255;128;0 gives 0x1FF8000 as the foreground.
                const int rgb = 0x1000000 | (v[i + 2] << 16) | (v[i + 3] << 8) | v[i + 4];
                (n == 38 ? fg_ : bg_) = rgb;
                // Steps over the 2 and the three components, which would otherwise be read as
                // codes of their own.
                i += 4;
            } else ++unknown;
        }
    }

    void csi(char final_byte)
    {
        // The marker is kept apart from the numbers because it changes the meaning: with final
        // byte u, '>' pushes, '<' pops and '?' asks.
        const char lead = params_.empty() ? 0 : params_[0];
        const bool priv = lead == '?' || lead == '>' || lead == '<' || lead == '=';
        const std::vector<int> v = numbers(priv ? params_.substr(1) : params_);
        const int n0 = v[0];
        const int count = n0 < 1 ? 1 : n0;   // the parameter of a movement, 1 when left out
        if (!priv && final_byte == 'H') {
            // Row first, both counted from 1: "5;10" puts the cursor at cy 4, cx 9.
            cy = clamp(count - 1, 0, rows_ - 1);
            cx = clamp((v.size() > 1 && v[1] >= 1 ? v[1] : 1) - 1, 0, cols_ - 1);
        } else if (!priv && final_byte == 'C') {
            cx = clamp(cx + count, 0, cols_ - 1);
        } else if (!priv && final_byte == 'D') {
            // A pending wrap counts as the last column: from cx 80 of 80, one step left lands on
            // 78.
            cx = clamp((cx >= cols_ ? cols_ - 1 : cx) - count, 0, cols_ - 1);
        } else if (!priv && final_byte == 'A') {
            cy = clamp(cy - count, 0, rows_ - 1);
        } else if (!priv && final_byte == 'B') {
            cy = clamp(cy + count, 0, rows_ - 1);
        } else if (!priv && final_byte == 'G') {
            cx = clamp(count - 1, 0, cols_ - 1);
        } else if (!priv && final_byte == 'd') {
            cy = clamp(count - 1, 0, rows_ - 1);
        } else if (!priv && final_byte == 'r') {
            // The scroll region; the cursor goes home.
            top_ = n0 >= 1 ? n0 - 1 : 0;
            bottom_ = v.size() > 1 && v[1] >= 1 ? v[1] - 1 : rows_ - 1;
            // "3;10" gives rows 2 to 9. A reversed, one-row or too tall region falls back to the
            // whole screen.
            if (top_ >= bottom_ || bottom_ >= rows_) {
                top_ = 0;
                bottom_ = rows_ - 1;
            }
            cx = cy = 0;
        } else if (!priv && (final_byte == 'M' || final_byte == 'L')) {
            // Lines deleted or inserted at the cursor's row, inside the scroll region only.
            if (cy >= top_ && cy <= bottom_) {
                // The rows that move take their cells along; only the blank row that comes in
                // counts as written.
                auto move_row = [&](int to, int from) {
                    for (int x = 0; x < cols_; ++x) {
                        cells_[to * cols_ + x] = cells_[from * cols_ + x];
                        written_[to * cols_ + x] = written_[from * cols_ + x];
                    }
                };
                // One row per pass, stopping once everything from the cursor to the region's
                // bottom is blank: two rows from the bottom, a count of 9 makes two passes.
                for (int k = 0; k < count && k <= bottom_ - cy; ++k) {
                    const int blank = final_byte == 'M' ? bottom_ : cy;
                    if (final_byte == 'M') {
                        // Deleting copies from the top down and inserting from the bottom up, so
                        // that each row is read before it is overwritten.
                        for (int y = cy; y < bottom_; ++y) move_row(y, y + 1);
                    } else {
                        for (int y = bottom_; y > cy; --y) move_row(y, y - 1);
                    }
                    blank_row(blank);
                    for (int x = 0; x < cols_; ++x) written_[blank * cols_ + x] = true;
                }
                // One per sequence, not per line moved.
                ++scrolled_lines;
            }
            cx = 0;
        } else if (!priv && final_byte == 'J' && n0 == 2) {
            // Only the erase of the whole screen is known; other forms of J count as unknown. The
            // cursor stays where it is.
            clear(bg_);
        } else if (!priv && final_byte == 'm') {
            sgr(v);
        } else if (!priv && final_byte == 'c') {
            ++queries_da;
        } else if (lead == '?' && (final_byte == 'h' || final_byte == 'l')) {
            const bool on = final_byte == 'h';
            switch (n0) {
            // Both screens share one grid, so entering and leaving alike blank it, in the default
            // background; the main screen's earlier text does not come back.
            case 1049: alt_screen = on; clear(); break;
            case 25: cursor_visible = on; break;
            case 7: autowrap = on; break;
            case 2026: sync = on; break;
            case 1004: focus_reports = on; break;
            default: ++unknown;
            }
        } else if (lead == '>' && final_byte == 'u') {
            ++kitty_depth;
        } else if (lead == '<' && final_byte == 'u') {
            --kitty_depth;
        } else if (lead == '?' && final_byte == 'u') {
            ++queries_kitty;
        } else {
            ++unknown;
        }
    }

    void byte(unsigned char b)
    {
        // 0 is plain text, 1 follows an ESC, 2 collects CSI parameters, 3 collects the rest of a
        // UTF-8 character.
        switch (state_) {
        case 0:
            if (b == 0x1B) {
                state_ = 1;
            } else if (b == '\r') {
                cx = 0;
            } else if (b == '\n') {
                // On the region's bottom row or the screen's last row the feed is only counted;
                // the cells do not move.
                if (cy != bottom_ && cy + 1 < rows_) ++cy;
                else ++scrolls;
            } else if (b < 0x20 || b == 0x7F) {
                ++controls;
            } else if (b < 0x80) {
                put(b);
            } else if (b >= 0xC0) {
                // Keeps the payload bits of the lead byte. For E2 94 80 code_ starts at 2 with two
                // bytes left, then becomes 0x94 and finally 0x2500.
                code_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
                left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                state_ = 3;
            }
            return;
        case 1:
            if (b == '[') {
                state_ = 2;
                params_.clear();
            } else {
                // The byte after ESC is used up with it, so the pair counts once and does not show
                // as text.
                ++unknown;
                state_ = 0;
            }
            return;
        case 2:
            // Any byte outside this range ends the sequence and is taken as its final byte.
            if (b >= 0x20 && b <= 0x3F) {
                params_ += static_cast<char>(b);
            } else {
                state_ = 0;
                csi(static_cast<char>(b));
            }
            return;
        case 3:
            code_ = (code_ << 6) | (b & 0x3F);
            if (--left_ == 0) {
                put(code_);
                state_ = 0;
            }
            return;
        }
    }

    int cols_, rows_;
    // Members are initialised in the order declared, so rows_ must stay above bottom_.
    int top_ = 0, bottom_ = rows_ - 1;   // the scroll region
    std::vector<vt_cell> cells_;
    std::vector<bool> written_;
    int fg_ = -1, bg_ = -1;
    int state_ = 0;
    std::string params_;
    char32_t code_ = 0;
    int left_ = 0;
};
