// The key-state map's byte rule.
#include <gtest/gtest.h>

#include <vector>

#include "case_names.h"
#include "platform/virtual.h"
#include "screen/kblib.h"

namespace {

// Sends raw keyboard bytes to kblib_handler and compares the resulting key map entry and prefix
// bit with a table of expected values. The map and flags are globals, so the tests clear the map
// before they send input. The last test goes through the virtual backend instead, switching the
// handler on and off with kblib_init and kblib_kill.
struct byte_case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t index;
    int expected;   // entry after the bytes
    int prefix;     // bit 0 of kblib_flags after the bytes
};

void PrintTo(const byte_case& c, std::ostream* os) { *os << c.what; }

class KeyMap : public ::testing::TestWithParam<byte_case> {};

TEST_P(KeyMap, ByteRule)
{
    // An entry left at 1 by an earlier case would spoil those that expect a dropped byte to leave
    // 0.
    for (auto& e : kblib_map) e = 0;
    kblib_flags = 0;
    const byte_case& c = GetParam();
    for (std::uint8_t b : c.bytes) kblib_handler(b);
    EXPECT_EQ(kblib_map[c.index], c.expected) << c.what;
    EXPECT_EQ(kblib_flags & 1, c.prefix) << c.what;
}

// A release is the press code plus 0x80, so 0xD0 clears entry 0x50. In the fake shift release case
// 0xAA would clear 0x2A, but the prefix drops it and the entry stays 1.
INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyMap,
    ::testing::Values(byte_case{"make", {0x50}, 0x50, 1, 0},
                      byte_case{"make then break", {0x50, 0xD0}, 0x50, 0, 0},
                      byte_case{"fake shift after prefix is dropped", {0xE0, 0x2A}, 0x2A, 0, 0},
                      byte_case{"fake shift release after prefix is dropped", {0x2A, 0xE0, 0xAA}, 0x2A, 1, 0},
                      byte_case{"left shift alone", {0x2A}, 0x2A, 1, 0},
                      byte_case{"prefix is cleared after the dropped byte", {0xE0, 0x2A, 0x2A}, 0x2A, 1, 0},
                      byte_case{"grey up lands on keypad 8", {0xE0, 0x48}, 0x48, 1, 0},
                      byte_case{"grey up released", {0xE0, 0x48, 0xE0, 0xC8}, 0x48, 0, 0},
                      byte_case{"double prefix keeps it set", {0xE0, 0xE0}, 0x2A, 0, 1},
                      byte_case{"double prefix then fake shift", {0xE0, 0xE0, 0x2A}, 0x2A, 0, 0},
                      byte_case{"right shift after prefix is recorded", {0xE0, 0x36}, 0x36, 1, 0},
                      byte_case{"right ctrl is ctrl", {0xE0, 0x1D}, 0x1D, 1, 0},
                      byte_case{"0xE1 clears entry 0x61", {0x61, 0xE1}, 0x61, 0, 0}),
    case_names::described{});

TEST(KeyMapSource, RightCtrlWithGIsCtrlG)
{
    // The flags need no reset, since the leading 0xE0 sets the prefix bit whatever it was.
    for (auto& e : kblib_map) e = 0;
    for (std::uint8_t b : {0xE0, 0x1D, 0x22}) kblib_handler(b);
    EXPECT_TRUE(kblib_map[key_ctrl] && kblib_map[key_g]);
}

TEST(KeyMapSource, DetachedKeysGoToTheCharacterReadAndTheMapKeepsItsState)
{
    plat::virtual_backend vb;
    plat::use(&vb);
    for (auto& e : kblib_map) e = 0;
    kblib_init();
    vb.press(key_ctrl);
    vb.poll();
    EXPECT_EQ(kblib_map[key_ctrl], 1);
    kblib_kill();
    vb.press(key_esc);
    vb.release(key_esc);
    vb.release(key_ctrl);
    EXPECT_EQ(vb.read_char(), 27);
    EXPECT_EQ(kblib_map[key_esc], 0);
    EXPECT_EQ(kblib_map[key_ctrl], 1);   // still 1: its release went to the console
    kblib_init();
    // Without the second kblib_init this press would go to the character read, as the previous one
    // did.
    vb.press(key_esc);
    vb.poll();
    EXPECT_EQ(kblib_map[key_esc], 1);
}

}  // namespace
