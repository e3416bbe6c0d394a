// Hex digits typed as fast as a person types, up to 30 keys a second, into the data edit mode
// of a real terminal: tmux, which sends no releases, and a pty that speaks the kitty protocol
// with presses and releases. Every digit must land on its own nibble, none lost, none doubled,
// although the edit loop takes about 160 ms for each one and the digits pile up behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kitty_pty.h"
#include "tmux_shell.h"
#include "tools/romgen.h"

namespace {

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 32 digits, each one different from the one before (a terminal without releases cannot tell
// a second press of the same key from its autorepeat), with all sixteen digit keys.
const std::string digits = "0123456789abcdef1032547698badcfe";
// A pane row holds 12 nibbles and the cursor does not wrap: the digits fill two rows and a
// third one in part, with the cursor taken to the start of the next row in between.
const int runs[] = {12, 12, 8};

// Window 1 lies at screen row 12; the data pane's bytes are at columns 25, 28 ... 40 of its
// rows 2 to 9.
constexpr int pane_x = 25, pane_y = 14;

const romgen::bytes& image()
{
    static const romgen::bytes b = romgen::make_image({});
    return b;
}

std::string hex_row(const romgen::bytes& b, std::size_t from)
{
    std::string out;
    char cell[4];
    for (std::size_t k = from; k < from + 6; ++k) {
        std::snprintf(cell, sizeof cell, k + 1 < from + 6 ? "%02X " : "%02X", b[k]);
        out += cell;
    }
    return out;
}

// The first three rows of the data pane as they must read after the commit: the image's first
// 18 bytes with the 32 digits over the first 16.
std::vector<std::string> expected_rows()
{
    romgen::bytes b(image().begin(), image().begin() + 18);
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const int v = std::stoi(std::string(1, digits[k]), nullptr, 16);
        std::uint8_t& byte = b[k / 2];
        byte = static_cast<std::uint8_t>(k % 2 == 0 ? (v << 4) | (byte & 0x0F) : (byte & 0xF0) | v);
    }
    return {hex_row(b, 0), hex_row(b, 6), hex_row(b, 12)};
}

// How many of the 32 typed nibbles and of their 16 bytes read right in `rows`.
std::string right_digits(const std::vector<std::string>& rows)
{
    const std::vector<std::string> want = expected_rows();
    auto right = [&](std::size_t k) {
        const std::size_t row = k / 12, column = 3 * ((k % 12) / 2) + k % 2;
        return rows[row].size() > column && rows[row][column] == want[row][column];
    };
    int nibbles = 0, bytes = 0;
    for (std::size_t k = 0; k < digits.size(); ++k) nibbles += right(k);
    for (std::size_t k = 0; k < digits.size(); k += 2) bytes += right(k) && right(k + 1);
    return std::to_string(nibbles) + " of 32 digits and " + std::to_string(bytes) + " of 16 bytes right";
}

// One terminal seen through what the tests need: keys out, the cursor and the pane's rows in.
struct keyboard {
    std::function<void(char, clock_type::time_point, clock_type::time_point)> digit;   // press, release
    std::function<void(const std::string&)> key;   // "Left", "Down", "C-s"
    std::function<std::pair<int, int>()> cursor;
    std::function<std::string(int)> row;            // screen row, columns 25-41
    std::function<void(int)> wait_ms;
};

// Waits until the cursor and the pane rows have not changed for 600 ms (the digits of a run
// have all been taken), at most 15 s.
void wait_quiet(const keyboard& k)
{
    auto state = [&] {
        const std::pair<int, int> at = k.cursor();
        return std::to_string(at.first) + "," + std::to_string(at.second) + k.row(pane_y) + k.row(pane_y + 1) + k.row(pane_y + 2);
    };
    std::string last = state();
    const auto end = clock_type::now() + std::chrono::seconds(15);
    auto since = clock_type::now();
    while (clock_type::now() < end && clock_type::now() - since < milliseconds(600)) {
        k.wait_ms(40);
        const std::string now = state();
        if (now != last) {
            last = now;
            since = clock_type::now();
        }
    }
}

// Takes the cursor to the first nibble of the next row at a typist's pace: one key, then the
// wait until the cursor has moved.
void next_row(const keyboard& k)
{
    auto moved = [&](std::pair<int, int> from) {
        for (int t = 0; t < 50 && k.cursor() == from; ++t) k.wait_ms(20);
    };
    std::pair<int, int> at = k.cursor();
    k.key("Down");
    moved(at);
    for (int n = 0; n < 12 && k.cursor().first > pane_x; ++n) {
        at = k.cursor();
        k.key("Left");
        moved(at);
    }
}

// Types the digits in their runs with `interval_ms` between presses, each held `hold_ms`,
// commits them with Ctrl+S and returns the three pane rows.
std::vector<std::string> type_digits(const keyboard& k, int interval_ms, int hold_ms)
{
    std::size_t next = 0;
    for (int run : runs) {
        const auto t0 = clock_type::now() + milliseconds(50);
        for (int i = 0; i < run; ++i) {
            const auto press = t0 + milliseconds(i * interval_ms);
            k.digit(digits[next++], press, press + milliseconds(hold_ms));
        }
        wait_quiet(k);
        if (next < digits.size()) next_row(k);
    }
    k.key("C-s");   // the commit redraws the pane from the image
    k.wait_ms(500);
    return {k.row(pane_y), k.row(pane_y + 1), k.row(pane_y + 2)};
}

// ==== tmux: no releases ====

// kevo in the pane with the sample image loaded, its data edit mode open on the first nibble.
void start_data_edit(tmux_shell::pane& p)
{
    p.write_file("GAME.SMC", image());
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    ASSERT_TRUE(open_workspace(p, "KEVO SAMPLE ROM")) << p.screen().dump();
    p.key("M-d");
    ASSERT_TRUE(p.wait_for([&](const vt&) { return p.cursor() == std::pair{pane_x, pane_y}; }))
        << p.screen().dump();
}

class TmuxTyping : public ::testing::TestWithParam<int> {};

TEST_P(TmuxTyping, ThirtyTwoDigitsLandOnThirtyTwoNibbles)
{
    using namespace tmux_shell;
    pane p;
    ASSERT_NO_FATAL_FAILURE(start_data_edit(p));

    control_client typist(p);
    keyboard k;
    k.digit = [&](char c, clock_type::time_point at, clock_type::time_point) {
        std::this_thread::sleep_until(at);
        typist.command(std::string("send-keys -l ") + c);
    };
    k.key = [&](const std::string& name) { typist.command("send-keys " + name); };
    k.cursor = [&] { return p.cursor(); };
    k.row = [&](int y) { return p.screen().row_text(y, pane_x, pane_x + 17); };
    k.wait_ms = [](int ms) { std::this_thread::sleep_for(milliseconds(ms)); };

    const std::vector<std::string> rows = type_digits(k, GetParam(), 0);
    EXPECT_EQ(rows, expected_rows()) << right_digits(rows) << "\n" << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("Alt_D")) << p.screen().dump();
}

INSTANTIATE_TEST_SUITE_P(Intervals, TmuxTyping, ::testing::Values(100, 50, 33),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// The Enter that opens the file-name prompt and the name behind it in one burst, 40 ms apart,
// while the dialog still pauses after Up: the keys that came before the prompt took the handler
// reach it, the eleven Backspaces too, although a terminal without releases sends them as it
// sends a held key's autorepeat.
TEST(TmuxTypingBurst, TheFileNamePromptGetsTheKeysTypedWithItsOpening)
{
    using namespace tmux_shell;
    pane p;
    ASSERT_NO_FATAL_FAILURE(start_data_edit(p));
    p.key("4");
    ASSERT_TRUE(p.wait_row(pane_y, "48 18")) << p.screen().dump();
    std::this_thread::sleep_for(milliseconds(300));
    p.key("C-s");
    std::this_thread::sleep_for(milliseconds(300));
    p.key("Escape");
    ASSERT_TRUE(p.wait_gone("ACT. WINDOW :  DATA")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("Save═File?")) << p.screen().dump();

    std::vector<std::string> keys = {"Up", "Enter"};
    keys.insert(keys.end(), 11, "BSpace");   // the loaded file's name goes
    // The name, Enter, and a key for the note that the file was saved.
    for (const char* k : {"n", "e", "w", ".", "s", "m", "c", "Enter", "Space"}) keys.push_back(k);
    control_client typist(p);
    const auto t0 = clock_type::now();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::this_thread::sleep_until(t0 + milliseconds(40 * static_cast<int>(i)));
        typist.command("send-keys " + std::string(keys[i] == "." ? "-l ." : keys[i]));
    }
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    romgen::bytes edited = image();
    edited[0] = static_cast<std::uint8_t>(0x40 | (edited[0] & 0x0F));
    std::ifstream in(p.dir() / "new.smc", std::ios::binary);
    ASSERT_TRUE(in.good()) << "no new.smc\n" << p.screen().dump();
    EXPECT_EQ(romgen::bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), edited);
    p.key("Escape");
    EXPECT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

// ==== kitty: presses and releases ====

struct kitty_case {
    int interval_ms;
    int hold_ms;   // longer than the interval: the next key goes down before this one is up
};

void PrintTo(const kitty_case& c, std::ostream* out)
{
    *out << c.interval_ms << " ms apart, each held " << c.hold_ms << " ms";
}

class KittyTyping : public ::testing::TestWithParam<kitty_case> {};

std::string kitty_key(const std::string& code, bool release) { return "\x1b[" + code + (release ? ";1:3u" : "u"); }

TEST_P(KittyTyping, ThirtyTwoDigitsLandOnThirtyTwoNibbles)
{
    kitty_pty::kitty_terminal t({{"GAME.SMC", image()}});
    ASSERT_TRUE(t.wait_for([&] { return t.bar_row() == 11 && t.screen.kitty_depth == 1; })) << t.screen.dump();
    auto tap = [&](const std::string& press, const std::string& release) {
        t.send(press);
        t.run_for(30);
        t.send(release);
    };
    auto shows = [&](const std::string& text) {
        return t.wait_for([&] { return t.screen.dump().find(text) != std::string::npos; });
    };
    tap(kitty_key("13", false), kitty_key("13", true));
    ASSERT_TRUE(shows("GAME.SMC")) << t.screen.dump();
    tap(kitty_key("13", false), kitty_key("13", true));
    ASSERT_TRUE(shows("KEVO SAMPLE ROM")) << t.screen.dump();
    tap(kitty_key("27", false), kitty_key("27", true));
    ASSERT_TRUE(t.wait_for([&] { return t.bar_row() == 11; })) << t.screen.dump();
    tap("\x1b[B", "\x1b[1;1:3B");
    ASSERT_TRUE(t.wait_for([&] { return t.bar_row() == 12; })) << t.screen.dump();
    tap(kitty_key("13", false), kitty_key("13", true));
    ASSERT_TRUE(shows("Alt_D")) << t.screen.dump();
    t.send("\x1b[57443;3u");   // Alt down, D, both up
    t.run_for(20);
    tap("\x1b[100;3u", "\x1b[100;3:3u");
    t.send("\x1b[57443;1:3u");
    ASSERT_TRUE(t.wait_for([&] { return t.screen.cx == pane_x && t.screen.cy == pane_y; })) << t.screen.dump();

    // Presses and releases in the order of their times, so that a release that is due before
    // the next press goes first.
    struct timed {
        clock_type::time_point at;
        std::string bytes;
    };
    std::vector<timed> pending;
    auto flush_until = [&](clock_type::time_point limit) {
        std::stable_sort(pending.begin(), pending.end(), [](const timed& a, const timed& b) { return a.at < b.at; });
        while (!pending.empty() && pending.front().at <= limit) {
            t.send_at(pending.front().at, pending.front().bytes);
            pending.erase(pending.begin());
        }
    };
    keyboard k;
    k.digit = [&](char c, clock_type::time_point press, clock_type::time_point release) {
        const std::string code = std::to_string(static_cast<int>(c));
        pending.push_back({press, kitty_key(code, false)});
        pending.push_back({release, kitty_key(code, true)});
        flush_until(press);
    };
    auto arrow = [](char final_byte, bool release) {
        return std::string(release ? "\x1b[1;1:3" : "\x1b[") + final_byte;
    };
    k.key = [&](const std::string& name) {
        flush_until(clock_type::time_point::max());
        if (name == "C-s") {
            t.send("\x1b[57442;5u\x1b[115;5u");
            t.run_for(30);
            t.send("\x1b[115;5:3u\x1b[57442;1:3u");
            return;
        }
        const char final_byte = name == "Down" ? 'B' : 'D';
        tap(arrow(final_byte, false), arrow(final_byte, true));
    };
    k.cursor = [&] {
        flush_until(clock_type::time_point::max());
        return std::pair{t.screen.cx, t.screen.cy};
    };
    k.row = [&](int y) { return t.screen.row_text(y, pane_x, pane_x + 17); };
    k.wait_ms = [&](int ms) {
        flush_until(clock_type::time_point::max());
        t.run_for(ms);
    };

    const kitty_case c = GetParam();
    const std::vector<std::string> rows = type_digits(k, c.interval_ms, c.hold_ms);
    EXPECT_EQ(rows, expected_rows()) << right_digits(rows) << "\n" << t.screen.dump();
}

INSTANTIATE_TEST_SUITE_P(Intervals, KittyTyping,
                         ::testing::Values(kitty_case{100, 50}, kitty_case{50, 25}, kitty_case{33, 16},
                                           kitty_case{33, 60}),
                         [](const auto& info) {
                             return std::to_string(info.param.interval_ms) + "ms_held" +
                                    std::to_string(info.param.hold_ms) + "ms";
                         });

}  // namespace
