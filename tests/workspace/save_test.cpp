// Leaving the workspace after a commit: the save-file dialog, the file-name prompt, the writing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "fixture.h"
#include "core/image.h"
#include "rom/rom.h"
#include "workspace/workspace.h"

using namespace ws;
namespace fs = std::filesystem;

namespace {

bool save_dialog_open(const session& s) { return s.text(10, 29, 51) == "╔═════Save═File?═════╗"; }
bool name_prompt_open(const session& s) { return s.text(10, 29, 51) == "╔═══Enter═Filename═══╗"; }
std::string name_field(const session& s) { return s.text(12, 32, 44); }
bool workspace_shown(const session& s) { return s.text(0, 2, 8) == "65C816"; }

// Ctrl+E, 4C, YES: the top-row byte becomes 4C (a JMP) in the image.
void commit_edit(session& s)
{
    s.chord(key_ctrl, key_e).tap(key_4).tap(key_c).tap(key_esc).tap(key_up).tap(key_enter);
}

// The image with its top-row byte edited as commit_edit does.
bytes edited(const layout& l)
{
    bytes b = make_image(l);
    b[l.reset()] = 0x4C;
    return b;
}

std::set<std::string> files_in(const session& s)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(s.path(""))) names.insert(e.path().filename().string());
    return names;
}

TEST(SaveFile, NoWritesNothingAndTheNextEscapeDoesNotAskAgain)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc);
    ASSERT_TRUE(save_dialog_open(s)) << s.dump();
    EXPECT_EQ(s.attr(31, 12), 0x4F);   // bar 4 on NO
    s.tap(key_esc);                    // ignored
    EXPECT_TRUE(save_dialog_open(s));
    s.tap(key_down).tap(key_enter);
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom_h));
    EXPECT_EQ(globalchanged, 0);
    // The edit stays in the image; closing again asks nothing.
    s.tap(key_enter);
    EXPECT_EQ(s.text(14, 2, 4), "4C") << s.dump();
    s.tap(key_esc);
    EXPECT_FALSE(save_dialog_open(s));
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});
}

struct replace_case {
    const char* name;
    layout l;
    bool read_only;
};

void PrintTo(const replace_case& c, std::ostream* os) { *os << c.name; }

class Replace : public ::testing::TestWithParam<replace_case> {};

TEST_P(Replace, YesAndEnterWriteTheWholeImageUnderTheLoadedName)
{
    const replace_case& c = GetParam();
    session s{{{"GAME.SMC", make_image(c.l)}}};
    if (c.read_only) fs::permissions(s.path("GAME.SMC"), fs::perms::owner_read | fs::perms::group_read);
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    EXPECT_EQ(name_field(s), "GAME.SMC    ");
    EXPECT_EQ(s.attr(32, 12), 0x0F);
    EXPECT_FALSE(s.vb.keys_attached());
    EXPECT_FALSE(s.vb.cursor_visible());
    s.type("\r");
    const bytes written = s.read("GAME.SMC");
    EXPECT_EQ(written.size(), static_cast<std::size_t>(flen));
    EXPECT_EQ(written, edited(c.l));   // the copier header, where there is one, is kept
    const auto perms = fs::status(s.path("GAME.SMC")).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});
    // Back at the main menu, which does not take the Enter that chose YES as its own.
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(s.text(9, 31, 49), "┌───MAIN MENU────┐");
    EXPECT_TRUE(s.vb.keys_attached());
    s.tap(key_esc);
    s.expect_exit(0);
}

INSTANTIATE_TEST_SUITE_P(Files, Replace,
                         ::testing::Values(replace_case{"LoRomWithHeader", lorom_h, false},
                                           replace_case{"HiRomReadOnly", hirom, true},
                                           replace_case{"HiRomWithHeaderReadOnly", hirom_h, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileName, ThreeBackspacesFromTheTwelfthPlaceTakeTheLastCharacter)
{
    session s{{{"TEST1.BIN", make_image(lorom)}}};
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    EXPECT_EQ(name_field(s), "TEST1.BIN   ");
    s.type("\b\b\bX");
    EXPECT_EQ(name_field(s), "TEST1.BIX   ") << s.dump();
    s.type("\r");
    EXPECT_EQ(s.read("TEST1.BIX"), edited(lorom));
    EXPECT_EQ(s.read("TEST1.BIN"), make_image(lorom));
}

TEST(FileName, TypingAtTheTwelfthPlaceLeavesAGapThatEndsTheName)
{
    session s{{{"TEST1.BIN", make_image(lorom)}}};
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    s.type("Q");
    EXPECT_EQ(name_field(s), "TEST1.BIN  Q");
    s.type("R");   // past the twelfth place: ignored
    EXPECT_EQ(name_field(s), "TEST1.BIN  Q");
    s.type("\r");
    EXPECT_EQ(s.read("TEST1.BIN"), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{"TEST1.BIN"});
}

TEST(FileName, AnEmptyNameWritesNothingAndEscIsIgnored)
{
    session s{{{"TEST1.BIN", make_image(lorom)}}};
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    s.type("\x1b");
    EXPECT_TRUE(name_prompt_open(s));
    s.type(std::string(11, '\b'));
    EXPECT_EQ(name_field(s), "            ");
    s.type("\b\r");
    EXPECT_FALSE(name_prompt_open(s));
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(files_in(s), std::set<std::string>{"TEST1.BIN"});
    EXPECT_EQ(s.read("TEST1.BIN"), make_image(lorom));
}

TEST(FileName, OnlyCharactersOfAPlainNameCanBeTyped)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    s.type(std::string(11, '\b'));
    s.type("a:b/c d\\e*?_-.x");
    s.tap(key_f7);   // no character: neither a 0 nor an A
    EXPECT_EQ(name_field(s), "ABCDE_-.X   ") << s.dump();
    s.type("\r");
    EXPECT_EQ(s.read("abcde_-.x"), edited(lorom));
    EXPECT_EQ(files_in(s), (std::set<std::string>{"GAME.SMC", "abcde_-.x"}));
}

// Twelve characters fill the whole field; the terminator has a place of its own behind them.
// A longer name is offered cut to its first twelve.
TEST(FileName, TwelveCharactersFillTheFieldAndLongerNamesAreCut)
{
    for (const std::string loaded : {"ABCDEFGH.SMC", "LONGERNAME12.SMC"}) {
        session s{{{loaded, make_image(lorom)}}};
        load_and_open(s);
        commit_edit(s);
        s.tap(key_esc).tap(key_up).tap(key_enter);
        const std::string offered = loaded.substr(0, 12);
        EXPECT_EQ(name_field(s), offered) << s.dump();
        EXPECT_EQ(s.text(12, 44, 45), " ");
        // The typing position is the twelfth place: a character replaces it, the next one is
        // ignored.
        s.type("ZQ");
        EXPECT_EQ(name_field(s), offered.substr(0, 11) + "Z");
        s.type("\b");
        s.type(offered.substr(11));
        EXPECT_EQ(name_field(s), offered);
        s.type("\r");
        EXPECT_EQ(s.read(offered), edited(lorom)) << loaded;
        EXPECT_EQ(files_in(s).size(), loaded == offered ? 1u : 2u);
    }
}

TEST(FileName, TheDefaultIsTheLoadedFileEvenAfterTheDirectoryWasReadAgain)
{
    session s{{{"A.SMC", make_image(lorom)}, {"Z.BIN", bytes(100, 1)}}};
    load_first_file(s);
    s.tap(key_f2);
    open_workspace(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    EXPECT_EQ(name_field(s), "A.SMC       ") << s.dump();
    s.type("\r");
    EXPECT_EQ(s.read("A.SMC"), edited(lorom));
    EXPECT_EQ(s.read("Z.BIN"), bytes(100, 1));
}

// ==== A write that fails ====

struct failure_case {
    const char* name;
    const char* typed;    // replaces the default name; empty keeps it
    const char* reason;   // as the dialog shows it
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class WriteFails : public ::testing::TestWithParam<failure_case> {};

// As root, permission bits stop no write; a target that is a directory and a limit on the size
// of the files this process writes (RLIMIT_FSIZE, through prlimit) do.
TEST_P(WriteFails, TheDialogSaysWhyAndTheOldFileStays)
{
    const failure_case& c = GetParam();
    const bool limit = std::string(c.name) == "FileSizeLimit";
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    fs::create_directory(s.path("SUB"));
    load_and_open(s);
    commit_edit(s);
    s.tap(key_esc).tap(key_up).tap(key_enter);
    if (*c.typed) s.type(std::string(11, '\b') + c.typed);
    if (limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(std::system("prlimit --pid $PPID --fsize=40000:"), 0);
    }
    s.type("\r");
    if (limit) {
        EXPECT_EQ(std::system("prlimit --pid $PPID --fsize=unlimited:"), 0);
    }

    EXPECT_EQ(s.text(10, 29, 51), "╔═════Not═Saved══════╗") << s.dump();
    EXPECT_EQ(s.text(11, 31, 46), "Could not write");
    const std::string name = *c.typed ? c.typed : "GAME.SMC";
    EXPECT_EQ(s.text(12, 31, 31 + static_cast<int>(name.size())), name);
    EXPECT_EQ(s.text(13, 31, 31 + static_cast<int>(std::string(c.reason).size())), c.reason);
    EXPECT_TRUE(s.vb.keys_attached());
    // Only Enter closes it.
    s.tap(key_esc).tap(key_down);
    EXPECT_EQ(s.text(11, 31, 46), "Could not write");
    s.tap(key_enter);
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(s.text(9, 31, 49), "┌───MAIN MENU────┐");

    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom_h));
    EXPECT_TRUE(fs::is_directory(s.path("SUB")));
    EXPECT_TRUE(fs::is_empty(s.path("SUB")));
    EXPECT_EQ(files_in(s), (std::set<std::string>{"GAME.SMC", "SUB"}));   // no temporary left
    // The image in memory keeps the edit, and may be saved again after a new commit.
    EXPECT_EQ(fbuffer[lorom_h.reset()], 0x4C);
    s.tap(key_enter);
    EXPECT_EQ(s.text(14, 2, 4), "4C");
}

INSTANTIATE_TEST_SUITE_P(Causes, WriteFails,
                         ::testing::Values(failure_case{"TargetIsADirectory", "SUB", "Is a directory"},
                                           failure_case{"FileSizeLimit", "", "File too large"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
