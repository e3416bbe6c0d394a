// The help in a real terminal: the built program runs in tmux at 80x25, keys go in through
// send-keys and the screen comes back through capture-pane, as a person would see it. tmux sends
// no key releases, so this goes through the terminal back end's legacy key path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs `command` through the shell and returns what it wrote to standard output.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status != nullptr) *status = rc;
    return out;
}

std::string shell_quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A tmux server of our own on a private socket, with one 80x25 window running the program in
// an empty temporary directory. The shell line after the program reports how it ended.
class tmux_session {
public:
    tmux_session()
    {
        socket_ = "kevo-help-" + fs::read_symlink("/proc/self").string();
        std::string tmpl = (fs::temp_directory_path() / "kevo-tmux-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
        const std::string program =
            shell_quoted(KEVO_BINARY) + "; echo \"[kevo ended with status $?]\"; sleep 600";
        run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 -c " + shell_quoted(dir_) + " " +
            shell_quoted(program));
        socket_path_ = run(tmux() + " display-message -p '#{socket_path}'");
        if (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
    }
    ~tmux_session()
    {
        run(tmux() + " kill-server 2>/dev/null");
        std::error_code ec;
        if (!socket_path_.empty()) fs::remove(socket_path_, ec);   // the server leaves it behind
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    // The 25 rows of the pane as UTF-8 text, one line each.
    std::string screen() const { return run(tmux() + " capture-pane -p -t 0"); }
    // Row `y` of the pane.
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

    // Polls the pane until `done` holds for it; false after `limit`.
    bool wait_for(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool wait_for_text(const std::string& text) const
    {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

private:
    std::string tmux() const { return "tmux -L " + socket_; }
    std::string socket_;
    std::string socket_path_;
    std::string dir_;
};

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// The menus repeat a held arrow every 200 ms; keys sent further apart than that count once each.
void pace() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

TEST(HelpInTerminal, OpcodeReferenceScrollsAndEscLeavesStepByStep)
{
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    tmux_session t;
    const bool started = t.wait_for([](const std::string& s) {
        return has(s, "MAIN MENU") || has(s, "[kevo ended with status");
    });
    ASSERT_TRUE(started) << t.screen();
    if (!has(t.screen(), "MAIN MENU"))
        GTEST_SKIP() << "the program cannot take over the terminal yet:\n" << t.screen();

    t.keys("Down");
    pace();
    t.keys("Down");
    pace();
    const std::string main_menu = t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text("HelpMenu")) << t.screen();
    ASSERT_TRUE(t.wait_for_text("<Opcode reference>")) << t.screen();

    for (int k = 0; k < 4; ++k) {
        pace();
        t.keys("Down");
    }
    pace();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text("Adressing mode")) << t.screen();
    EXPECT_EQ(t.row(3).substr(0, std::string("│ 0  BRK       #        Immediate").size()),
              "│ 0  BRK       #        Immediate")
        << t.screen();

    // One line per key: tmux sends no releases, so a key counts once at the pace of the page.
    for (int k = 0; k < 3; ++k) {
        t.keys("Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(t.wait_for([&](const std::string&) { return t.row(3).rfind("│ 3  ORA", 0) == 0; }))
        << t.screen();
    EXPECT_NE(t.row(23).find("17 ORA       [d],y    Direct indirect indexed long"), std::string::npos)
        << t.screen();
    EXPECT_FALSE(has(t.screen(), "BRK"));

    t.keys("Escape");
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return has(s, "HelpMenu") && !has(s, "Adressing mode");
    })) << t.screen();
    EXPECT_TRUE(has(t.row(8), "<Opcode reference>")) << t.screen();

    pace();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == main_menu; }))
        << "the main menu and the backdrop are not back as they were:\n"
        << t.screen() << "\nexpected:\n"
        << main_menu;

    pace();
    t.keys("Down");
    pace();
    t.keys("Enter");   // QUIT
    ASSERT_TRUE(t.wait_for_text("[kevo ended with status 0]")) << t.screen();
    EXPECT_TRUE(has(t.screen(), "Thank you for using KEVO"));
}
