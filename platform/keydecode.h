// Key input from a terminal as a PC keyboard would give it: bytes in, set-1 scan codes out.
//
// Two pure pieces, so that both can be tested with bytes and milliseconds alone:
//   key_decoder  turns the terminal's byte stream into key strokes (legacy sequences and the
//                kitty keyboard protocol), with the timeout that tells a lone Esc from the start
//                of a sequence;
//   key_router   turns strokes into set-1 make and break bytes for the key handler, or into
//                characters for the typed prompts, and breaks the keys of terminals that send
//                no releases at the right moment of the program's passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Modifier bits of a stroke (the low bits of the xterm and kitty modifier parameter).
constexpr std::uint8_t mod_shift = 1;
constexpr std::uint8_t mod_alt = 2;
constexpr std::uint8_t mod_ctrl = 4;

// Milliseconds after an ESC byte within which a following byte makes a sequence of it; after
// that it is the Esc key. Terminals send a sequence in one write, so a few tens suffice.
constexpr int esc_timeout_ms = 40;

struct key_stroke {
    enum class type : std::uint8_t {
        press,         // a key went down (legacy terminals: a key arrived)
        repeat,        // autorepeat of a key that is down (kitty only)
        release,       // a key went up (kitty only)
        focus_in,      // the terminal window gained the focus
        focus_out,     // ... lost it: every key that is down must be released
        kitty_flags,   // answer to the kitty protocol query; `value` holds the flags
        device_attrs,  // answer to the primary device attributes request
    };
    type kind = type::press;
    std::uint8_t scan = 0;     // set-1 make code
    bool extended = false;     // a grey key: 0xE0 precedes its bytes
    std::uint8_t mods = 0;     // mod_* bits held with the key
    int ch = 0;                // what it types at a prompt: a character (> 0), 0 for a key
                               // without one (read as 0 and the scan code), -1 for nothing
    bool legacy = false;       // no release will follow: the router must break it itself
    int value = 0;

    bool operator==(const key_stroke&) const = default;
};

class key_decoder {
public:
    // While the kitty protocol is on, escape sequences are keys whose release will follow.
    void set_kitty(bool on) { kitty_ = on; }
    // One byte from the terminal, received at `now_ms`.
    void feed(std::uint8_t b, std::int64_t now_ms);
    void feed(const std::uint8_t* data, std::size_t size, std::int64_t now_ms);
    void feed(const std::string& bytes, std::int64_t now_ms);
    // Time has reached `now_ms`: an ESC that waited its timeout becomes a key.
    void elapse(std::int64_t now_ms);
    // When elapse() must next be called, if anything waits for a timeout.
    std::optional<std::int64_t> deadline() const;
    // Takes the oldest decoded stroke; false when there is none.
    bool take(key_stroke& out);

private:
    enum class state : std::uint8_t { ground, esc, csi, ss3, linux_fkey, utf8 };

    void ground_byte(std::uint8_t b, std::uint8_t mods);
    void finish_csi(std::uint8_t final_byte);
    void finish_ss3(std::uint8_t final_byte);
    void kitty_key(long code, std::uint8_t mods, key_stroke::type kind);
    void emit_key(std::uint8_t scan, bool extended, std::uint8_t mods, int ch, bool legacy,
                  key_stroke::type kind = key_stroke::type::press);
    void emit_char(std::uint8_t c, std::uint8_t mods, bool legacy,
                   key_stroke::type kind = key_stroke::type::press);
    void emit_esc_timeout();

    state state_ = state::ground;
    std::int64_t esc_at_ = 0;
    std::string params_;      // parameter and intermediate bytes of the CSI being read
    bool overflow_ = false;   // the CSI was too long to be anything we know: dropped
    int ss3_mods_ = 0;        // a modifier digit inside an SS3 sequence (ESC O 5 A)
    bool kitty_ = false;
    int utf8_left_ = 0;       // continuation bytes still to come
    std::uint32_t utf8_code_ = 0;   // the character read so far
    std::deque<key_stroke> out_;
};

// The keys and their timing, as the program's passes see them. A pass is what runs between two
// poll() calls; a key is made at the boundary between two passes and lasts at least one whole
// pass, so that the loop that polls the map sees it exactly where a person's press belongs:
//
// - New presses are made one at a time, in the order they came, at the boundary before a pass
//   (a key that arrives while the program waits in poll() is made at once). The modifiers of a
//   stroke come with it, and a press of a modifier key (kitty) does not count as the one.
// - Legacy keys (no release follows) are broken at the next boundary, or after `max_age_ms`.
//   Another arrival of the key that is down, or of the one that waits last in line, joins it:
//   that is the terminal's autorepeat, and it must not queue, or a held key would run on after
//   it is let go. Any other key waits its turn.
// - Kitty keys go up when their release comes, but never before one whole pass has seen them.
//   Releases of modifier keys keep their place in the line and wait for the pass of a key made
//   with them, so that a chord is seen whole; releases of other keys may overtake later
//   presses, so that keys typed with overlap act one after the other. Repeat events of a key
//   that is down, or that waits, join it; a key that is down is made again at the next
//   boundary, for loops that clear its entry to act on it once a pass.
// - While the handler is detached, everything waits in the same line for read_char, so that
//   keys typed just before a prompt opens reach it, and keys typed just after it closes reach
//   the map. Arrivals that joined a waiting key count again as characters there.
class key_router {
public:
    static constexpr int max_age_ms = 500;
    // Keys that may wait for their pass; a flood beyond it (a paste into a loop that takes one
    // key a pass) is dropped rather than replayed for minutes.
    static constexpr std::size_t max_waiting = 512;

    // Keys go to the handler as set-1 bytes while attached, to the characters otherwise.
    void set_attached(bool attached);
    bool attached() const { return attached_; }

    // poll(): the pass before has ended and the next starts. Breaks the keys that a whole pass
    // has seen and makes the next waiting one.
    void next_pass(std::int64_t now_ms = 0);
    // pause() runs within the current pass: nothing new is made until the next boundary.
    void enter_pause() { in_pause_ = true; }
    void leave_pause() { in_pause_ = false; }

    void stroke(const key_stroke& s, std::int64_t now_ms);
    // Breaks the legacy keys whose age ran out. True when any was broken.
    bool release_due(std::int64_t now_ms);
    // When release_due() must next be called for a key to reach its maximum age.
    std::optional<std::int64_t> deadline() const;
    // True while keys wait for a later pass or for read_char.
    bool waiting() const { return !line_.empty(); }

    // The next character for read_char while detached (0 then a scan code for keys without
    // one); false when nothing waits.
    bool take_char(int& c);

    // Output: set-1 bytes for the handler.
    std::vector<std::uint8_t> bytes;
    // Gives those bytes to `handler`, when there is one, and forgets them; true when there were any.
    bool hand_over(void (*handler)(std::uint8_t));

private:
    struct down_key {
        std::uint8_t scan = 0;
        bool extended = false;
        bool legacy = false;           // the router breaks it
        bool release_pending = false;  // goes up as soon as a whole pass has seen it
        bool remake = false;           // a repeat came during a pause: made again at the boundary
        long seen_by = 0;              // the pass that sees it wholly
        std::int64_t made_at = 0;
    };

    // A key that waits, and how many further arrivals of it joined it: they make no more of it
    // in the map, but each is one more character when a prompt reads the line.
    struct waiting_key {
        key_stroke s;
        int again = 0;
    };

    down_key* find(std::uint8_t scan, bool extended);
    bool seen(const down_key& k) const { return pass_ > k.seen_by; }
    bool press_waits(std::uint8_t scan, bool extended, std::size_t before = SIZE_MAX) const;
    bool may_make_now(const key_stroke& s) const;
    void push(const key_stroke& s);
    waiting_key* waiting_press(std::uint8_t scan, bool extended);
    void make(std::uint8_t scan, bool extended, bool legacy, std::int64_t now);
    void make_stroke(const key_stroke& s, std::int64_t now);
    void refresh(const key_stroke& s, std::int64_t now);
    void brk(std::size_t index);
    void brk(std::uint8_t scan, bool extended);
    void send_make(std::uint8_t scan, bool extended);
    void send_break(std::uint8_t scan, bool extended);
    void lose_focus();
    void run_line(std::int64_t now);
    long seeing_pass() const { return in_pause_ ? pass_ + 1 : pass_; }

    // The legacy stroke made last: another arrival of it while its key is down joins it.
    struct legacy_stroke {
        std::uint8_t scan = 0;
        bool extended = false;
        std::uint8_t mods = 0;
    };

    bool attached_ = false;
    bool in_pause_ = false;
    long pass_ = 0;
    legacy_stroke last_legacy_;
    long pressed_in_ = -1;   // the boundary at which the last new press was made
    std::deque<waiting_key> line_;   // presses, repeats, releases and focus losses, in order
    std::vector<down_key> down_;
    int scan_after_zero_ = -1;      // read_char's second half of a key without a character
};

}  // namespace plat
