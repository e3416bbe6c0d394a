// Terminal input to set-1 scan codes: the decoder's sequences and the router's release timing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keydecode.h"

using plat::key_decoder;
using plat::key_router;
using plat::key_stroke;
using bytes = std::vector<std::uint8_t>;

namespace {

// Feeds `in` to a decoder (`kitty` as after the protocol was detected) and every stroke to an
// attached router while the program waits in poll(), then lets passes go by until the keys are
// done with: the set-1 bytes that reached the handler, in order.
bytes keys_of(const std::string& in, bool kitty = false)
{
    key_decoder d;
    d.set_kitty(kitty);
    key_router r;
    r.set_attached(true);
    r.next_pass();
    d.feed(in, 0);
    d.elapse(1000);
    key_stroke s;
    while (d.take(s)) r.stroke(s, 1000);
    for (int pass = 0; pass < 4; ++pass) {
        r.next_pass(1000);
        r.release_due(1000);
    }
    return r.bytes;
}

// The characters that a prompt reads for `in` while the handler is detached.
std::vector<int> chars_of(const std::string& in, bool kitty = false)
{
    key_decoder d;
    d.set_kitty(kitty);
    key_router r;
    d.feed(in, 0);
    d.elapse(1000);
    key_stroke s;
    while (d.take(s)) r.stroke(s, 1000);
    r.next_pass(1000);
    EXPECT_TRUE(r.bytes.empty()) << "no key reaches the map while the handler is detached";
    std::vector<int> out;
    int c = 0;
    while (r.take_char(c)) out.push_back(c);
    return out;
}

std::string hex(const bytes& b)
{
    std::string out;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        out += buf;
    }
    return out;
}

struct key_case {
    const char* name;
    std::string in;
    bytes out;
};

TEST(KeyDecoder, LegacySequencesMakeAndBreakTheirKeys)
{
    const key_case cases[] = {
        {"Up CSI", "\x1b[A", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Up SS3", "\x1bOA", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Down CSI", "\x1b[B", {0xE0, 0x50, 0xE0, 0xD0}},
        {"Down SS3", "\x1bOB", {0xE0, 0x50, 0xE0, 0xD0}},
        {"Right", "\x1b[C", {0xE0, 0x4D, 0xE0, 0xCD}},
        {"Left SS3", "\x1bOD", {0xE0, 0x4B, 0xE0, 0xCB}},
        {"Home CSI H", "\x1b[H", {0xE0, 0x47, 0xE0, 0xC7}},
        {"Home SS3 H", "\x1bOH", {0xE0, 0x47, 0xE0, 0xC7}},
        {"Home 1~", "\x1b[1~", {0xE0, 0x47, 0xE0, 0xC7}},
        {"Home 7~", "\x1b[7~", {0xE0, 0x47, 0xE0, 0xC7}},
        {"End CSI F", "\x1b[F", {0xE0, 0x4F, 0xE0, 0xCF}},
        {"End 4~", "\x1b[4~", {0xE0, 0x4F, 0xE0, 0xCF}},
        {"End 8~", "\x1b[8~", {0xE0, 0x4F, 0xE0, 0xCF}},
        {"Ins", "\x1b[2~", {0xE0, 0x52, 0xE0, 0xD2}},
        {"Del", "\x1b[3~", {0xE0, 0x53, 0xE0, 0xD3}},
        {"PgUp", "\x1b[5~", {0xE0, 0x49, 0xE0, 0xC9}},
        {"PgDn", "\x1b[6~", {0xE0, 0x51, 0xE0, 0xD1}},
        {"F1 SS3", "\x1bOP", {0x3B, 0xBB}},
        {"F2 SS3", "\x1bOQ", {0x3C, 0xBC}},
        {"F2 12~", "\x1b[12~", {0x3C, 0xBC}},
        {"F2 Linux console", "\x1b[[B", {0x3C, 0xBC}},
        {"F3 13~", "\x1b[13~", {0x3D, 0xBD}},
        {"F7", "\x1b[18~", {0x41, 0xC1}},
        {"F12", "\x1b[24~", {0x58, 0xD8}},
        {"Ctrl+Up", "\x1b[1;5A", {0x1D, 0xE0, 0x48, 0x9D, 0xE0, 0xC8}},
        {"Shift+F2 xterm", "\x1b[1;2Q", {0x2A, 0x3C, 0xAA, 0xBC}},
        {"Alt+D", "\x1b" "d", {0x38, 0x20, 0xB8, 0xA0}},
        {"Ctrl+G", "\x07", {0x1D, 0x22, 0x9D, 0xA2}},
        {"Ctrl+E", "\x05", {0x1D, 0x12, 0x9D, 0x92}},
        {"Ctrl+O", "\x0f", {0x1D, 0x18, 0x9D, 0x98}},
        {"Ctrl+S", "\x13", {0x1D, 0x1F, 0x9D, 0x9F}},
        {"= key", "=", {0x0D, 0x8D}},
        {"+ is Shift with =", "+", {0x2A, 0x0D, 0xAA, 0x8D}},
        {"minus", "-", {0x0C, 0x8C}},
        {"digit 0", "0", {0x0B, 0x8B}},
        {"digit 1", "1", {0x02, 0x82}},
        {"digit 9", "9", {0x0A, 0x8A}},
        {"a", "a", {0x1E, 0x9E}},
        {"A with Shift", "A", {0x2A, 0x1E, 0xAA, 0x9E}},
        {"c", "c", {0x2E, 0xAE}},
        {"f", "f", {0x21, 0xA1}},
        {"F with Shift", "F", {0x2A, 0x21, 0xAA, 0xA1}},
        {"Enter CR", "\r", {0x1C, 0x9C}},
        {"Enter LF", "\n", {0x1C, 0x9C}},
        {"Backspace DEL", "\x7f", {0x0E, 0x8E}},
        {"Backspace BS", "\x08", {0x0E, 0x8E}},
        {"Tab", "\t", {0x0F, 0x8F}},
        {"Shift+Tab", "\x1b[Z", {0x2A, 0x0F, 0xAA, 0x8F}},
        {"space", " ", {0x39, 0xB9}},
        {"Alt+D from xterm's eight-bit input is U+00E4", "\xc3\xa4", {0x38, 0x20, 0xB8, 0xA0}},
        {"Alt+Space is U+00A0", "\xc2\xa0", {0x38, 0x39, 0xB8, 0xB9}},
        {"Alt+Shift+D is U+00C4", "\xc3\x84", {0x2A, 0x38, 0x20, 0xAA, 0xB8, 0xA0}},
        {"Alt+Backspace is U+00FF", "\xc3\xbf", {0x38, 0x0E, 0xB8, 0x8E}},
        {"other text outside ASCII is no key", "\xe2\x82\xac\xc4\x80\xc2\x9f\xf0\x9f\x98\x80", {}},
        {"a character cut short is dropped", "\xc3" "a", {0x1E, 0x9E}},
        {"unknown sequence", "\x1b[99~", {}},
        {"overlong sequence is dropped whole", "\x1b[" + std::string(100, '1') + "~a", {0x1E, 0x9E}},
        {"control byte cuts a sequence", "\x1b[1\r", {0x1C, 0x9C}},
        {"focus report is no key", "\x1b[I", {}},
    };
    for (const key_case& c : cases) EXPECT_EQ(hex(keys_of(c.in)), hex(c.out)) << c.name;
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterItsTimeout)
{
    key_decoder d;
    key_stroke s;
    d.feed(0x1B, 100);
    ASSERT_EQ(d.deadline(), 100 + plat::esc_timeout_ms);
    d.elapse(100 + plat::esc_timeout_ms - 1);
    EXPECT_FALSE(d.take(s)) << "a sequence may still follow";
    d.elapse(100 + plat::esc_timeout_ms);
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.scan, 0x01);
    EXPECT_EQ(s.mods, 0);
    EXPECT_FALSE(d.deadline());

    // A letter that comes later than the timeout is a key of its own, not Alt with it.
    d.feed(0x1B, 200);
    d.feed('d', 200 + plat::esc_timeout_ms + 1);
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.scan, 0x01);
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.scan, 0x20);
    EXPECT_EQ(s.mods, 0);

    // ESC [ that stops short is Alt with '['.
    d.feed("\x1b[", 300);
    d.elapse(400);
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.scan, 0x1A);
    EXPECT_EQ(s.mods, plat::mod_alt);
}

TEST(KeyDecoder, KittyEventsMapToMakeRepeatAndBreak)
{
    const key_case cases[] = {
        {"Down press, repeat, release", "\x1b[B\x1b[1;1:2B\x1b[1;1:3B", {0xE0, 0x50, 0xE0, 0x50, 0xE0, 0xD0}},
        {"a press and release", "\x1b[97u\x1b[97;1:3u", {0x1E, 0x9E}},
        {"Esc release", "\x1b[27;1:3u", {0x81}},
        {"Enter press, no release yet", "\x1b[13u", {0x1C}},
        {"Backspace", "\x1b[127;1:1u", {0x0E}},
        {"left Ctrl is a key of its own", "\x1b[57442;5u", {0x1D}},
        {"right Ctrl is grey", "\x1b[57448;5u", {0xE0, 0x1D}},
        {"left Alt", "\x1b[57443;3:1u", {0x38}},
        {"right Alt", "\x1b[57449;3u", {0xE0, 0x38}},
        {"left Shift", "\x1b[57441;2u", {0x2A}},
        {"right Shift", "\x1b[57447;2u", {0x36}},
        {"Ctrl then G, modifiers not made twice", "\x1b[57442;5u\x1b[103;5u", {0x1D, 0x22}},
        {"F2", "\x1b[Q", {0x3C}},
        {"F3 is 13~", "\x1b[13~", {0x3D}},
        {"Home with modifiers form", "\x1b[1;1:1H", {0xE0, 0x47}},
        {"PgDn release", "\x1b[6;1:3~", {0xE0, 0xD1}},
        {"keypad 8 is the Up entry", "\x1b[57407u", {0x48}},
        {"keypad Enter", "\x1b[57414u", {0xE0, 0x1C}},
        {"keys without a PC key", "\x1b[57376u\x1b[233u", {}},
    };
    for (const key_case& c : cases) EXPECT_EQ(hex(keys_of(c.in, true)), hex(c.out)) << c.name;
}

TEST(KeyDecoder, RepliesOfTheTerminalAreNotKeys)
{
    key_decoder d;
    d.feed("\x1b[?0u\x1b[?62;22c", 0);
    key_stroke s;
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.kind, key_stroke::type::kitty_flags);
    EXPECT_EQ(s.value, 0);
    ASSERT_TRUE(d.take(s));
    EXPECT_EQ(s.kind, key_stroke::type::device_attrs);
    EXPECT_FALSE(d.take(s));
}

TEST(KeyDecoder, DetachedKeysAreCharactersForThePrompts)
{
    struct char_case {
        const char* name;
        std::string in;
        bool kitty;
        std::vector<int> out;
    };
    const char_case cases[] = {
        {"printable as typed", "0x8Fa", false, {'0', 'x', '8', 'F', 'a'}},
        {"Enter", "\r", false, {13}},
        {"Backspace", "\x7f\x08", false, {8, 8}},
        {"Tab", "\t", false, {9}},
        {"Esc after its timeout", "\x1b", false, {27}},
        {"Up has no character", "\x1b[A", false, {0, 0x48}},
        {"F2", "\x1bOQ", false, {0, 0x3C}},
        {"Home", "\x1b[1~", false, {0, 0x47}},
        {"Ctrl+G is its control code", "\x07", false, {7}},
        {"Alt+D has no character", "\x1b" "d", false, {0, 0x20}},
        {"nor has Alt+D as U+00E4, nor any of U+00A0-U+00FF", "\xc3\xa4\xc2\xa0\xc3\xbf", false,
         {0, 0x20, 0, 0x39, 0, 0x0E}},
        {"kitty text", "\x1b[97u\x1b[97;1:3u", true, {'a'}},
        {"kitty shift gives upper case", "\x1b[57441;2u\x1b[97;2u\x1b[49;2u", true, {'A', '!'}},
        {"kitty repeat types again", "\x1b[48u\x1b[48;1:2u\x1b[48;1:3u", true, {'0', '0'}},
        {"kitty Enter, Backspace, Esc", "\x1b[13u\x1b[127u\x1b[27u", true, {13, 8, 27}},
        {"kitty Down", "\x1b[B", true, {0, 0x50}},
        {"kitty keypad digit", "\x1b[57401u", true, {'2'}},
    };
    for (const char_case& c : cases) EXPECT_EQ(chars_of(c.in, c.kitty), c.out) << c.name;
}

// ==== The router and the program's passes ====

key_stroke legacy_down()
{
    key_stroke s;
    s.scan = 0x50;
    s.extended = true;
    s.legacy = true;
    return s;
}

// What arrives during one pass of a polling loop: bytes while the program waits in poll() at
// the pass's start, and bytes while it pauses in its middle.
struct pass_input {
    std::string at_start;
    std::string in_pause;
};

std::string trimmed_hex(const bytes& b)
{
    std::string out = hex(b);
    if (!out.empty()) out.pop_back();
    return out;
}

// Runs an attached router through one 160 ms pass per input (a pass of the edit loop), then
// through passes without input until `passes` have gone by: what reached the handler in each.
std::vector<std::string> passes_of(const std::vector<pass_input>& in, bool kitty, std::size_t passes)
{
    key_decoder d;
    d.set_kitty(kitty);
    key_router r;
    r.set_attached(true);
    std::int64_t now = 0;
    auto feed = [&](const std::string& b) {
        d.feed(b, now);
        key_stroke s;
        while (d.take(s)) r.stroke(s, now);
    };
    std::vector<std::string> out;
    for (std::size_t p = 0; p < passes; ++p) {
        r.next_pass(now);
        r.release_due(now);
        if (p < in.size()) feed(in[p].at_start);
        r.enter_pause();
        now += 80;
        if (p < in.size()) feed(in[p].in_pause);
        r.release_due(now);
        now += 80;
        r.leave_pause();
        out.push_back(trimmed_hex(r.bytes));
        r.bytes.clear();
    }
    return out;
}

struct pass_case {
    const char* name;
    bool kitty;
    std::vector<pass_input> in;
    std::vector<std::string> out;   // per pass
};

TEST(KeyRouter, EveryKeyIsSeenByWholePassesInTheOrderItCame)
{
    const std::string down = "\x1b[B", down_repeat = "\x1b[1;1:2B", down_release = "\x1b[1;1:3B";
    const pass_case cases[] = {
        // Terminals without releases.
        {"a tap is seen by exactly one whole pass", false, {{down, ""}}, {"E0 50", "E0 D0", ""}},
        {"a key that comes during a pause waits for the next pass", false, {{"", down}},
         {"", "E0 50", "E0 D0", ""}},
        {"keys that come together are made one a pass, in order", false, {{"", "123"}},
         {"", "02", "82 03", "83 04", "84", ""}},
        {"the autorepeat of the key that is down keeps it down and makes it again", false,
         {{down, down}, {"", down}}, {"E0 50", "E0 50", "E0 50", "E0 D0", ""}},
        {"repeats of the key that waits last join it: a held key stops with its last repeat", false,
         {{"", "1" + down + down + down + down}}, {"", "02", "82 E0 50", "E0 D0", ""}},
        {"the same key during the pass that sees it keeps it down one more pass", false,
         {{"1", "1"}}, {"02", "02", "82", ""}},
        {"a key between two of the same makes the second count", false, {{"", "121"}},
         {"", "02", "82 03", "83 02", "82"}},
        {"Ctrl+G then a plain E must not read as Ctrl+E", false, {{"\x07" "e", ""}},
         {"1D 22", "9D A2 12", "92", ""}},
        // The kitty protocol: presses and releases.
        {"a tap within one pause reaches the next pass whole", true, {{"", down + down_release}},
         {"", "E0 50", "E0 D0", ""}},
        {"a second quick tap acts too", true, {{"", down + down_release + down + down_release}},
         {"", "E0 50", "E0 D0 E0 50", "E0 D0", ""}},
        {"a key that a pass has seen goes up the moment its release comes", true,
         {{down, ""}, {"", down_release}}, {"E0 50", "E0 D0", ""}},
        {"keys typed with overlap are seen one a pass", true,
         {{"", "\x1b[49u\x1b[50u\x1b[49;1:3u\x1b[51u\x1b[50;1:3u\x1b[51;1:3u"}},
         {"", "02", "03 82", "04 83", "84", ""}},
        {"a key held past the next press stays down with it", true,
         {{"", "\x1b[49u\x1b[50u"}, {"", "\x1b[49;1:3u"}, {"", "\x1b[50;1:3u"}},
         {"", "02", "03 82", "83", ""}},
        {"a chord pressed and let go within one pause is seen whole", true,
         {{"", "\x1b[57442;5u\x1b[103;5u\x1b[103;5:3u\x1b[57442;1:3u"}}, {"", "1D 22", "A2 9D", ""}},
        {"a modifier let go while its key waits still goes down with the key", true,
         {{"\x1b[57443;3u", ""}, {"", "\x1b[100;3u\x1b[57443;1:3u"}, {"", "\x1b[100;1:3u"}},
         {"38", "", "20", "B8 A0", ""}},
        {"repeats of a held key never queue and stop with its release", true,
         {{down, down_repeat + down_repeat + down_repeat}, {"", down_repeat + down_release}},
         {"E0 50", "E0 50 E0 D0", "", ""}},
        {"repeats of a key whose press waits join the press", true,
         {{"", down + down_repeat + down_repeat}, {"", down_release}}, {"", "E0 50", "E0 D0", ""}},
    };
    for (const pass_case& c : cases)
        EXPECT_EQ(passes_of(c.in, c.kitty, c.out.size()), c.out) << c.name;
}

TEST(KeyRouter, LegacyKeyNeverOutlivesItsMaximumAge)
{
    key_router r;
    r.set_attached(true);
    r.next_pass();
    r.stroke(legacy_down(), 1000);
    r.bytes.clear();
    ASSERT_EQ(r.deadline(), 1000 + key_router::max_age_ms);
    r.enter_pause();                // one long pause, no pass ends
    EXPECT_FALSE(r.release_due(1000 + key_router::max_age_ms - 1));
    EXPECT_TRUE(r.release_due(1000 + key_router::max_age_ms));
    EXPECT_EQ(hex(r.bytes), "E0 D0 ");
    EXPECT_FALSE(r.deadline());

    // The same key again during the long pause (Esc after Esc, while the screen that took the
    // first one slides away): its age runs out, and still it counts at the next boundary.
    r.leave_pause();
    r.next_pass(2000);
    r.stroke(legacy_down(), 2000);   // made at the boundary
    r.enter_pause();
    r.stroke(legacy_down(), 2100);   // again, while the program pauses
    r.bytes.clear();
    EXPECT_TRUE(r.release_due(2100 + key_router::max_age_ms));
    EXPECT_EQ(hex(r.bytes), "E0 D0 ");
    r.bytes.clear();
    r.leave_pause();
    r.next_pass(2700);
    EXPECT_EQ(hex(r.bytes), "E0 50 ");
}

// Keys that wait for their pass when a prompt takes the handler down reach the prompt; keys
// typed after the prompt's Enter reach the map once it is back.
TEST(KeyRouter, KeysThatWaitGoToThePromptAndBackToTheMap)
{
    key_decoder d;
    key_router r;
    r.set_attached(true);
    r.next_pass();
    // The Enter that opens the prompt and the first letters, two of them the same: for the map
    // the second would be the first one's autorepeat, for the prompt it is one more letter.
    d.feed("\rmiss", 0);
    key_stroke s;
    while (d.take(s)) r.stroke(s, 0);
    EXPECT_EQ(hex(r.bytes), "1C ");
    r.bytes.clear();
    r.set_attached(false);
    d.feed(".\r\x05", 10);          // the rest of the name, Enter, and Ctrl+E for the workspace
    while (d.take(s)) r.stroke(s, 10);
    std::vector<int> typed;
    int c = 0;
    while (typed.size() < 6 && r.take_char(c)) typed.push_back(c);
    EXPECT_EQ(typed, (std::vector<int>{'m', 'i', 's', 's', '.', 13}));
    EXPECT_TRUE(r.bytes.empty());
    r.set_attached(true);
    r.next_pass(20);
    EXPECT_EQ(hex(r.bytes), "9C 1D 12 ") << "the Enter of the prompt goes up, Ctrl+E is made";
    EXPECT_FALSE(r.take_char(c));
}

TEST(KeyRouter, FocusLossReleasesEveryKeyThatIsDown)
{
    key_decoder d;
    d.set_kitty(true);
    key_router r;
    r.set_attached(true);
    r.next_pass();
    key_stroke s;
    d.feed("\x1b[57442;5u\x1b[57449;3u", 0);   // Ctrl, right Alt, seen by a pass
    while (d.take(s)) r.stroke(s, 0);
    r.next_pass();
    d.feed("\x1b[B", 5);                        // Down, made now
    while (d.take(s)) r.stroke(s, 5);
    r.bytes.clear();
    d.feed("\x1b[O", 10);
    while (d.take(s)) r.stroke(s, 10);
    EXPECT_EQ(hex(r.bytes), "9D E0 B8 ");
    r.bytes.clear();
    r.next_pass();
    EXPECT_EQ(hex(r.bytes), "E0 D0 ") << "after the pass that sees it";
    r.bytes.clear();
    d.feed("\x1b[I", 20);
    while (d.take(s)) r.stroke(s, 20);
    r.next_pass();
    EXPECT_TRUE(r.bytes.empty());
}

TEST(KeyRouter, ReleasesWhileDetachedReachNothing)
{
    key_router r;
    r.set_attached(true);
    r.next_pass();
    r.stroke(legacy_down(), 0);
    r.bytes.clear();
    r.set_attached(false);           // a prompt takes the handler down
    r.next_pass();
    r.next_pass();
    r.release_due(1);
    EXPECT_TRUE(r.bytes.empty()) << "the entry stays 1, as the prompts expect";
    EXPECT_FALSE(r.deadline());
}

}  // namespace
