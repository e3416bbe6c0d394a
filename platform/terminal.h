// The terminal back end: any xterm-compatible terminal on standard input and output.
//
// Raw mode, the alternate screen without autowrap, the kitty keyboard protocol where the
// terminal has it (press, repeat and release events) and legacy keys elsewhere, 24-bit or
// 16-colour output of only the cells that changed. Every way out gives the terminal back as
// it was: normal end, fatal errors, termination and crash signals; a stop signal suspends
// cleanly and the display comes back on resume.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keydecode.h"
#include "platform/pass_tracker.h"
#include "platform/platform.h"
#include "platform/term_output.h"

namespace plat {

class terminal_backend final : public backend {
public:
    terminal_backend() = default;
    ~terminal_backend() override;
    terminal_backend(const terminal_backend&) = delete;
    terminal_backend& operator=(const terminal_backend&) = delete;

    // Takes over the terminal; false with a reason when standard input or output is not one.
    bool open(std::string& error);

    void poll() override;
    void pause(int ms) override;
    void attach_keys(key_handler handler, const std::atomic<std::uint8_t>* map) override;
    int read_char() override;
    void show_cursor(int x, int y) override;
    void hide_cursor() override;
    void end_screen() override;
    void print(const std::string& text, std::uint8_t attr) override;
    [[noreturn]] void exit(int status) override;

    // True once the terminal has answered the kitty keyboard protocol query.
    bool kitty() const { return kitty_; }

private:
    void enter_screen();
    // Sends the keyboard protocol query; the answer is taken when it comes (take_answer).
    void query_terminal();
    void take_answer();
    void flush();
    // Waits up to `timeout_ms` (-1: no limit) for input or a signal and handles what came.
    // True when key bytes reached the handler, characters arrived or the display was redrawn.
    bool pump(int timeout_ms);
    bool release_due();
    bool route();
    void read_input();
    bool handle_signals();
    void suspend();
    // The wait that the decoder and the router need before their next timeout, capped at
    // `limit_ms` (-1: none).
    int timeout_ms(int limit_ms) const;
    void update_size();
    [[noreturn]] void input_closed();

    key_decoder decoder_;
    key_router router_;
    screen_writer writer_;
    pass_tracker tracker_;
    key_handler handler_ = nullptr;
    std::string out_;
    bool kitty_ = false;
    bool opened_ = false;
    std::int64_t looked_ms_ = 0;   // when the input was last looked at (now_ms)
};

}  // namespace plat
