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
    int utf8_left_ = 0;
    std::deque<key_stroke> out_;
};

// The keys and their release timing. Legacy keys (no release follows) are made at once and
// broken at the first poll() or pause() after one whole pass of the program has seen them, or
// after `max_age_ms` at the latest. Legacy keys that arrive during a pause are made at the next
// poll().
class key_router {
public:
    static constexpr int max_age_ms = 500;

    // Keys go to the handler as set-1 bytes while attached, to the characters otherwise.
    // Keys that waited for the next pass go to the characters when the handler goes.
    void set_attached(bool attached);
    bool attached() const { return attached_; }

    // poll(): the pass before has ended and the next starts; legacy keys that arrived during
    // the pauses of the pass before reach the map now.
    void next_pass(std::int64_t now_ms = 0);
    // pause() runs within the current pass: keys made now are wholly seen only by the next one.
    void enter_pause() { in_pause_ = true; }
    void leave_pause() { in_pause_ = false; }

    void stroke(const key_stroke& s, std::int64_t now_ms);
    // Breaks the keys whose pass has ended or whose age ran out. True when any was broken.
    bool release_due(std::int64_t now_ms);
    // Focus went elsewhere: every key that is down goes up.
    void release_all();
    // When release_due() must next be called for a key to reach its maximum age.
    std::optional<std::int64_t> deadline() const;

    // Output: set-1 bytes for the handler, characters for read_char (0 then a scan code for
    // keys without one).
    std::vector<std::uint8_t> bytes;
    std::deque<int> chars;

private:
    struct down_key {
        std::uint8_t scan = 0;
        bool extended = false;
        bool legacy = false;          // the router breaks it
        bool release_pending = false; // a release arrived before a pass saw the key
        long seen_by = 0;             // the pass that sees it wholly
        std::int64_t made_at = 0;
    };

    void make(std::uint8_t scan, bool extended, bool legacy, std::int64_t now);
    void brk(std::size_t index);
    void release(std::uint8_t scan, bool extended);
    long seeing_pass() const { return in_pause_ ? pass_ + 1 : pass_; }

    bool attached_ = false;
    bool in_pause_ = false;
    // Legacy keys that arrived during a pause, with their times: they are made at the next
    // pass, so that every one is seen by exactly one whole pass. Made at once, a key that
    // came while a pass paused could be seen by the rest of that pass and by the next one
    // too, and a hex digit typed while the edit cursor moves would be written twice.
    std::vector<std::pair<key_stroke, std::int64_t>> deferred_;
    long pass_ = 0;
    std::vector<down_key> down_;
};

}  // namespace plat
