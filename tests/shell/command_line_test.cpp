// The command line: `kevo DIR` and `kevo FILE` as a user meets them on the virtual platform,
// then the built binary with --help, --version and every kind of mistake, without a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "screen/kblib.h"
#include "session.h"
#include "shell_run.h"
#include "shell/cmdline.h"
#include "shell/kevo.h"
#include "tools/romgen.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

constexpr int panel_x = 40;

romgen::bytes rom_named(const char* name)
{
    romgen::options o;
    o.name = name;
    return romgen::make_image(o);
}


// Starts the program as main() would with `args`, after the checks that main() makes first.
void start_with(session& s, const std::vector<std::string>& args)
{
    const start_request r = read_command_line(args);
    ASSERT_EQ(r.what, start_request::run) << r.message;
    std::string error;
    ASSERT_TRUE(enter_start_directory(r, error)) << error;
    s.vb.start([file = r.file] { return kevo_main_loading(file); });
    s.settle();
}

// A directory "roms" of 20 images, ROM00.SFC to ROM19.SFC, beside a file of the start
// directory.
void make_roms(session& s)
{
    fs::create_directory(s.path("roms"));
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ROM%02d.SFC", i);
        char title[24];
        std::snprintf(title, sizeof title, "TITLE %02d", i);
        s.write(std::string("roms/") + name, rom_named(title));
    }
}

}  // namespace

// ==== Starting in a directory, with a file loaded ====

TEST(CommandLine, ADirectoryIsWhereTheFileMenuLooks)
{
    session s{{{"HERE.SFC", rom_named("HERE")}}, false};
    make_roms(s);
    start_with(s, {"roms"});
    EXPECT_EQ(s.text(11, 35, 44), "FILE MENU") << "the main menu as without arguments\n" << s.dump();
    s.tap(key_enter);
    EXPECT_EQ(trim(s.text(3, 3, 18)), "ROM00.SFC") << s.dump();
    EXPECT_EQ(trim(s.text(19, 3, 18)), "ROM16.SFC");
    EXPECT_EQ(file_bar_row(s), 3);
    EXPECT_EQ(trim(s.text(9, panel_x + 17, panel_x + 39)), "") << "nothing is loaded";
}

// ROM18.SFC is entry 19, after "..": on the page that PgDn from the top shows (entries 17 to
// 33), third row.
class FileForms : public ::testing::TestWithParam<const char*> {};

TEST_P(FileForms, AFileIsLoadedWithTheBarOnItAndItsPanelShown)
{
    session s{{{"HERE.SFC", rom_named("HERE")}}, false};
    make_roms(s);
    std::string arg = GetParam();
    if (arg == "absolute") arg = s.path("roms/ROM18.SFC");
    start_with(s, {arg});

    EXPECT_THAT(s.text(0, 0, 40), HasSubstr("FILE")) << s.dump();
    EXPECT_EQ(trim(s.text(3, 3, 18)), "ROM16.SFC") << s.dump();
    EXPECT_EQ(file_bar_row(s), 5) << s.dump();
    EXPECT_EQ(trim(s.text(5, 3, 18)), "ROM18.SFC");
    EXPECT_EQ(trim(s.text(2, panel_x + 17, panel_x + 39)), "TITLE 18") << s.dump();
    EXPECT_EQ(trim(s.text(9, panel_x + 17, panel_x + 39)), "ROM18.SFC");

    // The menu goes on as if the user had opened it: Enter on the next file loads that one,
    // Esc leaves for the main menu, whose bar stands on FILE MENU.
    s.tap(key_down).tap(key_enter);
    EXPECT_EQ(trim(s.text(2, panel_x + 17, panel_x + 39)), "TITLE 19") << s.dump();
    s.tap(key_esc);
    EXPECT_EQ(s.attr(35, 11), 0x4F) << s.dump();
    s.tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileForms,
                         ::testing::Values("roms/ROM18.SFC", "./roms/../roms/ROM18.SFC", "absolute"),
                         case_names::described{});

// A hidden name is left out of the list, but a file named on the command line is the user's
// choice: it is loaded all the same, with the bar on the first entry.
TEST(CommandLine, AHiddenFileIsLoadedThoughTheListLeavesItOut)
{
    session s{{{"A.SFC", rom_named("FIRST")}, {".hidden.sfc", rom_named("HIDDEN")}}, false};
    start_with(s, {".hidden.sfc"});
    EXPECT_EQ(file_bar_row(s), 3) << s.dump();
    EXPECT_EQ(trim(s.text(3, 3, 18)), "A.SFC");
    EXPECT_EQ(trim(s.text(2, panel_x + 17, panel_x + 39)), "HIDDEN") << s.dump();
    EXPECT_EQ(trim(s.text(9, panel_x + 17, panel_x + 39)), ".hidden.sfc");
}

// ==== The binary without a terminal ====

namespace {

// Runs the built kevo in the current directory with standard input from /dev/null, so that a
// start that gets past the checks ends at once with "not a terminal".
outcome run_kevo(const std::vector<std::string>& args)
{
    std::string cmd = shell_quoted(KEVO_BINARY);
    for (const auto& a : args) cmd += " " + shell_quoted(a);
    return run_shell(cmd, fs::temp_directory_path() / ("kevo-cli-out-" + std::to_string(::getpid())));
}

bool has_escape(const std::string& s) { return s.find('\x1b') != std::string::npos; }

}  // namespace

TEST(CommandLineBinary, HelpAndVersionPrintAndExitWithoutTouchingTheTerminal)
{
    session s{{}, false};
    for (const char* opt : {"--help", "-h"}) {
        SCOPED_TRACE(opt);
        const outcome o = run_kevo({opt, "--no-such-option"});
        EXPECT_EQ(o.status, 0);
        EXPECT_THAT(o.out, StartsWith("Usage: kevo [--] [DIR | FILE]\n"));
        EXPECT_THAT(o.out, HasSubstr("Ctrl+G"));
        EXPECT_THAT(o.out, HasSubstr("PgUp/PgDn a page"));
        EXPECT_EQ(o.err, "");
        EXPECT_FALSE(has_escape(o.out));
        std::istringstream lines(o.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << "wider than a terminal of 80: " << line;
    }
    // A text that could not be written is no success.
    const int full = std::system((shell_quoted(KEVO_BINARY) + " --help >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
    for (const char* opt : {"--version", "-V"}) {
        const outcome o = run_kevo({opt});
        EXPECT_EQ(o.status, 0) << opt;
        EXPECT_EQ(o.out, "kevo 1.0\n") << opt;
        EXPECT_EQ(o.err, "") << opt;
    }
}

struct mistake {
    const char* label;
    std::vector<std::string> args;
    const char* message;   // the whole line on standard error
};

void PrintTo(const mistake& m, std::ostream* os) { *os << m.label; }

class Mistakes : public ::testing::TestWithParam<mistake> {};

TEST_P(Mistakes, GetOneLineAndStatusTwo)
{
    session s{{{"GAME.SFC", rom_named("GAME")}, {"-dash.sfc", rom_named("DASH")}}, false};
    fs::create_directory(s.path("roms"));
    fs::create_symlink("gone.sfc", s.path("dangling.sfc"));
    ASSERT_EQ(std::system(("mkfifo " + shell_quoted(s.path("pipe"))).c_str()), 0);
    // A sparse file just past what the image can hold.
    s.sparse_file("HUGE.BIN", 0x80000000u);

    const outcome o = run_kevo(GetParam().args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("kevo: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mistakes,
    ::testing::Values(
        mistake{"UnknownLongOption", {"--bogus"}, "unknown option '--bogus' (kevo --help lists them)"},
        mistake{"UnknownShortOption", {"-x"}, "unknown option '-x' (kevo --help lists them)"},
        mistake{"DashNameWithoutDoubleDash", {"-dash.sfc"}, "unknown option '-dash.sfc' (for the file of that name, put -- before it)"},
        mistake{"OptionAfterDoubleDashIsAName", {"--", "--version"}, "cannot open '--version': No such file or directory"},
        mistake{"EmptyName", {""}, "an empty name is no path"},
        mistake{"MissingFile", {"missing.sfc"}, "cannot open 'missing.sfc': No such file or directory"},
        mistake{"MissingDirectory", {"nowhere/GAME.SFC"}, "cannot open 'nowhere/GAME.SFC': No such file or directory"},
        mistake{"FileTakenForDirectory", {"GAME.SFC/"}, "cannot open 'GAME.SFC/': Not a directory"},
        mistake{"DanglingLink", {"dangling.sfc"}, "cannot open 'dangling.sfc': No such file or directory"},
        mistake{"Fifo", {"pipe"}, "'pipe' is neither a directory nor an ordinary file"},
        mistake{"TooLarge", {"HUGE.BIN"}, "'HUGE.BIN' is too large to load (2 GiB or more)"},
        mistake{"TwoPaths", {"GAME.SFC", "roms"}, "one DIR or FILE at most, not also 'roms'"},
        mistake{"ControlBytesInTheName", {"new\nline\x1b[2J"}, "cannot open 'new\\x0Aline\\x1B[2J': No such file or directory"}),
    case_names::described{});

// Forms that pass the checks get as far as the terminal, which is missing here.
TEST(CommandLineBinary, GoodFormsGetPastTheChecks)
{
    session s{{{"GAME.SFC", rom_named("GAME")}, {"-dash.sfc", rom_named("DASH")}}, false};
    fs::create_directory(s.path("roms"));
    const std::vector<std::vector<std::string>> forms = {
        {}, {"roms"}, {"GAME.SFC"}, {"--", "-dash.sfc"}, {s.path("GAME.SFC")}, {"."}, {"/"}};
    for (const auto& args : forms) {
        const outcome o = run_kevo(args);
        EXPECT_EQ(o.status, 1) << (args.empty() ? "" : args.back());
        EXPECT_EQ(o.err, "kevo: standard input is not a terminal\n") << (args.empty() ? "" : args.back());
    }
}
