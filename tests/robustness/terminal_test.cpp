// The terminal under fire: a termination signal in every screen, also while a typed prompt has
// the key map detached, and a terminal shrunk in the middle of an animation. In every case the
// terminal comes back usable and the program reports the signal in its exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "case_names.h"
#include "tmux_shell.h"
#include "tools/romgen.h"

namespace {

using tmux_shell::expect_restored;
using tmux_shell::pane;

void settle_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The file menu has slid in all the way: both windows' bottom lines stand on their last rows
// (row 21 for the list, row 23 for the taller panel, whose bottom passes row 21 on the way).
bool file_menu_shown(const pane& p)
{
    const std::string bottom = "└──────────────────────────────────────┘";
    return p.wait_for([&](const vt& t) { return t.row_text(21, 0, 40) == bottom && t.row_text(23, 40, 80) == bottom; });
}

// Ways into each screen from the main menu, with GAME.SMC in the directory.
bool open_file_menu(const pane& p)
{
    p.key("Enter");
    return file_menu_shown(p);
}

bool open_workspace(const pane& p)
{
    if (!open_file_menu(p)) return false;
    p.key("Enter");
    if (!p.wait_row(9, "GAME.SMC")) return false;
    p.key("Escape");
    if (!p.wait_gone("FILE─MENU")) return false;
    p.key("Down");
    settle_ms(300);
    p.key("Enter");
    return p.wait_row(24, "Alt_D");
}

struct screen_case {
    const char* name;
    std::function<bool(const pane&)> reach;
};

const screen_case screens[] = {
    {"MainMenu", [](const pane&) { return true; }},
    {"FileMenu", open_file_menu},
    {"DeleteDialog",
     [](const pane& p) {
         if (!open_file_menu(p)) return false;
         p.key("DC");
         return p.wait_text("Delete─File?");
     }},
    {"Workspace", open_workspace},
    {"GotoPrompt",
     [](const pane& p) {
         if (!open_workspace(p)) return false;
         p.key("C-g");
         if (!p.wait_text("Enter═Position")) return false;
         p.text("0x82");
         return p.wait_row(12, "0x82");
     }},
    {"FileNamePrompt",
     [](const pane& p) {
         if (!open_workspace(p)) return false;
         p.key("C-e");
         settle_ms(100);
         p.text("42");
         settle_ms(400);
         p.key("Escape");
         if (!p.wait_text("Save═Changes?")) return false;
         p.key("Up");
         settle_ms(200);
         p.key("Enter");
         if (!p.wait_gone("Save═Changes?")) return false;
         p.key("Escape");
         if (!p.wait_text("Save═File?")) return false;
         p.key("Up");
         settle_ms(200);
         p.key("Enter");
         return p.wait_text("Enter═Filename");
     }},
    {"HelpPage",
     [](const pane& p) {
         p.key("Down");
         settle_ms(300);
         p.key("Down");
         settle_ms(300);
         p.key("Enter");
         if (!p.wait_text("HelpMenu")) return false;
         settle_ms(400);
         p.key("Enter");
         return p.wait_text("<How to use this program>", 3000) && p.wait_text("KEVO─HELP");
     }},
};

struct signal_case {
    const char* name;
    int sig;
    int status;   // as the shell reports it: 128 + the signal
};

const signal_case signals[] = {{"INT", SIGINT, 130}, {"TERM", SIGTERM, 143}, {"HUP", SIGHUP, 129}};

void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

class SignalInEveryScreen : public ::testing::TestWithParam<std::tuple<screen_case, signal_case>> {};

TEST_P(SignalInEveryScreen, RestoresTheTerminalAndReportsTheSignal)
{
    const auto& [screen, sig] = GetParam();
    pane p;
    const romgen::bytes image = romgen::make_image({});
    p.write_file("GAME.SMC", image);
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    ASSERT_TRUE(screen.reach(p)) << "could not reach " << screen.name << "\n" << p.screen().dump();
    const int pid = p.kevo_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, sig.sig);
    ASSERT_TRUE(p.wait_text("rc=" + std::to_string(sig.status))) << p.screen().dump();
    expect_restored(p);
    // The file on disk is the one written before: a save interrupted before Enter wrote nothing.
    std::ifstream in(p.dir() / "GAME.SMC", std::ios::binary);
    const romgen::bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, image);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p.dir()), std::filesystem::directory_iterator()), 1)
        << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalInEveryScreen,
                         ::testing::Combine(::testing::ValuesIn(screens), ::testing::ValuesIn(signals)),
                         case_names::described{});

// Two hex digits typed quickly in the code edit mode change one byte, not one and a half: the
// second arrives while the edit loop pauses to move the cursor, and is taken by one pass only.
TEST(FastTyping, TwoQuickDigitsFillOneByte)
{
    pane p;
    const romgen::options o;   // SEI; CLC; XCE ... at the reset vector
    p.write_file("GAME.SMC", romgen::make_image(o));
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    ASSERT_TRUE(open_workspace(p)) << p.screen().dump();
    p.key("C-e");
    settle_ms(200);
    p.text("4");
    settle_ms(100);   // inside the 160 ms that one digit takes in the edit loop
    p.text("c");
    settle_ms(600);
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("Save═Changes?")) << p.screen().dump();
    p.key("Up");
    settle_ms(200);
    p.key("Enter");
    ASSERT_TRUE(p.wait_gone("Save═Changes?")) << p.screen().dump();
    // 4C 18 FB is JMP $FB18; a second "c" on the next byte would make it JMP $FBC8.
    ASSERT_TRUE(p.wait_row(2, "JMP")) << p.screen().dump();
    EXPECT_EQ(p.screen().row_text(2, 22, 32), "JMP  $FB18") << p.screen().dump();
}

// Shrunk to 60x20 while the file menu slides in: the size message, and once the terminal is
// large enough again, the whole screen as it should be.
TEST(ShrunkTerminal, DuringAnAnimationTheScreenComesBackWhole)
{
    pane p;
    p.write_file("GAME.SMC", romgen::make_image({}));
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    p.key("Enter");
    settle_ms(60);   // the slide takes 275 ms
    p.tmux("resize-window -x 60 -y 20");
    ASSERT_TRUE(p.wait_text("at least 80x25")) << p.screen().dump();
    p.tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(file_menu_shown(p)) << p.screen().dump();
    const vt t = p.screen();
    EXPECT_EQ(t.row_text(0, 0, 40), "┌───────────────FILE─MENU──────────────┐") << t.dump();
    EXPECT_EQ(t.row_text(3, 3, 11), "GAME.SMC") << t.dump();
    EXPECT_EQ(t.row_text(0, 40, 80), "┌─ROM───────────Information────────────┐") << t.dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_gone("FILE─MENU")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
    expect_restored(p);
}

}  // namespace
