// The in-memory back end that the tests drive: an 80x25 cell screen, a virtual millisecond
// clock and a scripted key source. The program runs on a thread of its own, but only ever
// while the test waits for it, so a session is as deterministic as a single thread.
//
// Called directly, without start() (unit tests and benchmarks of single functions), pauses
// just advance the clock, a poll never waits and a read with nothing typed gives Esc.
//
// Virtual time moves only through the program's pauses and, when a pass of a polling loop did
// nothing, by jumping to the next scripted event. "Hold Down for one second" is exact and takes
// microseconds.
//
// Scripted presses and releases go through the same key router as a terminal's kitty-protocol
// events, so that they reach the map at the same pass boundaries: a press made at the start of
// a pass, one new press a pass, a release only after a whole pass has seen the key.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/keydecode.h"
#include "platform/pass_tracker.h"
#include "platform/platform.h"

namespace plat {

class virtual_backend final : public backend {
public:
    virtual_backend();
    ~virtual_backend() override;

    // ---- the test's side ----

    // Runs `program` on its own thread until it first waits (for time or for keys).
    void start(std::function<int()> program);
    // Scripted key events at the current virtual time: the set-1 make or break code, with the
    // 0xE0 prefix first for the grey keys when `extended`.
    void press(std::uint8_t scan, bool extended = false);
    void release(std::uint8_t scan, bool extended = false);
    // Characters for the typed prompts, read by read_char while the key source is detached.
    void type(const std::string& chars);
    // Lets `ms` milliseconds of virtual time pass (or less, when the program ends first).
    void run_for(std::int64_t ms);
    // Lets the program run until it waits for a key with nothing scripted, or until `limit_ms`
    // of virtual time have passed.
    void settle(std::int64_t limit_ms = 60000);

    std::int64_t now() const { return now_; }
    bool exited() const { return exited_; }
    int status() const { return status_; }
    // True while the program waits for a key (or a character) with no scripted event due.
    bool waiting() const { return waiting_; }
    // Set when the program spun without pausing and without waiting: a test failure.
    const std::string& fault() const { return fault_; }

    // The screen as last flushed, which is what a user would see now.
    cell at(int x, int y) const { return shown_[y * screen_cols + x]; }
    // The text of row `y` (columns from..to-1) in UTF-8.
    std::string row_text(int y, int from = 0, int to = screen_cols) const;
    // The whole screen as 25 lines of UTF-8 text, followed by the attributes in hex.
    std::string dump() const;
    // What the program printed after leaving the full-screen display, with each run of text
    // preceded by its attribute as "{XX}".
    const std::string& printed() const { return printed_; }
    const std::string& printed_text() const { return printed_plain_; }
    bool screen_ended() const { return ended_; }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_x() const { return cursor_x_; }
    int cursor_y() const { return cursor_y_; }
    bool keys_attached() const { return handler_ != nullptr; }
    // Number of flushes that changed at least one cell.
    long frames() const { return frames_; }

    // ---- the program's side ----
    void poll() override;
    void pause(int ms) override;
    void attach_keys(key_handler handler, const std::atomic<std::uint8_t>* map) override;
    int read_char() override;
    void show_cursor(int x, int y) override;
    void hide_cursor() override;
    void end_screen() override;
    void print(const std::string& text, std::uint8_t attr) override;
    [[noreturn]] void exit(int status) override;

private:
    struct event {
        std::int64_t at;
        enum { key_byte, character } kind;
        int value;
    };

    void flush();
    bool deliver_due();            // delivers events due by now_; true when any was
    void deliver(const event& e);
    void take_router_chars();      // what waits in the router, to the typed characters
    void yield_to_test();          // program side: hand over and wait for the next turn
    void resume_program(std::int64_t target, bool settle);
    void advance_to(std::int64_t t);

    std::mutex mutex_;
    std::condition_variable turn_;
    bool program_turn_ = false;
    bool abort_ = false;
    std::thread thread_;

    std::deque<event> events_;
    std::deque<int> chars_;
    std::int64_t now_ = 0;
    std::int64_t target_ = 0;
    bool settling_ = false;
    bool waiting_ = false;
    bool exited_ = false;
    int status_ = -1;
    std::string fault_;
    long busy_passes_ = 0;

    key_handler handler_ = nullptr;
    key_router router_;
    bool extended_ = false;        // the last key byte was the 0xE0 prefix
    pass_tracker tracker_;
    cell shown_[screen_cells];
    long frames_ = 0;
    bool ended_ = false;
    std::string printed_;
    std::string printed_plain_;
    bool cursor_visible_ = false;
    int cursor_x_ = 0;
    int cursor_y_ = 0;
};

}  // namespace plat
