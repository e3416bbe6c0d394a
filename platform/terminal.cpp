// Placeholder until the terminal back end is built.
#include "platform/terminal.h"

#include <cstdlib>

namespace plat {

bool terminal_backend::open(std::string& error)
{
    error = "the terminal back end is not built yet";
    return false;
}
void terminal_backend::poll() {}
void terminal_backend::pause(int) {}
void terminal_backend::attach_keys(key_handler, const std::atomic<std::uint8_t>*) {}
int terminal_backend::read_char() { return 27; }
void terminal_backend::show_cursor(int, int) {}
void terminal_backend::hide_cursor() {}
void terminal_backend::end_screen() {}
void terminal_backend::print(const std::string&, std::uint8_t) {}
void terminal_backend::exit(int status) { std::exit(status); }

}  // namespace plat
