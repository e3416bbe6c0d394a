// The file menu in a real terminal: the built program in tmux at 80x25 over a directory with a
// generated HiROM image; keys through send-keys, the pane read back as a person sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class tmux_pane {
public:
    explicit tmux_pane(const fs::path& dir) : dir_(dir)
    {
        socket_ = "kevo-rom-" + std::to_string(getpid());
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
    void keys(const std::string& names) const { run(tmux() + " send-keys -t 0 " + names); }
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

private:
    std::string tmux() const { return "tmux -L " + socket_; }
    fs::path dir_;
    std::string socket_;
    std::string socket_path_;
};

struct temp_dir {
    fs::path path;
    temp_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "kevo-romterm-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~temp_dir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(RomTerminal, LoadsAHiRomImageAndShowsItsHeader)
{
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    romgen::options o;
    o.hirom = true;
    o.name = "TERMINAL HIROM";
    const romgen::bytes image = romgen::make_image(o);
    std::ofstream(dir.path / "HI.SFC", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    tmux_pane p(dir.path);
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen();
    p.keys("Enter");
    ASSERT_TRUE(p.wait_text("FILE─MENU")) << p.screen();
    ASSERT_TRUE(p.wait_for([&] { return p.row(3).find("HI.SFC") != std::string::npos; })) << p.screen();
    EXPECT_NE(p.row(3).find("131072"), std::string::npos) << p.screen();

    p.keys("Enter");
    ASSERT_TRUE(p.wait_text("TERMINAL HIROM")) << p.screen();
    EXPECT_NE(p.row(2).find("ROM NAME   : TERMINAL HIROM"), std::string::npos) << p.screen();
    EXPECT_NE(p.row(4).find("SENDMODE   : HiROM"), std::string::npos) << p.screen();
    EXPECT_NE(p.row(9).find("FILE       : HI.SFC"), std::string::npos) << p.screen();

    p.keys("Escape");
    // Both windows wiped away, row by row, and the main menu under them again.
    ASSERT_TRUE(p.wait_for([&] {
        const std::string all = p.screen();
        // The panel's bottom row goes last.
        return all.find("──────────────────────────────────────┘") == std::string::npos &&
               p.row(11).find("FILE MENU") != std::string::npos;
    })) << p.screen();
    p.keys("Escape");
    ASSERT_TRUE(p.wait_text("[kevo ended with status 0]")) << p.screen();
}

}  // namespace
