#include "platform/keydecode.h"

#include <algorithm>

namespace plat {

namespace {

// ==== The US PC keyboard ====

// The characters of the main block by set-1 make code, unshifted and shifted; 0 where a key
// types nothing of its own.
constexpr char plain_chars[] = "\0\0" "1234567890-=" "\0\0" "qwertyuiop[]" "\0\0" "asdfghjkl;'`"
                               "\0" "\\zxcvbnm,./";
constexpr char shifted_chars[] = "\0\0" "!@#$%^&*()_+" "\0\0" "QWERTYUIOP{}" "\0\0"
                                 "ASDFGHJKL:\"~" "\0" "|ZXCVBNM<>?";
constexpr std::size_t char_keys = sizeof plain_chars - 1;
static_assert(sizeof plain_chars == sizeof shifted_chars);
static_assert(plain_chars[0x10] == 'q' && plain_chars[0x1E] == 'a' && plain_chars[0x2C] == 'z');
static_assert(shifted_chars[0x0D] == '+' && plain_chars[0x35] == '/');

constexpr std::uint8_t sc_esc = 0x01, sc_backspace = 0x0E, sc_tab = 0x0F, sc_enter = 0x1C;
constexpr std::uint8_t sc_ctrl = 0x1D, sc_lshift = 0x2A, sc_rshift = 0x36, sc_alt = 0x38;
constexpr std::uint8_t sc_space = 0x39;
constexpr std::uint8_t sc_f1 = 0x3B, sc_f11 = 0x57, sc_f12 = 0x58;
constexpr std::uint8_t sc_home = 0x47, sc_up = 0x48, sc_pgup = 0x49, sc_left = 0x4B;
constexpr std::uint8_t sc_pad5 = 0x4C, sc_right = 0x4D, sc_end = 0x4F, sc_down = 0x50;
constexpr std::uint8_t sc_pgdn = 0x51, sc_ins = 0x52, sc_del = 0x53;

// The key that types ASCII character `c` and whether Shift is needed; false for none.
bool key_of_char(char c, std::uint8_t& scan, bool& shift)
{
    if (c == ' ') {
        scan = sc_space;
        shift = false;
        return true;
    }
    for (std::size_t i = 0; i < char_keys; ++i) {
        if (plain_chars[i] && plain_chars[i] == c) {
            scan = static_cast<std::uint8_t>(i);
            shift = false;
            return true;
        }
        if (shifted_chars[i] && shifted_chars[i] == c) {
            scan = static_cast<std::uint8_t>(i);
            shift = true;
            return true;
        }
    }
    return false;
}

// Numbers of a CSI parameter string: fields split by ';', sub-fields by ':'. A missing number
// is -1. At most 4 fields of 3 sub-fields are kept; the rest is ignored.
struct csi_params {
    long v[4][3];
    int count = 0;
    long at(int field, int sub, long fallback) const
    {
        if (field >= count || v[field][sub] < 0) return fallback;
        return v[field][sub];
    }
};

csi_params parse_params(const std::string& text)
{
    csi_params p;
    for (auto& field : p.v)
        for (long& n : field) n = -1;
    int field = 0, sub = 0;
    p.count = 1;
    for (char c : text) {
        if (c == ';') {
            ++field;
            sub = 0;
            if (field < 4) p.count = field + 1;
        } else if (c == ':') {
            ++sub;
        } else if (c >= '0' && c <= '9' && field < 4 && sub < 3) {
            long& n = p.v[field][sub];
            if (n < 0) n = 0;
            if (n < 10'000'000) n = n * 10 + (c - '0');
        }
    }
    return p;
}

// The modifier bits of an xterm/kitty modifier parameter (1 + bits).
std::uint8_t mods_of(long param)
{
    if (param < 1) return 0;
    return static_cast<std::uint8_t>((param - 1) & (mod_shift | mod_alt | mod_ctrl));
}

key_stroke::type event_of(long param)
{
    if (param == 2) return key_stroke::type::repeat;
    if (param == 3) return key_stroke::type::release;
    return key_stroke::type::press;
}

// The keys of `CSI n ~`.
bool tilde_key(long n, std::uint8_t& scan, bool& extended)
{
    extended = true;
    switch (n) {
    case 1: case 7: scan = sc_home; return true;
    case 2: scan = sc_ins; return true;
    case 3: scan = sc_del; return true;
    case 4: case 8: scan = sc_end; return true;
    case 5: scan = sc_pgup; return true;
    case 6: scan = sc_pgdn; return true;
    default: break;
    }
    extended = false;
    if (n >= 11 && n <= 15) scan = static_cast<std::uint8_t>(sc_f1 + (n - 11));        // F1-F5
    else if (n >= 17 && n <= 21) scan = static_cast<std::uint8_t>(sc_f1 + 5 + (n - 17));  // F6-F10
    else if (n == 23) scan = sc_f11;
    else if (n == 24) scan = sc_f12;
    else return false;
    return true;
}

// The keys of a letter final byte (CSI or SS3): arrows, Home, End, keypad 5, F1-F4.
bool letter_key(std::uint8_t final_byte, std::uint8_t& scan, bool& extended)
{
    extended = true;
    switch (final_byte) {
    case 'A': scan = sc_up; return true;
    case 'B': scan = sc_down; return true;
    case 'C': scan = sc_right; return true;
    case 'D': scan = sc_left; return true;
    case 'H': scan = sc_home; return true;
    case 'F': scan = sc_end; return true;
    default: break;
    }
    extended = false;
    switch (final_byte) {
    case 'E': scan = sc_pad5; return true;
    case 'P': scan = sc_f1; return true;
    case 'Q': scan = sc_f1 + 1; return true;
    case 'R': scan = sc_f1 + 2; return true;
    case 'S': scan = sc_f1 + 3; return true;
    default: return false;
    }
}

// What a typed character is at a prompt when modifiers are held: Alt gives a key without a
// character (read as 0 and the scan code), Ctrl with a letter its control code.
int prompt_char(int c, std::uint8_t mods)
{
    if (mods & mod_alt) return 0;
    if ((mods & mod_ctrl) && c >= 'a' && c <= 'z') return c - 'a' + 1;
    if ((mods & mod_ctrl) && c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (mods & mod_ctrl) return 0;
    return c;
}

}  // namespace

// ==== Decoder ====

void key_decoder::feed(const std::uint8_t* data, std::size_t size, std::int64_t now_ms)
{
    for (std::size_t i = 0; i < size; ++i) feed(data[i], now_ms);
}

void key_decoder::feed(const std::string& bytes, std::int64_t now_ms)
{
    feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), now_ms);
}

std::optional<std::int64_t> key_decoder::deadline() const
{
    if (state_ == state::ground || state_ == state::utf8) return std::nullopt;
    return esc_at_ + esc_timeout_ms;
}

void key_decoder::elapse(std::int64_t now_ms)
{
    if (state_ != state::ground && state_ != state::utf8 && now_ms >= esc_at_ + esc_timeout_ms)
        emit_esc_timeout();
}

// A sequence that stopped short: ESC alone is the Esc key, ESC [ and ESC O are Alt with that
// character; a CSI cut off in its parameters is dropped.
void key_decoder::emit_esc_timeout()
{
    const state was = state_;
    state_ = state::ground;
    if (was == state::esc) emit_key(sc_esc, false, 0, 27, true);
    else if (was == state::csi && params_.empty() && !overflow_) ground_byte('[', mod_alt);
    else if (was == state::ss3 && ss3_mods_ == 0) ground_byte('O', mod_alt);
    params_.clear();
    overflow_ = false;
    ss3_mods_ = 0;
}

bool key_decoder::take(key_stroke& out)
{
    if (out_.empty()) return false;
    out = out_.front();
    out_.pop_front();
    return true;
}

void key_decoder::feed(std::uint8_t b, std::int64_t now_ms)
{
    // A byte that comes after the timeout does not belong to the sequence.
    if (state_ != state::ground && state_ != state::utf8 && now_ms > esc_at_ + esc_timeout_ms)
        emit_esc_timeout();

    switch (state_) {
    case state::ground:
        if (b == 0x1B) {
            state_ = state::esc;
            esc_at_ = now_ms;
        } else {
            ground_byte(b, 0);
        }
        return;
    case state::utf8:
        if ((b & 0xC0) != 0x80) {
            // Cut short: the character is dropped and the byte taken for itself.
            state_ = state::ground;
            feed(b, now_ms);
            return;
        }
        utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
        if (--utf8_left_ > 0) return;
        state_ = state::ground;
        // xterm with eight-bit input (its default) sends Alt with a character as that
        // character with bit 7 set, which arrives as U+00A0 to U+00FF: Alt+D is U+00E4. Other
        // characters outside ASCII have no key of the PC keyboard and are skipped.
        if (utf8_code_ >= 0xA0 && utf8_code_ <= 0xFF)
            ground_byte(static_cast<std::uint8_t>(utf8_code_ - 0x80), mod_alt);
        return;
    case state::esc:
        if (b == '[') {
            state_ = state::csi;
            params_.clear();
            overflow_ = false;
        } else if (b == 'O') {
            state_ = state::ss3;
            ss3_mods_ = 0;
        } else if (b == 0x1B) {
            emit_key(sc_esc, false, 0, 27, true);
            esc_at_ = now_ms;
        } else {
            state_ = state::ground;
            ground_byte(b, mod_alt);
        }
        return;
    case state::csi:
        if (b >= 0x20 && b <= 0x3F) {
            if (params_.size() < 32) params_ += static_cast<char>(b);
            else overflow_ = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (b == '[' && params_.empty()) {
                state_ = state::linux_fkey;   // the Linux console's F1-F5: ESC [ [ A ... E
                return;
            }
            state_ = state::ground;
            if (!overflow_) finish_csi(b);
            params_.clear();
            overflow_ = false;
        } else {
            // A control byte cannot be part of a sequence: the sequence is dropped and the
            // byte taken for itself.
            state_ = state::ground;
            params_.clear();
            overflow_ = false;
            feed(b, now_ms);
        }
        return;
    case state::linux_fkey:
        state_ = state::ground;
        if (b >= 'A' && b <= 'E') emit_key(static_cast<std::uint8_t>(sc_f1 + (b - 'A')), false, 0, 0, true);
        else if (b < 0x20 || b == 0x7F) feed(b, now_ms);
        return;
    case state::ss3:
        if (b >= '1' && b <= '9' && ss3_mods_ == 0) {
            ss3_mods_ = b - '0';
            return;
        }
        state_ = state::ground;
        if (b >= 0x40 && b <= 0x7E) finish_ss3(b);
        else feed(b, now_ms);
        ss3_mods_ = 0;
        return;
    }
}

void key_decoder::ground_byte(std::uint8_t b, std::uint8_t mods)
{
    switch (b) {
    case 0x0D: case 0x0A: emit_key(sc_enter, false, mods, 13, true); return;
    case 0x09: emit_key(sc_tab, false, mods, 9, true); return;
    case 0x08: case 0x7F: emit_key(sc_backspace, false, mods, 8, true); return;
    case 0x00: emit_key(sc_space, false, mods | mod_ctrl, 0, true); return;   // Ctrl+Space
    case 0x1C: emit_key(0x2B, false, mods | mod_ctrl, 0x1C, true); return;   // Ctrl+\ .
    case 0x1D: emit_key(0x1B, false, mods | mod_ctrl, 0x1D, true); return;   // Ctrl+]
    case 0x1E: emit_key(0x07, false, mods | mod_ctrl, 0x1E, true); return;   // Ctrl+^ (6)
    case 0x1F: emit_key(0x0C, false, mods | mod_ctrl, 0x1F, true); return;   // Ctrl+_ (-)
    default: break;
    }
    if (b >= 0x01 && b <= 0x1A) {
        // Ctrl with a letter: the terminal sends the letter's control code.
        emit_char(static_cast<std::uint8_t>('a' + b - 1), mods | mod_ctrl, true);
        return;
    }
    if (b >= 0x20 && b < 0x7F) {
        emit_char(b, mods, true);
        return;
    }
    if (b >= 0xC0 && b <= 0xF7) {
        state_ = state::utf8;
        utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        utf8_code_ = b & (b >= 0xF0 ? 0x07u : b >= 0xE0 ? 0x0Fu : 0x1Fu);
    }
    // Other bytes (stray continuation bytes, 0xF8-0xFF) are no key.
}

void key_decoder::emit_char(std::uint8_t c, std::uint8_t mods, bool legacy, key_stroke::type kind)
{
    std::uint8_t scan = 0;
    bool shift = false;
    if (!key_of_char(static_cast<char>(c), scan, shift)) return;
    if (shift) mods |= mod_shift;
    // With Ctrl the terminal loses the case: the character is what the key types unshifted,
    // or shifted when Shift is reported.
    int typed = c;
    if (scan < char_keys && plain_chars[scan])
        typed = static_cast<unsigned char>((mods & mod_shift) ? shifted_chars[scan] : plain_chars[scan]);
    emit_key(scan, false, mods, prompt_char(typed, mods), legacy, kind);
}

void key_decoder::emit_key(std::uint8_t scan, bool extended, std::uint8_t mods, int ch,
                           bool legacy, key_stroke::type kind)
{
    key_stroke s;
    s.kind = kind;
    s.scan = scan;
    s.extended = extended;
    s.mods = mods;
    s.ch = ch;
    s.legacy = legacy;
    if (ch > 0 && (mods & mod_alt)) s.ch = 0;
    out_.push_back(s);
}

void key_decoder::finish_ss3(std::uint8_t final_byte)
{
    const std::uint8_t mods = ss3_mods_ ? mods_of(ss3_mods_) : 0;
    std::uint8_t scan = 0;
    bool extended = false;
    if (final_byte == 'M') {   // keypad Enter in application mode
        emit_key(sc_enter, true, mods, 13, true);
        return;
    }
    if (letter_key(final_byte, scan, extended)) emit_key(scan, extended, mods, 0, !kitty_);
}

void key_decoder::finish_csi(std::uint8_t final_byte)
{
    if (!params_.empty() && (params_[0] == '?' || params_[0] == '>' || params_[0] == '<' ||
                             params_[0] == '=')) {
        // Replies of the terminal.
        if (params_[0] == '?' && final_byte == 'u') {
            key_stroke s;
            s.kind = key_stroke::type::kitty_flags;
            s.value = static_cast<int>(std::max(0L, parse_params(params_.substr(1)).at(0, 0, 0)));
            s.ch = -1;
            out_.push_back(s);
        } else if (params_[0] == '?' && final_byte == 'c') {
            key_stroke s;
            s.kind = key_stroke::type::device_attrs;
            s.ch = -1;
            out_.push_back(s);
        }
        return;
    }
    // Parameters hold only digits, ';' and ':'; intermediates make it no key we know.
    if (params_.find_first_not_of("0123456789;:") != std::string::npos) return;
    const csi_params p = parse_params(params_);
    const std::uint8_t mods = mods_of(p.at(1, 0, 1));
    const key_stroke::type kind = event_of(p.at(1, 1, 1));
    const bool legacy = !kitty_;

    if (final_byte == 'u') {
        kitty_key(p.at(0, 0, -1), mods, kind);
        return;
    }
    if (params_.empty() && final_byte == 'I') {
        key_stroke s;
        s.kind = key_stroke::type::focus_in;
        s.ch = -1;
        out_.push_back(s);
        return;
    }
    if (params_.empty() && final_byte == 'O') {
        key_stroke s;
        s.kind = key_stroke::type::focus_out;
        s.ch = -1;
        out_.push_back(s);
        return;
    }
    if (final_byte == 'Z') {   // Shift+Tab
        emit_key(sc_tab, false, mods | mod_shift, 0, legacy, kind);
        return;
    }
    std::uint8_t scan = 0;
    bool extended = false;
    if (final_byte == '~') {
        if (tilde_key(p.at(0, 0, -1), scan, extended)) emit_key(scan, extended, mods, 0, legacy, kind);
        return;
    }
    if (letter_key(final_byte, scan, extended)) emit_key(scan, extended, mods, 0, legacy, kind);
}

// A key of the kitty protocol's `CSI code;mods:event u` form.
void key_decoder::kitty_key(long code, std::uint8_t mods, key_stroke::type kind)
{
    const bool legacy = !kitty_;
    switch (code) {
    case 27: emit_key(sc_esc, false, mods, 27, legacy, kind); return;
    case 13: emit_key(sc_enter, false, mods, 13, legacy, kind); return;
    case 9: emit_key(sc_tab, false, mods, (mods & mod_shift) ? 0 : 9, legacy, kind); return;
    case 8: case 127: emit_key(sc_backspace, false, mods, 8, legacy, kind); return;
    // Modifier keys are keys of their own and type nothing; the right-hand ones are grey keys.
    case 57441: emit_key(sc_lshift, false, mods, -1, legacy, kind); return;
    case 57447: emit_key(sc_rshift, false, mods, -1, legacy, kind); return;
    case 57442: emit_key(sc_ctrl, false, mods, -1, legacy, kind); return;
    case 57448: emit_key(sc_ctrl, true, mods, -1, legacy, kind); return;
    case 57443: emit_key(sc_alt, false, mods, -1, legacy, kind); return;
    case 57449: emit_key(sc_alt, true, mods, -1, legacy, kind); return;
    case 57358: emit_key(0x3A, false, mods, -1, legacy, kind); return;   // Caps Lock
    case 57359: emit_key(0x46, false, mods, -1, legacy, kind); return;   // Scroll Lock
    case 57360: emit_key(0x45, false, mods, -1, legacy, kind); return;   // Num Lock
    default: break;
    }
    if (code >= 57399 && code <= 57408) {
        // Keypad digits share their entries with the keys printed beside them (7 Home, 8 Up...).
        static constexpr std::uint8_t pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        emit_key(pad[code - 57399], false, mods, static_cast<int>('0' + (code - 57399)), legacy, kind);
        return;
    }
    struct pad_key { long code; std::uint8_t scan; bool extended; int ch; };
    static constexpr pad_key pad_keys[] = {
        {57409, sc_del, false, '.'},   {57410, 0x35, true, '/'},    {57411, 0x37, false, '*'},
        {57412, 0x4A, false, '-'},     {57413, 0x4E, false, '+'},   {57414, sc_enter, true, 13},
        {57415, 0x0D, false, '='},     {57417, sc_left, false, 0},  {57418, sc_right, false, 0},
        {57419, sc_up, false, 0},      {57420, sc_down, false, 0},  {57421, sc_pgup, false, 0},
        {57422, sc_pgdn, false, 0},    {57423, sc_home, false, 0},  {57424, sc_end, false, 0},
        {57425, sc_ins, false, 0},     {57426, sc_del, false, 0},   {57427, sc_pad5, false, 0},
    };
    for (const pad_key& k : pad_keys)
        if (k.code == code) {
            emit_key(k.scan, k.extended, mods, k.ch, legacy, kind);
            return;
        }
    if (code >= 0x20 && code < 0x7F) {
        // Text keys come as the character the key types unshifted; some terminals send the
        // shifted one, which then implies Shift.
        emit_char(static_cast<std::uint8_t>(code), mods, legacy, kind);
        return;
    }
    // Keys the PC keyboard lacks (F13 and up, media keys, other scripts): nothing.
}

// ==== Router ====

namespace {

// Keys that type nothing and only change what others do: their presses do not take a pass of
// their own, and their releases keep their place behind the keys pressed with them.
bool is_modifier(std::uint8_t scan)
{
    return scan == sc_ctrl || scan == sc_lshift || scan == sc_rshift || scan == sc_alt ||
           scan == 0x3A || scan == 0x45 || scan == 0x46;   // Caps, Num and Scroll Lock
}

bool is_press(const key_stroke& s)
{
    return s.kind == key_stroke::type::press || s.kind == key_stroke::type::repeat;
}

// The modifiers that a legacy key reports, and the keys that stand for them.
constexpr std::uint8_t mod_bits[3] = {mod_shift, mod_alt, mod_ctrl};
constexpr std::uint8_t mod_scans[3] = {sc_lshift, sc_alt, sc_ctrl};

}  // namespace

key_router::down_key* key_router::find(std::uint8_t scan, bool extended)
{
    for (down_key& k : down_)
        if (k.scan == scan && k.extended == extended) return &k;
    return nullptr;
}

bool key_router::press_waits(std::uint8_t scan, bool extended, std::size_t before) const
{
    for (std::size_t i = 0; i < line_.size() && i < before; ++i)
        if (is_press(line_[i].s) && line_[i].s.scan == scan && line_[i].s.extended == extended) return true;
    return false;
}

key_router::waiting_key* key_router::waiting_press(std::uint8_t scan, bool extended)
{
    for (std::size_t i = line_.size(); i-- > 0;)
        if (is_press(line_[i].s) && line_[i].s.scan == scan && line_[i].s.extended == extended) return &line_[i];
    return nullptr;
}

// A press that comes while the program waits in poll() is made at once, unless another took
// this boundary already or keys wait before it.
bool key_router::may_make_now(const key_stroke& s) const
{
    if (!attached_ || in_pause_ || !line_.empty()) return false;
    return (!s.legacy && is_modifier(s.scan)) || pressed_in_ != pass_;
}

void key_router::push(const key_stroke& s)
{
    if (attached_ && is_press(s) && line_.size() >= max_waiting) return;
    line_.push_back({s, 0});
}

void key_router::send_make(std::uint8_t scan, bool extended)
{
    if (!attached_) return;
    if (extended) bytes.push_back(0xE0);
    bytes.push_back(scan & 0x7F);
}

void key_router::send_break(std::uint8_t scan, bool extended)
{
    if (!attached_) return;   // the handler is removed: the release reaches nothing
    if (extended) bytes.push_back(0xE0);
    bytes.push_back(static_cast<std::uint8_t>(scan | 0x80));
}

void key_router::make(std::uint8_t scan, bool extended, bool legacy, std::int64_t now)
{
    send_make(scan, extended);
    if (down_key* k = find(scan, extended)) {
        // A key still down: a legacy key is seen afresh; a kitty key keeps its first pass.
        if (legacy || k->legacy) {
            k->legacy = true;
            k->seen_by = seeing_pass();
            k->made_at = now;
        }
        return;
    }
    down_key k;
    k.scan = scan;
    k.extended = extended;
    k.legacy = legacy;
    k.seen_by = seeing_pass();
    k.made_at = now;
    down_.push_back(k);
}

// The terminal reports the modifiers with each legacy key and never their release: a modifier
// is down exactly as long as the keys that come with it.
void key_router::make_stroke(const key_stroke& s, std::int64_t now)
{
    if (!s.legacy) {
        make(s.scan, s.extended, false, now);
        return;
    }
    for (int m = 0; m < 3; ++m) {
        if (s.mods & mod_bits[m]) {
            make(mod_scans[m], false, true, now);
            continue;
        }
        if (const down_key* k = find(mod_scans[m], false); k && k->legacy) brk(static_cast<std::size_t>(k - down_.data()));
    }
    make(s.scan, s.extended, true, now);
    last_legacy_ = {s.scan, s.extended, s.mods};
}

// The terminal's autorepeat of the legacy key that is down: it stays down for the pass that
// sees the repeat, and is made again for it.
void key_router::refresh(const key_stroke& s, std::int64_t now)
{
    auto renew = [&](std::uint8_t scan, bool extended) {
        down_key* k = find(scan, extended);
        if (!k) return;
        k->seen_by = seeing_pass();
        k->made_at = now;
        if (in_pause_) k->remake = true;
        else send_make(scan, extended);
    };
    for (int m = 0; m < 3; ++m)
        if (s.mods & mod_bits[m]) renew(mod_scans[m], false);
    renew(s.scan, s.extended);
}

bool key_router::hand_over(void (*handler)(std::uint8_t))
{
    const bool any = !bytes.empty();
    if (handler)
        for (std::uint8_t b : bytes) handler(b);
    bytes.clear();
    return any;
}

void key_router::brk(std::size_t index)
{
    const down_key k = down_[index];
    down_.erase(down_.begin() + static_cast<std::ptrdiff_t>(index));
    send_break(k.scan, k.extended);
}

void key_router::brk(std::uint8_t scan, bool extended)
{
    if (const down_key* k = find(scan, extended)) brk(static_cast<std::size_t>(k - down_.data()));
}

// The focus went elsewhere, and with it the releases of the keys that are down: each goes up
// as soon as a whole pass has seen it.
void key_router::lose_focus()
{
    for (std::size_t i = 0; i < down_.size();) {
        if (seen(down_[i])) {
            brk(i);
        } else {
            down_[i].release_pending = true;
            ++i;
        }
    }
}

void key_router::stroke(const key_stroke& s, std::int64_t now_ms)
{
    using type = key_stroke::type;
    switch (s.kind) {
    case type::focus_in: case type::kitty_flags: case type::device_attrs: return;
    case type::focus_out:
        if (attached_ && line_.empty()) lose_focus();
        else push(s);
        return;
    case type::release: {
        if (!attached_) {
            push(s);
            return;
        }
        const down_key* k = find(s.scan, s.extended);
        // A modifier stays down while a key made with it waits, or has not yet had its pass.
        const bool overtakes = !is_modifier(s.scan) || (line_.empty() && pressed_in_ != pass_);
        if (k && seen(*k) && overtakes && !press_waits(s.scan, s.extended)) {
            brk(s.scan, s.extended);
        } else if (k || press_waits(s.scan, s.extended)) {
            push(s);   // its press is not yet seen, or not yet made
        } else {
            // A key the router does not know is down (pressed while the prompts read
            // characters): its break goes through as the keyboard would send it.
            send_break(s.scan, s.extended);
        }
        return;
    }
    case type::press: case type::repeat: break;
    }
    if (!attached_) {
        push(s);
        return;
    }
    down_key* k = find(s.scan, s.extended);
    if (s.legacy) {
        if (!line_.empty()) {
            waiting_key& last = line_.back();
            const bool joins = last.s.legacy && is_press(last.s) && last.s.scan == s.scan &&
                               last.s.extended == s.extended && last.s.mods == s.mods;
            if (joins) ++last.again;
            else push(s);
            return;
        }
        if (k && k->legacy && last_legacy_.scan == s.scan && last_legacy_.extended == s.extended &&
            last_legacy_.mods == s.mods) {
            refresh(s, now_ms);
        } else if (may_make_now(s)) {
            make_stroke(s, now_ms);
            pressed_in_ = pass_;
        } else {
            push(s);
        }
        return;
    }
    if (k && (s.kind == type::repeat || line_.empty())) {
        // Repeat events of a key that is down never queue: the key is made again at the
        // boundary, for loops that clear its entry to act on it once a pass.
        if (in_pause_) k->remake = true;
        else send_make(s.scan, s.extended);
        return;
    }
    if (s.kind == type::repeat) {
        if (waiting_key* w = waiting_press(s.scan, s.extended)) {
            ++w->again;
            return;
        }
    }
    if (may_make_now(s)) {
        make_stroke(s, now_ms);
        if (!is_modifier(s.scan)) pressed_in_ = pass_;
    } else {
        push(s);
    }
}

// At the boundary: the waiting keys in order, at most one new press, releases whose keys a
// whole pass has seen; then the releases of other keys that wait behind a later press.
void key_router::run_line(std::int64_t now)
{
    while (!line_.empty()) {
        const key_stroke e = line_.front().s;
        if (e.kind == key_stroke::type::focus_out) {
            lose_focus();
        } else if (e.kind == key_stroke::type::release) {
            const down_key* k = find(e.scan, e.extended);
            if (k && !seen(*k)) break;
            if (is_modifier(e.scan) && pressed_in_ == pass_) break;   // with the key just made
            if (k) brk(e.scan, e.extended);
            else send_break(e.scan, e.extended);
        } else if (e.kind == key_stroke::type::repeat && find(e.scan, e.extended)) {
            send_make(e.scan, e.extended);
        } else {
            const bool counts = e.legacy || !is_modifier(e.scan);
            if (counts && pressed_in_ == pass_) break;
            make_stroke(e, now);
            if (counts) pressed_in_ = pass_;
        }
        line_.pop_front();
    }
    for (std::size_t i = 0; i < line_.size();) {
        const key_stroke& e = line_[i].s;
        const down_key* k = find(e.scan, e.extended);
        if (e.kind == key_stroke::type::release && !is_modifier(e.scan) && k && seen(*k) &&
            !press_waits(e.scan, e.extended, i)) {
            brk(e.scan, e.extended);
            line_.erase(line_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void key_router::set_attached(bool attached) { attached_ = attached; }

void key_router::next_pass(std::int64_t now_ms)
{
    ++pass_;
    in_pause_ = false;
    for (std::size_t i = 0; i < down_.size();) {
        down_key& k = down_[i];
        if ((k.legacy || k.release_pending) && seen(k)) {
            brk(i);
            continue;
        }
        if (k.remake) {
            k.remake = false;
            send_make(k.scan, k.extended);
        }
        ++i;
    }
    if (attached_) run_line(now_ms);
}

bool key_router::release_due(std::int64_t now_ms)
{
    bool any = false;
    for (std::size_t i = 0; i < down_.size();) {
        const down_key& k = down_[i];
        const bool ours = k.legacy || k.release_pending;
        if (ours && (seen(k) || now_ms - k.made_at >= max_age_ms)) {
            // A legacy key that came again during a pause counts at the next boundary, also when
            // its age runs out first (a long animation after the screen that took it).
            key_stroke again;
            const bool remade = k.legacy && k.remake;
            again.scan = k.scan;
            again.extended = k.extended;
            again.legacy = true;
            again.ch = -1;
            brk(i);
            if (remade) push(again);
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

std::optional<std::int64_t> key_router::deadline() const
{
    std::optional<std::int64_t> t;
    for (const down_key& k : down_)
        if (k.legacy || k.release_pending) {
            const std::int64_t due = k.made_at + max_age_ms;
            if (!t || due < *t) t = due;
        }
    return t;
}

bool key_router::take_char(int& c)
{
    if (scan_after_zero_ >= 0) {
        c = scan_after_zero_;
        scan_after_zero_ = -1;
        return true;
    }
    while (!line_.empty()) {
        waiting_key& w = line_.front();
        const key_stroke e = w.s;
        const bool again = is_press(e) && e.ch >= 0 && w.again > 0;
        if (again) --w.again;
        else line_.pop_front();
        switch (e.kind) {
        case key_stroke::type::press: case key_stroke::type::repeat:
            if (e.ch > 0) {
                c = e.ch;
                return true;
            }
            if (e.ch == 0) {
                c = 0;
                scan_after_zero_ = e.scan;
                return true;
            }
            break;
        case key_stroke::type::release:
            // The entry of a key made before the prompt stays as it is: the prompts clear what
            // they need.
            if (const down_key* k = find(e.scan, e.extended)) down_.erase(down_.begin() + (k - down_.data()));
            break;
        case key_stroke::type::focus_out:
            down_.clear();
            break;
        default:
            break;
        }
    }
    return false;
}

}  // namespace plat
