#include "platform/platform.h"

#include <cassert>
#include <cstdlib>
#include <random>

namespace plat {

cell screen[screen_cells];

namespace {
backend* installed = nullptr;
}

void use(backend* b) { installed = b; }

backend& current()
{
    assert(installed && "no platform back end installed");
    return *installed;
}

void fatal(const std::string& text, int status)
{
    current().end_screen();
    current().print(text, 0x07);
    current().exit(status);
    std::abort();   // exit() does not return
}

unsigned random_next()
{
    // Deliberately unseeded: the backdrop is the same maze on every run, as the program never
    // asked for anything else.
    static std::minstd_rand generator;
    return static_cast<unsigned>(generator());
}

}  // namespace plat
