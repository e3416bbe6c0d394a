// kevo in a real terminal: a private tmux server with a shell in one pane of a given size, in
// a fresh directory; keys sent as a person types them, the pane read back with its colours.
// tmux sends no key releases, so this is the terminal back end's legacy key path.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vt.h"

namespace tmux_shell {

inline std::string run_output(const std::string& cmd)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Whether process `pid` still runs: there, and not a zombie waiting for a parent to reap it.
inline bool process_runs(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

inline std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// One tmux server on a private socket with a shell in a pane of the given size, in a fresh
// directory.
class pane {
public:
    explicit pane(int cols = 80, int rows = 25)
    {
        static int counter = 0;
        socket_ = "kevo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        dir_ = std::filesystem::temp_directory_path() / ("kevo-tmux-" + socket_);
        std::filesystem::create_directories(dir_);
        tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
             " -c " + dir_.string() + " \"env -u COLORTERM PS1='$ ' bash --norc --noprofile\"");
        tmux("set-option -g window-size manual");
        tmux("set-option -g status off");
    }
    ~pane()
    {
        // kevo ends when its terminal goes away. One that still runs after two seconds is
        // ended, so that no test leaves a process behind: a sanitizer's leak check at the exit
        // stops the program with SIGSTOP and waits for it, and the SIGCONT of the terminal's
        // hangup, coming at that moment, takes the stop away for ever.
        const int pid = kevo_pid();
        tmux("kill-server");
        if (pid > 0) {
            for (int i = 0; i < 100 && process_runs(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (process_runs(pid)) {
                run_output("pkill -KILL -P " + std::to_string(pid));
                ::kill(pid, SIGKILL);
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string tmux(const std::string& args) const
    {
        return run_output("tmux -L " + socket_ + " " + args + " 2>/dev/null");
    }
    void type_line(const std::string& text) const
    {
        std::string quoted;
        for (char c : text) {
            if (c == '\'') quoted += "'\\''";
            else quoted += c;
        }
        tmux("send-keys -l '" + quoted + "'");
        tmux("send-keys Enter");
    }
    void key(const std::string& name) const { tmux("send-keys " + name); }
    // Characters typed as they are, without Enter.
    void text(const std::string& chars) const
    {
        std::string quoted;
        for (char c : chars) {
            if (c == '\'') quoted += "'\\''";
            else quoted += c;
        }
        tmux("send-keys -l '" + quoted + "'");
    }
    std::string format(const std::string& f) const { return trimmed(tmux("display-message -p '" + f + "'")); }
    // The directory the shell starts in, where kevo finds its files.
    const std::filesystem::path& dir() const { return dir_; }
    void write_file(const std::string& name, const std::vector<std::uint8_t>& data) const
    {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    // The pane as a person sees it, colours included.
    vt screen() const
    {
        std::string text = tmux("capture-pane -p -e");
        std::string lines;
        for (char c : text) {
            if (c == '\n') lines += "\r\n";
            else lines += c;
        }
        vt t(cols(), rows());
        t.feed(lines);
        return t;
    }
    int cols() const { return std::atoi(format("#{pane_width}").c_str()); }
    int rows() const { return std::atoi(format("#{pane_height}").c_str()); }

    // Polls the pane until `ok` holds or `ms` have passed.
    bool wait_for(const std::function<bool(const vt&)>& ok, int ms = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            if (ok(screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    bool wait_text(const std::string& text, int ms = 5000) const
    {
        return wait_for([&](const vt& t) { return t.dump().find(text) != std::string::npos; }, ms);
    }
    bool wait_row(int y, const std::string& text, int ms = 5000) const
    {
        return wait_for([&](const vt& t) { return t.row_text(y).find(text) != std::string::npos; }, ms);
    }
    // Polls until `text` is nowhere on the screen.
    bool wait_gone(const std::string& text, int ms = 5000) const
    {
        return wait_for([&](const vt& t) { return t.dump().find(text) == std::string::npos; }, ms);
    }

    // The process id of kevo, the child of the pane's shell; 0 when it does not run.
    int kevo_pid() const
    {
        const std::string shell = format("#{pane_pid}");
        return std::atoi(trimmed(run_output("pgrep -P " + shell + " -x kevo")).c_str());
    }

    void start_kevo() const { type_line(std::string(KEVO_BINARY) + "; echo rc=$?"); }

    // The text cursor of the pane: column and row.
    std::pair<int, int> cursor() const
    {
        const std::string at = format("#{cursor_x} #{cursor_y}");
        const std::size_t blank = at.find(' ');
        if (blank == std::string::npos) return {-1, -1};
        return {std::atoi(at.c_str()), std::atoi(at.c_str() + blank + 1)};
    }

    const std::string& socket() const { return socket_; }

private:
    std::string socket_;
    std::filesystem::path dir_;
};

// A tmux client in control mode: commands go down one pipe without starting a process for each,
// so that keys leave at the moment they are sent, as fast as a person types.
class control_client {
public:
    explicit control_client(const pane& p)
        : pipe_(::popen(("tmux -L " + p.socket() + " -C attach >/dev/null 2>&1").c_str(), "w"))
    {
    }
    ~control_client()
    {
        if (pipe_) ::pclose(pipe_);
    }
    control_client(const control_client&) = delete;
    control_client& operator=(const control_client&) = delete;

    // One tmux command, e.g. "send-keys -l 7" or "send-keys Left".
    void command(const std::string& line)
    {
        if (!pipe_) return;
        std::fputs((line + "\n").c_str(), pipe_);
        std::fflush(pipe_);
    }

private:
    FILE* pipe_;
};

// From the main menu with one ROM in the directory: FILE MENU, load it (the panel shows
// `rom_name`), back, DISASSEMBLE. True once the workspace's key strip shows.
inline bool open_workspace(const pane& p, const std::string& rom_name)
{
    p.key("Enter");
    if (!p.wait_text("FILE─MENU")) return false;
    p.key("Enter");
    if (!p.wait_text(rom_name)) return false;
    p.key("Escape");
    if (!p.wait_gone("FILE─MENU")) return false;
    p.key("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p.key("Enter");
    return p.wait_text("Alt_D");
}

// The terminal is usable again: main screen, cursor shown, autowrap on, and the line
// discipline back to cooked mode with echo, as the shell's own command shows.
inline void expect_restored(const pane& p)
{
    EXPECT_EQ(p.format("#{alternate_on}"), "0");
    EXPECT_EQ(p.format("#{cursor_flag}"), "1");
    EXPECT_EQ(p.format("#{wrap_flag}"), "1");
    p.type_line("echo \"tty:$(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e icrnl -e ixon -e isig | sort | tr '\\n' ,)\"");
    EXPECT_TRUE(p.wait_text("tty:echo,icanon,icrnl,isig,ixon,")) << p.screen().dump();
}

}  // namespace tmux_shell
