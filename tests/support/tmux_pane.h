// The built kevo in a real terminal: a private tmux server with one 80x25 pane, keys through
// send-keys, the pane read back as a person sees it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace term {

namespace fs = std::filesystem;

// Runs a shell command and returns what it printed.
inline std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline bool have_tmux() { return !run("command -v tmux").empty(); }

// A temporary directory that goes away with its files.
struct temp_dir {
    fs::path path;
    temp_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "kevo-term-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~temp_dir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& data) const
    {
        std::ofstream(path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
};

// kevo running in `dir`; when it ends, the pane prints "[kevo ended with status N]".
class tmux_pane {
public:
    explicit tmux_pane(const fs::path& dir, const std::string& tag = "t") : dir_(dir)
    {
        socket_ = "kevo-" + tag + "-" + std::to_string(getpid());
        const std::string program =
            quoted(KEVO_BINARY) + "; echo \"[kevo ended with status $?]\"; sleep 600";
        run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 -c " + quoted(dir_.string()) + " " +
            quoted(program));
        run(tmux() + " set-option -g status off");
        socket_path_ = run(tmux() + " display-message -p '#{socket_path}'");
        if (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
    }
    ~tmux_pane()
    {
        run(tmux() + " kill-server 2>/dev/null");
        std::error_code ec;
        if (!socket_path_.empty()) fs::remove(socket_path_, ec);
    }
    tmux_pane(const tmux_pane&) = delete;
    tmux_pane& operator=(const tmux_pane&) = delete;

    std::string screen() const { return run(tmux() + " capture-pane -p -t 0"); }
    std::string row(int y) const
    {
        const std::string all = screen();
        std::size_t from = 0;
        for (int k = 0; k < y && from != std::string::npos; ++k) {
            from = all.find('\n', from);
            if (from != std::string::npos) ++from;
        }
        if (from == std::string::npos) return "";
        return all.substr(from, all.find('\n', from) - from);
    }
    // Key names as tmux send-keys takes them (Enter, Escape, Down, F3, C-g ...).
    void keys(const std::string& names) const { run(tmux() + " send-keys -t 0 " + names); }
    // Literal text.
    void text(const std::string& chars) const { run(tmux() + " send-keys -t 0 -l " + quoted(chars)); }
    bool wait_for(const std::function<bool()>& done, int ms = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    bool wait_text(const std::string& text, int ms = 5000) const
    {
        return wait_for([&] { return screen().find(text) != std::string::npos; }, ms);
    }
    bool wait_row(int y, const std::string& text, int ms = 5000) const
    {
        return wait_for([&] { return row(y).find(text) != std::string::npos; }, ms);
    }
    // The process id of kevo in the pane, or 0.
    int pid() const
    {
        const std::string shell = run(tmux() + " display-message -p -t 0 '#{pane_pid}'");
        const std::string child = run("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " -x kevo");
        return std::atoi(child.c_str());
    }
    std::string tmux() const { return "tmux -L " + socket_; }

private:
    fs::path dir_;
    std::string socket_;
    std::string socket_path_;
};

}  // namespace term
