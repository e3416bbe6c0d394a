// The built kevo in a real terminal: tmux at 80x25, keys sent as a person types them, the
// pane read back with its colours. tmux sends no key releases, so this is the legacy path.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tmux_shell.h"
#include "tools/romgen.h"

namespace {

using namespace tmux_shell;

// The menu row (11 FILE MENU ... 14 QUIT) with the white-on-red bar, -1 if none or several.
int bar_row(const vt& t)
{
    int found = -1;
    for (int y = 11; y <= 14; ++y) {
        bool bar = true;
        for (int x = 33; x < 47; ++x) bar = bar && t.at(x, y).bg == 1 && t.at(x, y).fg == 15;
        if (bar) found = found == -1 ? y : -2;
    }
    return found;
}

bool menu_shown(const vt& t) { return t.row_text(9, 30, 50) == " ┌───MAIN MENU────┐ " && bar_row(t) == 11; }

TEST(Tmux, MenuTapOfDownMovesOneRowAndEscEndsWithTheFarewell)
{
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    EXPECT_EQ(p.format("#{alternate_on}"), "1");
    EXPECT_EQ(p.format("#{cursor_flag}"), "0");
    EXPECT_EQ(p.format("#{wrap_flag}"), "0");
    // Raw mode: Ctrl+S, Ctrl+O, Ctrl+C and Enter reach the program as keys.
    const std::string modes = run_output("stty -a -F " + p.format("#{pane_tty}") +
                                         " | tr ' ;' '\\n\\n' | grep -x -e -ixon -e -isig -e -iexten -e -icrnl -e -icanon -e -echo | sort | tr '\\n' ,");
    EXPECT_EQ(modes, "-echo,-icanon,-icrnl,-iexten,-isig,-ixon,");

    p.key("Down");
    ASSERT_TRUE(p.wait_for([](const vt& t) { return bar_row(t) == 12; })) << p.screen().dump();
    // Three menu pauses later it is still there: the tap acted once.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(bar_row(p.screen()), 12) << p.screen().dump();

    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
    const vt t = p.screen();
    EXPECT_EQ(t.row_text(0), "                            Thank you for using KEVO                            ");
    EXPECT_EQ(t.at(40, 0).fg, 11) << "yellow";
    EXPECT_EQ(t.at(40, 0).bg, 4) << "on blue";
    EXPECT_EQ(t.row_text(1, 0, 4), "rc=0") << "the shell continues on a fresh line";
    expect_restored(p);
}

// A held key in a terminal without releases is its autorepeat, here every 33 ms for 700 ms:
// the menu moves at its pace of 200 ms, at 0, 200, 400 and 600 ms and once more for the last
// repeat (at 693 ms, seen by the pass at 800 ms), and not again: the repeats join the key
// that is down instead of queueing behind it.
TEST(Tmux, HeldDownRepeatsAtTheMenuPaceAndStopsWithItsLastRepeat)
{
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    control_client keyboard(p);
    std::thread held([&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i * 33 < 700; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(i * 33));
            keyboard.command("send-keys Down");
        }
    });
    int moves = 0, row = 11;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1800);
    while (std::chrono::steady_clock::now() < end) {
        const int now = bar_row(p.screen());
        if (now > 0 && now != row) {
            ++moves;
            row = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    held.join();
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(row, 12) << "five rows on in a ring of four";
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

TEST(Tmux, SmallPaneAsksForAtLeast80x25UntilResized)
{
    pane p(60, 20);
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("at least 80x25")) << p.screen().dump();
    p.tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    p.tmux("resize-window -x 100 -y 30");   // larger: the screen in the middle, at (10, 2)
    ASSERT_TRUE(p.wait_for([](const vt& t) {
        return t.row_text(11, 40, 60) == " ┌───MAIN MENU────┐ " && t.row_text(0).find_first_not_of(' ') == std::string::npos &&
               t.at(5, 11).ch == U' ' && t.at(5, 11).bg == 0;
    })) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

// Every signal whose default action ends the program: the terminal comes back first, then the
// signal ends it, so that the shell reports 128 + the signal.
struct signal_case {
    const char* name;
    int sig;
};

void PrintTo(const signal_case& c, std::ostream* out) { *out << "SIG" << c.name; }

class TmuxSignal : public ::testing::TestWithParam<signal_case> {};

TEST_P(TmuxSignal, RestoresTheTerminalAndEndsAsTheSignalWould)
{
    const signal_case& c = GetParam();
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    const int pid = p.kevo_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, c.sig);
    ASSERT_TRUE(p.wait_text("rc=" + std::to_string(128 + c.sig))) << p.screen().dump();
    expect_restored(p);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TmuxSignal,
    ::testing::Values(
        // Requests to end.
        signal_case{"TERM", SIGTERM}, signal_case{"HUP", SIGHUP}, signal_case{"INT", SIGINT},
        signal_case{"USR1", SIGUSR1}, signal_case{"USR2", SIGUSR2}, signal_case{"ALRM", SIGALRM},
        signal_case{"VTALRM", SIGVTALRM}, signal_case{"PROF", SIGPROF}, signal_case{"PIPE", SIGPIPE},
        signal_case{"POLL", SIGPOLL}, signal_case{"PWR", SIGPWR}, signal_case{"STKFLT", SIGSTKFLT},
        signal_case{"RTMIN", SIGRTMIN}, signal_case{"RTMAX", SIGRTMAX},
        // Faults and core dumps.
        signal_case{"SEGV", SIGSEGV}, signal_case{"ABRT", SIGABRT}, signal_case{"QUIT", SIGQUIT},
        signal_case{"TRAP", SIGTRAP}, signal_case{"SYS", SIGSYS}, signal_case{"XCPU", SIGXCPU},
        signal_case{"XFSZ", SIGXFSZ}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tmux, StopAndContinueGiveTheTerminalBackAndRedraw)
{
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    p.key("Down");
    ASSERT_TRUE(p.wait_for([](const vt& t) { return bar_row(t) == 12; }));
    ::kill(p.kevo_pid(), SIGTSTP);
    ASSERT_TRUE(p.wait_text("Stopped")) << p.screen().dump();
    expect_restored(p);
    p.type_line("fg; echo rc=$?");
    ASSERT_TRUE(p.wait_for([](const vt& t) { return bar_row(t) == 12; })) << p.screen().dump();
    EXPECT_EQ(p.format("#{alternate_on}"), "1");
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

// An idle kevo waits for the terminal instead of spinning.
TEST(Tmux, IdleMenuUsesAlmostNoProcessorTime)
{
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    const int pid = p.kevo_pid();
    ASSERT_GT(pid, 0);
    auto ticks = [pid] {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atol(field.c_str());
            if (i == 15) stime = std::atol(field.c_str());
        }
        return utime + stime;
    };
    const long before = ticks();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long used = ticks() - before;
    // 1% of 3 s is 3 clock ticks of 10 ms; a spinning loop would use about 300.
    EXPECT_LE(used, 3 * sysconf(_SC_CLK_TCK) / 100);
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0"));
}

// xterm's default set-up sends Alt with a character as the character with bit 7 set, which
// comes as UTF-8: Alt+D is U+00E4. It opens the data edit mode, and at a prompt it types nothing.
TEST(Tmux, EightBitAltOpensTheDataEditModeAndTypesNothingAtAPrompt)
{
    pane p;
    p.write_file("GAME.SMC", romgen::make_image({}));
    p.start_kevo();
    ASSERT_TRUE(p.wait_for(menu_shown)) << p.screen().dump();
    ASSERT_TRUE(open_workspace(p, "KEVO SAMPLE ROM")) << p.screen().dump();
    p.text("\xc3\xa4");
    ASSERT_TRUE(p.wait_text("ACT. WINDOW :  DATA")) << p.screen().dump();
    // The edit cursor on the data pane's first nibble.
    EXPECT_TRUE(p.wait_for([&](const vt&) { return p.cursor() == std::pair{25, 14}; })) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_gone("ACT. WINDOW :  DATA")) << p.screen().dump();
    p.key("C-g");
    ASSERT_TRUE(p.wait_text("Enter═Position")) << p.screen().dump();
    p.text("10\xc3\xa4\xc3\xa8" "24");   // with Alt+D and Alt+H between the digits
    ASSERT_TRUE(p.wait_row(12, "1024")) << p.screen().dump();
    p.key("Enter");
    ASSERT_TRUE(p.wait_text("│ 1024      00:8400")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

TEST(Tmux, NoTerminalIsAClearOneLineError)
{
    const std::string out = run_output(std::string(KEVO_BINARY) + " </dev/null 2>&1; echo rc=$?");
    EXPECT_EQ(out, "kevo: standard input is not a terminal\nrc=1\n");
    pane p;
    p.type_line(std::string(KEVO_BINARY) + " >out.txt; echo rc=$?");
    ASSERT_TRUE(p.wait_text("rc=1")) << p.screen().dump();
    EXPECT_NE(p.screen().dump().find("kevo: standard output is not a terminal"), std::string::npos)
        << p.screen().dump();
}

}  // namespace
