// kevo on a pseudo-terminal whose test side speaks the kitty keyboard protocol: it answers
// the protocol query as a kitty terminal does, writes press, repeat and release events, and reads
// the output with a minimal terminal.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vt.h"

namespace kitty_pty {

using clock_type = std::chrono::steady_clock;

// When the terminal answers kevo's start-up queries (the keyboard protocol's and the device
// attributes request behind it).
enum class answers {
    at_once,     // as soon as it sees them, as kitty does
    when_told,   // only at answer(): a terminal across a slow link
    never,       // a terminal that answers nothing
};

class kitty_terminal {
public:
    using file = std::pair<std::string, std::vector<std::uint8_t>>;

    // Starts kevo in a fresh directory holding `files`.
    // `term` is the TERM that kevo gets; nullptr leaves it unset. With `shell_command`, that
    // command runs under sh instead, with $KEVO naming the program.
    explicit kitty_terminal(const std::vector<file>& files = {}, const char* term = "xterm-kitty",
                            answers when = answers::at_once, const char* shell_command = nullptr)
        : when_(when)
    {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("kevo-pty-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        for (const auto& [name, data] : files)
            std::ofstream(dir_ / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            ::unsetenv("COLORTERM");
            if (term) ::setenv("TERM", term, 1);
            else ::unsetenv("TERM");
            if (shell_command) {
                ::setenv("KEVO", KEVO_BINARY, 1);
                ::execl("/bin/sh", "sh", "-c", shell_command, static_cast<char*>(nullptr));
            }
            ::execl(KEVO_BINARY, "kevo", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~kitty_terminal()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void send(const std::string& s) { (void)!::write(master_, s.data(), s.size()); }
    // The answers to the queries seen so far, for a terminal that answers when told.
    void answer()
    {
        for (; answered_kitty_ < screen.queries_kitty; ++answered_kitty_) send("\x1b[?0u");   // "flags 0: supported"
        for (; answered_da_ < screen.queries_da; ++answered_da_) send("\x1b[?62;22c");
    }
    // Keeps reading until `at`, then writes `s`.
    void send_at(clock_type::time_point at, const std::string& s)
    {
        run_until(at);
        send(s);
    }
    void run_until(clock_type::time_point at)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - clock_type::now()).count();
            if (left <= 0) return;
            read_some(static_cast<int>(left));
        }
    }

    // Reads what kevo writes for `ms`, answering its queries; counts the bar's moves.
    void run_for(int ms) { run_until(clock_type::now() + std::chrono::milliseconds(ms)); }
    bool wait_for(const std::function<bool()>& ok, int ms = 5000)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (!ok() && clock_type::now() < end) read_some(20);
        return ok();
    }
    // Waits for kevo to end; its exit status, or -1 (and `killed_by` the signal that ended it).
    int wait_exit(int ms = 5000)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (clock_type::now() < end) {
            read_some(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                read_some(50);
                killed_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
    bool alive() { return !exited_ && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    // The terminal goes away under the program, as when its window is closed.
    void hang_up()
    {
        ::close(master_);
        master_ = -1;
    }
    // Status of the ended program: its exit code, or 128 + the signal that ended it; -1 if it
    // still runs after `ms`.
    int reap(int ms)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (clock_type::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The menu row (11-14) that the bar is on, -1 if none.
    int bar_row() const
    {
        for (int y = 11; y <= 14; ++y) {
            bool bar = true;
            for (int x = 33; x < 47; ++x) bar = bar && screen.at(x, y).bg == 1;
            if (bar) return y;
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

    vt screen;
    std::string output;   // every byte kevo wrote
    int killed_by = 0;    // the signal that ended kevo, 0 when it exited
    int moves = 0;        // changes of the bar's row seen so far

private:
    void read_some(int ms)
    {
        if (master_ < 0) return;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[8192];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return;
        output.append(buf, static_cast<std::size_t>(n));
        screen.feed(std::string(buf, static_cast<std::size_t>(n)));
        if (when_ == answers::at_once) answer();
        const int row = bar_row();
        if (row != -1 && last_row_ != -1 && row != last_row_) ++moves;
        if (row != -1) last_row_ = row;
    }

    answers when_;
    int answered_kitty_ = 0, answered_da_ = 0;
    std::filesystem::path dir_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int last_row_ = -1;
};

}  // namespace kitty_pty
