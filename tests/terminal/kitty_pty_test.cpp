// The kitty keyboard protocol end to end: kevo on a pseudo-terminal whose test side answers
// the protocol query as a kitty terminal does and then writes press, repeat and release
// events. The output is read with a minimal terminal to see where the menu bar is.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "vt.h"

namespace {

using clock_type = std::chrono::steady_clock;

class kitty_terminal {
public:
    kitty_terminal()
    {
        dir_ = std::filesystem::temp_directory_path() / ("kevo-pty-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            ::unsetenv("COLORTERM");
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

    // Reads what kevo writes for `ms`, answering its queries; counts the bar's moves.
    void run_for(int ms)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
            if (left <= 0) return;
            read_some(static_cast<int>(left));
        }
    }
    bool wait_for(const std::function<bool()>& ok, int ms = 5000)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (!ok() && clock_type::now() < end) read_some(20);
        return ok();
    }
    // Waits for kevo to end; its exit status, or -1.
    int wait_exit(int ms = 5000)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (clock_type::now() < end) {
            read_some(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                read_some(50);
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

    vt screen;
    int moves = 0;   // changes of the bar's row seen so far

private:
    void read_some(int ms)
    {
        if (master_ < 0) return;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[8192];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return;
        const int kitty_queries = screen.queries_kitty, da_queries = screen.queries_da;
        screen.feed(std::string(buf, static_cast<std::size_t>(n)));
        if (screen.queries_kitty > kitty_queries) send("\x1b[?0u");   // "flags 0: supported"
        if (screen.queries_da > da_queries) send("\x1b[?62;22c");
        const int row = bar_row();
        if (row != -1 && last_row_ != -1 && row != last_row_) ++moves;
        if (row != -1) last_row_ = row;
    }

    std::filesystem::path dir_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int last_row_ = -1;
};

const char down_press[] = "\x1b[B";
const char down_repeat[] = "\x1b[1;1:2B";
const char down_release[] = "\x1b[1;1:3B";
const char esc_press[] = "\x1b[27u";

bool started(kitty_terminal& k)
{
    return k.wait_for([&] { return k.bar_row() == 11 && k.screen.kitty_depth == 1; });
}

TEST(KittyProtocol, HeldDownMovesTheBarAtThePacedRateAndStopsAtItsRelease)
{
    kitty_terminal k;
    ASSERT_TRUE(started(k)) << k.screen.dump();
    EXPECT_TRUE(k.screen.alt_screen);
    EXPECT_TRUE(k.screen.focus_reports);

    // Held from 0 to 900 ms with repeats every 33 ms: moves at 0, 200, 400, 600 and 800 ms.
    // The release comes 100 ms before the sixth pass, so that scheduling noise cannot
    // decide the count.
    const auto t0 = clock_type::now();
    k.send(down_press);
    for (int i = 1; i * 33 < 900; ++i) {
        const auto at = t0 + std::chrono::milliseconds(i * 33);
        k.run_for(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(at - clock_type::now()).count()));
        k.send(down_repeat);
    }
    k.run_for(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   t0 + std::chrono::milliseconds(900) - clock_type::now()).count()));
    k.send(down_release);
    k.run_for(700);
    EXPECT_EQ(k.moves, 5) << k.screen.dump();
    EXPECT_EQ(k.bar_row(), 12) << "FILE MENU, five rows on in a ring of four";

    k.send(esc_press);
    EXPECT_EQ(k.wait_exit(), 0);
    EXPECT_EQ(k.screen.kitty_depth, 0) << "keyboard flags popped";
    EXPECT_FALSE(k.screen.alt_screen);
    EXPECT_TRUE(k.screen.cursor_visible);
    EXPECT_TRUE(k.screen.autowrap);
    EXPECT_EQ(k.screen.row_text(0, 28, 52), "Thank you for using KEVO");
}

TEST(KittyProtocol, CtrlHeldWithALaterLetterKeepsTheProgramRunning)
{
    kitty_terminal k;
    ASSERT_TRUE(started(k)) << k.screen.dump();
    k.send("\x1b[57442;5u");   // Ctrl down ...
    k.run_for(300);
    k.send("\x1b[103;5u");     // ... G arrives later: Ctrl+G, which the main menu ignores
    k.run_for(100);
    k.send("\x1b[103;5:3u\x1b[57442;1:3u");
    k.run_for(100);
    ASSERT_TRUE(k.alive());
    k.send(std::string(down_press) + down_release);   // one tap, both events in one write
    ASSERT_TRUE(k.wait_for([&] { return k.bar_row() == 12; })) << k.screen.dump();
    k.run_for(500);
    EXPECT_EQ(k.moves, 1);
    k.send(esc_press);
    EXPECT_EQ(k.wait_exit(), 0);
}

TEST(KittyProtocol, FocusLossReleasesEveryKey)
{
    kitty_terminal k;
    ASSERT_TRUE(started(k)) << k.screen.dump();
    k.send(down_press);   // held, and its release will go to another window
    ASSERT_TRUE(k.wait_for([&] { return k.moves >= 2; })) << k.screen.dump();
    k.send("\x1b[O");
    const int at_loss = k.moves;
    k.run_for(800);
    // At most the move already under way when the focus went; held, it would make four more.
    EXPECT_LE(k.moves - at_loss, 1);
    k.send("\x1b[I");
    k.send(esc_press);
    EXPECT_EQ(k.wait_exit(), 0);
}

TEST(KittyProtocol, LostTerminalEndsTheProgramInsteadOfSpinning)
{
    kitty_terminal k;
    ASSERT_TRUE(started(k)) << k.screen.dump();
    k.hang_up();
    // The hangup signal (129) or the end of input (1), whichever the system reports first.
    const int status = k.reap(3000);
    EXPECT_TRUE(status == 129 || status == 1) << status;
}

}  // namespace
