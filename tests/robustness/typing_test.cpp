// Keys typed faster than the loops take them, on the virtual platform, whose scripted presses
// and releases reach the map by the same pass rules as a terminal's kitty-protocol events: every
// press acts once, in the order it came, however quick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/kblib.h"
#include "session.h"
#include "tools/romgen.h"

namespace {

const bytes& image()
{
    static const bytes b = romgen::make_image({});
    return b;
}

// Main menu -> FILE MENU -> the first file -> back -> DISASSEMBLE -> Alt+D.
void open_data_edit(session& s)
{
    s.tap(key_enter).tap(key_enter).tap(key_esc);
    s.tap(key_down).tap(key_enter);
    s.press(key_alt).wait_ms(10).press(key_d).wait_ms(50).release(key_d).release(key_alt).settle();
}

std::uint8_t digit_key(char c)
{
    static const std::string order = "0123456789abcdef";
    static constexpr std::uint8_t keys[16] = {key_0, key_1, key_2, key_3, key_4, key_5, key_6, key_7,
                                              key_8, key_9, key_a, key_b, key_c, key_d, key_e, key_f};
    return keys[order.find(c)];
}

// Presses and releases at their times from now, each key pressed `interval_ms` after the one
// before and held `hold_ms`; then the program settles.
void type_keys(session& s, const std::vector<std::uint8_t>& keys, int interval_ms, int hold_ms)
{
    struct timed {
        std::int64_t at;
        bool press;
        std::uint8_t key;
    };
    std::vector<timed> events;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::int64_t at = static_cast<std::int64_t>(i) * interval_ms;
        events.push_back({at, true, keys[i]});
        events.push_back({at + hold_ms, false, keys[i]});
    }
    std::stable_sort(events.begin(), events.end(), [](const timed& a, const timed& b) { return a.at < b.at; });
    const std::int64_t t0 = s.vb.now();
    for (const timed& e : events) {
        s.wait_ms(t0 + e.at - s.vb.now());
        if (e.press) s.press(e.key);
        else s.release(e.key);
    }
    s.settle();
}

struct typing_case {
    int interval_ms;
    int hold_ms;
};

void PrintTo(const typing_case& c, std::ostream* out)
{
    *out << c.interval_ms << " ms apart, each held " << c.hold_ms << " ms";
}

class FastDigits : public ::testing::TestWithParam<typing_case> {};

// 32 digits into the data edit mode, each one a nibble further on, although the edit loop takes
// 160 ms for each: they wait and come one a pass. A pane row holds 12 nibbles and the cursor does
// not wrap, so the digits go into three rows, with the cursor taken to the next row in between.
TEST_P(FastDigits, EveryDigitLandsOnItsOwnNibble)
{
    const std::string digits = "0123456789abcdef1032547698badcfe";
    session s{{{"GAME.SMC", image()}}};
    open_data_edit(s);
    ASSERT_EQ(s.vb.cursor_x(), 25) << s.dump();
    std::size_t next = 0;
    for (int run : {12, 12, 8}) {
        std::vector<std::uint8_t> keys;
        for (int i = 0; i < run; ++i) keys.push_back(digit_key(digits[next++]));
        type_keys(s, keys, GetParam().interval_ms, GetParam().hold_ms);
        if (next == digits.size()) break;
        s.tap(key_down, true);
        for (int i = 0; i < 11; ++i) s.tap(key_left, true);
    }
    s.chord(key_ctrl, key_s);   // the commit redraws the pane from the image
    EXPECT_EQ(s.text(14, 25, 42), "01 23 45 67 89 AB") << s.dump();
    EXPECT_EQ(s.text(15, 25, 42), "CD EF 10 32 54 76") << s.dump();
    EXPECT_EQ(s.text(16, 25, 42), "98 BA DC FE 8F 8D") << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Speeds, FastDigits,
                         ::testing::Values(typing_case{100, 50}, typing_case{50, 25}, typing_case{33, 16},
                                           typing_case{33, 60}, typing_case{10, 5}),
                         [](const auto& info) {
                             return std::to_string(info.param.interval_ms) + "ms_held" +
                                    std::to_string(info.param.hold_ms) + "ms";
                         });

// The main menu's bar row (11 FILE MENU ... 14 QUIT).
int bar_row(const session& s)
{
    for (int y = 11; y <= 14; ++y)
        if (s.attr(40, y) == 0x4F) return y;
    return -1;
}

// A second tap that comes and goes while the menu pauses after the first still moves the bar.
TEST(QuickTaps, ASecondTapDuringThePauseMovesAgain)
{
    session s;
    ASSERT_EQ(bar_row(s), 11) << s.dump();
    s.press(key_down, true).wait_ms(10).release(key_down, true).wait_ms(20);
    s.press(key_down, true).wait_ms(10).release(key_down, true).settle();
    EXPECT_EQ(bar_row(s), 13) << s.dump();
}

// The name typed in one burst with the Enter that opens the prompt, while the dialog still
// pauses after Up: the keys that came before the prompt took the handler reach it too.
TEST(QuickTaps, TheFileNamePromptGetsTheKeysTypedWithItsOpening)
{
    session s{{{"GAME.SMC", image()}}};
    open_data_edit(s);
    s.tap(key_4).chord(key_ctrl, key_s).tap(key_esc).tap(key_esc);
    ASSERT_EQ(s.text(10, 29, 51), "╔═════Save═File?═════╗") << s.dump();
    std::vector<std::uint8_t> keys = {key_up, key_enter};
    keys.insert(keys.end(), 11, key_backspace);   // the loaded file's name goes
    constexpr std::uint8_t key_stop = 0x34;
    for (std::uint8_t k : std::initializer_list<std::uint8_t>{key_n, key_e, key_w, key_stop, key_s, key_m, key_c, key_enter})
        keys.push_back(k);   // new.smc
    type_keys(s, keys, 40, 20);
    bytes edited = image();
    edited[0] = static_cast<std::uint8_t>(0x40 | (edited[0] & 0x0F));
    ASSERT_TRUE(s.exists("new.smc")) << s.dump();
    EXPECT_EQ(s.read("new.smc"), edited);
    EXPECT_EQ(s.read("GAME.SMC"), image());
}

}  // namespace
