// The command line: `kevo`, `kevo DIR`, `kevo FILE`, `kevo --help`, `kevo --version`.
// Everything here runs before the terminal is touched, so that a mistake gets one line on
// standard error and a shell prompt that is still intact.
#pragma once

#include <string>
#include <vector>

struct start_request {
    enum kind { run, help, version, fail } what = run;
    std::string dir;       // the directory to start in; empty: the current one
    std::string file;      // a file of that directory to load at start; empty: none
    std::string message;   // for `fail`: what is wrong, one line without the program's name
};

// Reads the arguments (without the program's name) and checks the path they name. Options
// come before the path; "--" ends them, so that a name starting with '-' can follow.
start_request read_command_line(const std::vector<std::string>& args);

// Makes request.dir the current directory and checks that a DIR can be listed and that a FILE
// can be read. False, with `error` set, when something stands in the way.
bool enter_start_directory(const start_request& request, std::string& error);

// The text of `kevo --help` and the line of `kevo --version`.
extern const char* const usage_text;
extern const char* const version_line;
