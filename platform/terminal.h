// The terminal back end: any xterm-compatible terminal on standard input and output.
#pragma once

#include <string>

#include "platform/platform.h"

namespace plat {

class terminal_backend final : public backend {
public:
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
};

}  // namespace plat
