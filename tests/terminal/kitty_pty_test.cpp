// The kitty keyboard protocol end to end: kevo on a pseudo-terminal whose test side answers
// the protocol query as a kitty terminal does and then writes press, repeat and release
// events. The output is read with a minimal terminal to see where the menu bar is.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "kitty_pty.h"

namespace {

using kitty_pty::clock_type;
using kitty_pty::kitty_terminal;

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

// Signals that end the program give the terminal back first, keyboard flags included. Requests
// to end exit with 128 + the signal; the signals that make a core dump end by the signal itself,
// so that the dump is written where the system allows one.
TEST(KittyProtocol, EndingSignalsGiveTheTerminalBackFirst)
{
    const struct {
        int sig;
        int status;      // exit status, -1 when the signal itself ends it
        int killed_by;
    } cases[] = {
        {SIGTERM, 143, 0}, {SIGUSR1, 138, 0}, {SIGRTMIN + 3, 128 + SIGRTMIN + 3, 0},
        {SIGQUIT, -1, SIGQUIT}, {SIGXCPU, -1, SIGXCPU}, {SIGSEGV, -1, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        kitty_terminal k;
        ASSERT_TRUE(started(k)) << k.screen.dump();
        ::kill(k.pid(), c.sig);
        EXPECT_EQ(k.wait_exit(), c.status);
        EXPECT_EQ(k.killed_by, c.killed_by);
        EXPECT_EQ(k.screen.kitty_depth, 0) << "keyboard flags popped";
        EXPECT_FALSE(k.screen.alt_screen);
        EXPECT_TRUE(k.screen.cursor_visible);
        EXPECT_TRUE(k.screen.autowrap);
    }
}

// The first screen does not wait for the terminal's answer to the start-up query: this terminal
// answers only once the whole main menu is drawn (as one across a slow link might), and its
// keys then come as kitty events, because the keyboard flags are pushed when the answer comes.
TEST(TerminalAnswer, TheFirstScreenComesBeforeALateAnswerAndTheFlagsFollowIt)
{
    kitty_terminal k({}, "xterm-kitty", kitty_pty::answers::when_told);
    ASSERT_TRUE(k.wait_for([&] { return k.bar_row() == 11; })) << k.screen.dump();
    EXPECT_EQ(k.screen.kitty_depth, 0) << "no flags before the answer";
    k.answer();
    ASSERT_TRUE(k.wait_for([&] { return k.screen.kitty_depth == 1; })) << "the flags follow the answer";
    // Down held for 300 ms: the menu moves at 0 and 200 ms, and stops at the release.
    k.send(down_press);
    k.run_for(300);
    k.send(down_release);
    k.run_for(500);
    EXPECT_EQ(k.moves, 2) << k.screen.dump();
    k.send(esc_press);
    EXPECT_EQ(k.wait_exit(), 0);
    EXPECT_EQ(k.screen.kitty_depth, 0) << "keyboard flags popped";
}

// A terminal that answers nothing at all: the legacy keys, a tap acting once.
TEST(TerminalAnswer, WithoutAnyAnswerTheKeysWorkTheLegacyWay)
{
    kitty_terminal k({}, "xterm-256color", kitty_pty::answers::never);
    ASSERT_TRUE(k.wait_for([&] { return k.bar_row() == 11; })) << k.screen.dump();
    k.send("\x1b[B");
    ASSERT_TRUE(k.wait_for([&] { return k.bar_row() == 12; })) << k.screen.dump();
    k.run_for(600);
    EXPECT_EQ(k.moves, 1);
    EXPECT_EQ(k.screen.kitty_depth, 0);
    k.send("\x1b");
    EXPECT_EQ(k.wait_exit(), 0);
    EXPECT_FALSE(k.screen.alt_screen);
}

// The program ends while the answer is still on its way: leaving waits for it, so that it does
// not reach the shell as typed text.
TEST(TerminalAnswer, AnAnswerStillOnItsWayWhenTheProgramEndsDoesNotReachTheShell)
{
    kitty_terminal k({}, "xterm-256color", kitty_pty::answers::when_told,
                     "\"$KEVO\"; echo rc=$?; IFS= read -r line; "
                     "case \"$line\" in end) echo clean;; *) echo leaked;; esac");
    ASSERT_TRUE(k.wait_for([&] { return k.bar_row() == 11; })) << k.screen.dump();
    k.send("\x1b");   // Esc in the main menu: the program ends
    k.run_for(100);   // ... and is leaving, or has left, when the answer comes
    k.answer();
    ASSERT_TRUE(k.wait_for([&] { return k.output.find("rc=0") != std::string::npos; })) << k.screen.dump();
    k.send("end\r");
    ASSERT_TRUE(k.wait_for([&] { return k.output.find("clean") != std::string::npos || k.output.find("leaked") != std::string::npos; }));
    EXPECT_NE(k.output.find("clean"), std::string::npos) << k.screen.dump();
}

// A terminal that cannot place the cursor, or none named at all: one line that says so, status
// 1, and not one escape sequence.
TEST(DumbTerminal, GetsOneLineAndStatusOne)
{
    const struct {
        const char* term;
        const char* line;
    } cases[] = {
        {"dumb", "kevo: TERM is dumb: kevo needs a terminal that can show a full screen, such as an xterm\r\n"},
        {nullptr, "kevo: TERM is not set: kevo needs a terminal that can show a full screen, such as an xterm\r\n"},
        {"", "kevo: TERM is not set: kevo needs a terminal that can show a full screen, such as an xterm\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        kitty_terminal k({}, c.term);
        EXPECT_EQ(k.wait_exit(), 1);
        EXPECT_EQ(k.output, c.line);
    }
}

}  // namespace
