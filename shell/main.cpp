// The kevo binary: the command line, then the application on the terminal back end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "shell/cmdline.h"
#include "shell/kevo.h"

namespace {

// --help and --version write to standard output; a failed write (a full disk, a closed pipe)
// must not pass for success.
int print(const char* text)
{
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kevo: cannot write the text: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const start_request request = read_command_line(std::vector<std::string>(argv + 1, argv + argc));
    std::string error;
    switch (request.what) {
    case start_request::help:
        return print(usage_text);
    case start_request::version:
        return print((std::string(version_line) + "\n").c_str());
    case start_request::fail:
        std::fprintf(stderr, "kevo: %s\n", request.message.c_str());
        return 2;
    case start_request::run:
        if (!enter_start_directory(request, error)) {
            std::fprintf(stderr, "kevo: %s\n", error.c_str());
            return 2;
        }
        break;
    }

    plat::terminal_backend terminal;
    if (!terminal.open(error)) {
        std::fprintf(stderr, "kevo: %s\n", error.c_str());
        return 1;
    }
    plat::use(&terminal);
    return kevo_main_loading(request.file);
}
