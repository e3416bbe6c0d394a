/*
 * Runs the program and the test that drives it as two threads that take turns, program_turn_ under
 * mutex_ saying whose turn it is. The test sets a target time in resume_program and blocks; the
 * program runs until poll, pause or read_char has nothing left to do before that target, then
 * hands back in yield_to_test. As one side is blocked while the other works, the clock and the
 * event queue are used without the lock. Scripted events pass from events_ through deliver to the
 * router or chars_, and flush copies drawn cells to shown_.
 */
#include "platform/virtual.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace plat {

namespace {

// Thrown on the program's thread to end it: by exit(), or when the test is over.
struct program_ended {};

// The character that an unshifted US keyboard types for a make code, -1 for modifier keys
// (which type nothing), 0 for keys without a character.
int typed_char(std::uint8_t scan, bool shift)
{
    // Indexed by make code, so 0x1E (30) gives 'a'; the \0 entries at 0x1D and 0x2A keep the later
    // keys in step. Both tables must stay equally long, since one bound check serves both.
    static const char plain[] = "\0\0331234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
    static const char shifted[] = "\0\033!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
    if (scan == 0x1D || scan == 0x2A || scan == 0x36 || scan == 0x38) return -1;
    if (scan == 0x39) return ' ';
    if (scan < sizeof plain - 1) return static_cast<unsigned char>(shift ? shifted[scan] : plain[scan]);
    return 0;
}

constexpr long busy_limit = 5'000'000;   // passes without pause or wait: the program spins

}  // namespace

virtual_backend::virtual_backend() = default;

virtual_backend::~virtual_backend()
{
    if (thread_.joinable()) {
        {
            // The lock is released before the join, because the thread needs the mutex to wake. It
            // then either skips the program or leaves it by the throw in yield_to_test.
            std::unique_lock lock(mutex_);
            abort_ = true;
            program_turn_ = true;
        }
        turn_.notify_all();
        thread_.join();
    }
}

// ==== The test's side ====

void virtual_backend::start(std::function<int()> program)
{
    thread_ = std::thread([this, program] {
        {
            std::unique_lock lock(mutex_);
            // Waiting for the first turn ensures that thread_ is assigned and target_ is set
            // before the program reads them.
            turn_.wait(lock, [this] { return program_turn_; });
        }
        try {
            if (!abort_) {
                int rc = program();
                status_ = rc;
            }
        } catch (const program_ended&) {
        }
        // Cells drawn just before the program returned or threw still have to reach shown_.
        flush();
        std::unique_lock lock(mutex_);
        exited_ = true;
        waiting_ = false;
        program_turn_ = false;
        turn_.notify_all();
    });
    resume_program(now_, false);
}

void virtual_backend::press(std::uint8_t scan, bool extended)
{
    if (extended) events_.push_back({now_, event::key_byte, 0xE0});
    // Events are stamped with the current time, which keeps the queue in time order; deliver_due
    // relies on that when it looks only at the front.
    events_.push_back({now_, event::key_byte, scan & 0x7F});
}

void virtual_backend::release(std::uint8_t scan, bool extended)
{
    if (extended) events_.push_back({now_, event::key_byte, 0xE0});
    // The top bit marks a release: release(0x50, true) queues 0xE0, then 0xD0.
    events_.push_back({now_, event::key_byte, (scan & 0x7F) | 0x80});
}

void virtual_backend::type(const std::string& chars)
{
    for (unsigned char c : chars) events_.push_back({now_, event::character, c});
}

void virtual_backend::run_for(std::int64_t ms) { resume_program(now_ + ms, false); }

void virtual_backend::settle(std::int64_t limit_ms) { resume_program(now_ + limit_ms, true); }

void virtual_backend::resume_program(std::int64_t target, bool settle)
{
    if (exited_ || !thread_.joinable()) {
        // Before start() the clock simply moves to the target; after the program has ended it
        // stands still.
        if (!exited_) now_ = target;
        return;
    }
    std::unique_lock lock(mutex_);
    target_ = target;
    settling_ = settle;
    program_turn_ = true;
    turn_.notify_all();
    turn_.wait(lock, [this] { return !program_turn_; });
    // The thread set exited_ and gave up the mutex for good before this wait could return, so
    // joining with the lock held cannot deadlock.
    if (exited_) thread_.join();
}

std::string virtual_backend::row_text(int y, int from, int to) const
{
    std::string out;
    for (int x = from; x < to; ++x) append_cp437(out, at(x, y).ch);
    return out;
}

std::string virtual_backend::dump() const
{
    std::string out = "screen at " + std::to_string(now_) + " ms:\n";
    for (int y = 0; y < screen_rows; ++y) out += row_text(y) + "\n";
    out += "attributes:\n";
    for (int y = 0; y < screen_rows; ++y) {
        char hex[4];
        for (int x = 0; x < screen_cols; ++x) {
            std::snprintf(hex, sizeof hex, "%02X", at(x, y).attr);
            out += hex;
        }
        out += "\n";
    }
    return out;
}

// ==== The program's side ====

void virtual_backend::yield_to_test()
{
    flush();
    if (!thread_.joinable()) return;   // called directly, without a session: time just runs
    std::unique_lock lock(mutex_);
    program_turn_ = false;
    turn_.notify_all();
    turn_.wait(lock, [this] { return program_turn_; });
    // Checked after each wait, so that a program being abandoned unwinds its own stack up to the
    // catch in start().
    if (abort_) throw program_ended{};
}

void virtual_backend::flush()
{
    bool changed = false;
    for (int i = 0; i < screen_cells; ++i)
        if (!(shown_[i] == screen[i])) {
            shown_[i] = screen[i];
            changed = true;
        }
    if (changed) ++frames_;
}

void virtual_backend::take_router_chars()
{
    // The test for detachment comes first, so take_char is not called, and nothing is removed,
    // while a handler is attached.
    int c = 0;
    while (!router_.attached() && router_.take_char(c)) chars_.push_back(c);
}

void virtual_backend::deliver(const event& e)
{
    if (e.kind == event::character) {
        chars_.push_back(e.value);
        return;
    }
    if (e.value == 0xE0) {
        extended_ = true;
        return;
    }
    key_stroke s;
    s.kind = (e.value & 0x80) ? key_stroke::type::release : key_stroke::type::press;
    s.scan = static_cast<std::uint8_t>(e.value & 0x7F);
    s.extended = extended_;
    s.ch = typed_char(s.scan, false);   // what the console's character input reads for it
    extended_ = false;
    router_.stroke(s, now_);
    router_.hand_over(handler_);
    take_router_chars();
}

bool virtual_backend::deliver_due()
{
    bool any = false;
    while (!events_.empty() && events_.front().at <= now_) {
        // Copied and popped before delivery, so the handler runs with this event already off the
        // queue.
        const event e = events_.front();
        events_.pop_front();
        any = true;
        deliver(e);
    }
    return any;
}

void virtual_backend::advance_to(std::int64_t t)
{
    // Deliver every event up to t in order, so that the map goes through the same states.
    while (!events_.empty() && events_.front().at <= t) {
        now_ = std::max(now_, events_.front().at);
        deliver_due();
    }
    now_ = std::max(now_, t);
}

void virtual_backend::poll()
{
    flush();
    // Read before this call delivers keys, so that they cannot count towards the pass that has
    // just ended.
    const bool idle = tracker_.idle();
    router_.next_pass(now_);
    bool delivered = router_.hand_over(handler_);
    // deliver_due stands on the left so that it runs even when hand_over has already delivered
    // something; the other order would skip it.
    delivered = deliver_due() || delivered;
    tracker_.resnap_keys();
    if (delivered) {
        busy_passes_ = 0;
        return;
    }
    if (!idle) {
        // Counts busy passes in a row; a delivered key, an idle pass, a pause or a read_char
        // starts the count again.
        if (++busy_passes_ > busy_limit) {
            fault_ = "the program spins without pausing at " + std::to_string(now_) + " ms";
            throw program_ended{};
        }
        return;
    }
    busy_passes_ = 0;
    if (!thread_.joinable()) return;
    // Nothing to do: wait for the next key event.
    for (;;) {
        if (!events_.empty() && events_.front().at <= target_) {
            now_ = std::max(now_, events_.front().at);
            deliver_due();
            tracker_.resnap_keys();
            return;
        }
        waiting_ = true;
        // run_for uses up its whole time even when the program waits early: from 1000,
        // run_for(500) ends at 1500. settle leaves the clock where the program ran out of work.
        if (!settling_) now_ = std::max(now_, target_);
        yield_to_test();
        waiting_ = false;
    }
}

void virtual_backend::pause(int ms)
{
    flush();
    tracker_.note_pause();
    busy_passes_ = 0;
    router_.enter_pause();
    const std::int64_t end = now_ + (ms > 0 ? ms : 0);
    // A pause that ends just at the target hands over first, so that what the test scripts
    // for that moment is seen when the pause ends.
    while (thread_.joinable() && end >= target_) {
        advance_to(target_);
        yield_to_test();
    }
    advance_to(end);
    router_.leave_pause();
}

void virtual_backend::attach_keys(key_handler handler, const std::atomic<std::uint8_t>* map)
{
    handler_ = handler;
    // Without a handler the router counts as detached, which lets take_router_chars move its
    // characters to read_char's queue.
    router_.set_attached(handler != nullptr);
    tracker_.watch(map);
}

int virtual_backend::read_char()
{
    flush();
    busy_passes_ = 0;
    for (;;) {
        take_router_chars();
        deliver_due();
        if (!chars_.empty()) {
            const int c = chars_.front();
            chars_.pop_front();
            return c;
        }
        if (!events_.empty() && (events_.front().at <= target_ || !thread_.joinable())) {
            // Moving the clock to the event makes it due, and the next round delivers it. The loop
            // goes on if that yields no character.
            now_ = std::max(now_, events_.front().at);
            continue;
        }
        if (!thread_.joinable()) return 27;   // called directly with nothing typed: Esc
        waiting_ = true;
        if (!settling_) now_ = std::max(now_, target_);
        yield_to_test();
        waiting_ = false;
    }
}

void virtual_backend::show_cursor(int x, int y)
{
    cursor_visible_ = true;
    cursor_x_ = x;
    cursor_y_ = y;
}

void virtual_backend::hide_cursor() { cursor_visible_ = false; }

void virtual_backend::end_screen()
{
    flush();
    ended_ = true;
    cursor_visible_ = true;
}

void virtual_backend::print(const std::string& text, std::uint8_t attr)
{
    char tag[8];
    std::snprintf(tag, sizeof tag, "{%02X}", attr);
    printed_ += tag;
    printed_ += text;
    printed_plain_ += text;
}

void virtual_backend::exit(int status)
{
    status_ = status;
    // Throwing ends only the program's thread function, not the test process; the status is stored
    // first because start() sets it only on a normal return.
    throw program_ended{};
}

}  // namespace plat
