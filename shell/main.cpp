// The kevo binary: the application on the terminal back end.
#include <cstdio>
#include <string>

#include "platform/terminal.h"
#include "shell/kevo.h"

// The program reads no arguments: it works on the current directory.
int main()
{
    plat::terminal_backend terminal;
    std::string error;
    if (!terminal.open(error)) {
        std::fprintf(stderr, "kevo: %s\n", error.c_str());
        return 1;
    }
    plat::use(&terminal);
    return kevo_main();
}
