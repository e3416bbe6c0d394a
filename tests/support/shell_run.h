// A command run through the shell, as a user would type it, with its output caught.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct outcome {
    int status = -1;   // the exit status, -1 when the command did not exit
    std::string out, err;
};

// `s` as one word for the shell, whatever it holds.
inline std::string shell_quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `cmd` with standard input from /dev/null and its standard output and error caught apart,
// in the files `capture` and `capture`.err, which go again afterwards.
inline outcome run_shell(const std::string& cmd, const std::filesystem::path& capture)
{
    const std::filesystem::path err = capture.string() + ".err";
    const int raw = std::system((cmd + " </dev/null >" + shell_quoted(capture.string()) + " 2>" +
                                 shell_quoted(err.string()))
                                    .c_str());
    outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp(capture);
    o.err = slurp(err);
    std::error_code ec;
    std::filesystem::remove(capture, ec);
    std::filesystem::remove(err, ec);
    return o;
}
