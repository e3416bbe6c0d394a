// Leaving the workspace after a commit: the save-file dialog, the file-name prompt, the
// questions before a file is replaced, and what the user is told afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/image.h"
#include "rom/rom.h"
#include "saving.h"
#include "workspace/workspace.h"

using namespace ws;
namespace fs = std::filesystem;

namespace {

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

class Replace : public ::testing::TestWithParam<std::tuple<layout, bool>> {};

// YES and Enter write the whole image over the loaded file, unasked while it is what was
// loaded, say so until the next key, and leave the file's mode as it was.
TEST_P(Replace, YesAndEnterWriteTheWholeImageUnderTheLoadedName)
{
    const auto& [l, read_only] = GetParam();
    session s{{{"GAME.SMC", make_image(l)}}};
    if (read_only) fs::permissions(s.path("GAME.SMC"), fs::perms::owner_read | fs::perms::group_read);
    const auto perms = fs::status(s.path("GAME.SMC")).permissions();
    edit_and_open_name_prompt(s);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    EXPECT_EQ(name_field(s), field_with("GAME.SMC"));
    EXPECT_EQ(s.attr(31, 12), 0x0F);
    EXPECT_FALSE(s.vb.keys_attached());
    EXPECT_FALSE(s.vb.cursor_visible());
    s.type("\r");

    EXPECT_EQ(s.text(10, 29, 51), "╔═════File═Saved═════╗") << s.dump();
    EXPECT_EQ(dialog_rows(s), "Saved GAME.SMC,|" + std::to_string(make_image(l).size()) + " bytes");
    EXPECT_TRUE(s.vb.keys_attached());
    const bytes written = s.read("GAME.SMC");
    EXPECT_EQ(written.size(), static_cast<std::size_t>(flen));
    EXPECT_EQ(written, edited(l));   // the copier header, where there is one, is kept
    EXPECT_EQ(fs::status(s.path("GAME.SMC")).permissions(), perms);
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});

    // The next key takes the note away and does nothing else: the main menu does not take
    // this Enter as its own.
    s.tap(key_enter);
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_TRUE(main_menu_shown(s)) << s.dump();
    EXPECT_EQ(globalchanged, 0);
    s.tap(key_esc);
    s.expect_exit(0);
}

INSTANTIATE_TEST_SUITE_P(Files, Replace,
                         ::testing::Values(std::tuple{lorom_h, false}, std::tuple{hirom, true},
                                           std::tuple{hirom_h, true}),
                         [](const auto& info) {
                             const layout& l = std::get<0>(info.param);
                             std::string n = std::string(l.hirom ? "HiRom" : "LoRom") + (l.header ? "WithHeader" : "");
                             return n + (std::get<1>(info.param) ? "ReadOnly" : "");
                         });

// ==== The name field ====

struct typing_case {
    const char* what;
    const char* loaded;
    const char* typed;     // after the offered name
    const char* written;   // the name shown and written
};

void PrintTo(const typing_case& c, std::ostream* os) { *os << c.what; }

class Typing : public ::testing::TestWithParam<typing_case> {};

// Typing goes on right after the offered name, and the name on the screen is the name that is
// written, in the case as typed.
TEST_P(Typing, TheNameShownIsTheNameWritten)
{
    const typing_case& c = GetParam();
    session s{{{c.loaded, make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    EXPECT_EQ(name_field(s), field_with(c.loaded)) << s.dump();
    s.type(c.typed);
    EXPECT_EQ(name_field(s), field_with(c.written)) << s.dump();
    s.type("\r");
    EXPECT_EQ(dialog_rows(s).substr(0, 5), "Saved") << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read(c.written), edited(lorom));
    if (std::string(c.written) != c.loaded) {
        EXPECT_EQ(s.read(c.loaded), make_image(lorom)) << "the loaded file was written";
    }
    EXPECT_EQ(files_in(s), (std::set<std::string>{c.loaded, c.written}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, Typing,
    ::testing::Values(typing_case{"AppendedToTheOffer", "LOROM.SFC", "_v2", "LOROM.SFC_v2"},
                      typing_case{"ANewNameAfterErasing", "LOROM.SFC", "\b\b\b\b\b\b\b\b\bNew.Sfc", "New.Sfc"},
                      typing_case{"ThreeBackspacesAndANewExtension", "TEST1.BIN", "\b\b\bsmc", "TEST1.smc"},
                      typing_case{"LowerCaseKept", "game.smc", "", "game.smc"},
                      typing_case{"OnlyCharactersOfAPlainName", "GAME.SMC",
                                  "\b\b\b\b\b\b\b\ba:b/c d\\e*?_-.x\t\"'<>|", "abcde_-.x"}),
    [](const auto& info) { return std::string(info.param.what); });

// A key without a character is neither its 0 nor its scan code: F7 would otherwise type an A.
TEST(NameField, KeysWithoutACharacterTypeNothing)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    s.tap(key_f7);
    EXPECT_EQ(name_field(s), field_with("GAME.SMC")) << s.dump();
}

// A long name is offered whole and scrolls inside the field's 18 cells: the field shows its
// end, with a mark where its start is out of sight. It is written whole, so the _jpn image
// beside it stays what it was.
TEST(NameField, LongNamesScrollInsideTheFieldAndAreWrittenWhole)
{
    const std::string usa = "super_mario_world_usa.sfc", jpn = "super_mario_world_jpn.sfc";
    session s{{{jpn, make_image(lorom)}, {usa, make_image(lorom)}}};
    load_first_file(s);
    s.tap(key_enter).tap(key_down).tap(key_enter).tap(key_esc);   // the second file: _usa
    open_workspace(s);
    commit_edit(s);
    open_name_prompt(s);
    EXPECT_EQ(s.text(12, 31, 32), "◄") << s.dump();
    EXPECT_EQ(s.attr(31, 12), 0x0E);
    EXPECT_EQ(s.text(12, 32, 49), usa.substr(usa.size() - 16) + " ");
    s.type("\b\b\b\b");   // "super_mario_world_usa" ...
    EXPECT_EQ(s.text(12, 32, 49), usa.substr(usa.size() - 4 - 16, 16) + " ") << s.dump();
    s.type(std::string(4, '\b'));   // ... "super_mario_world" fits again
    EXPECT_EQ(name_field(s), field_with("super_mario_world"));
    s.type("_usa.sfc\r");
    s.tap(key_space);
    EXPECT_EQ(s.read(usa), edited(lorom));
    EXPECT_EQ(s.read(jpn), make_image(lorom));
    EXPECT_EQ(files_in(s), (std::set<std::string>{usa, jpn}));
}

// 255 bytes, the most that a directory entry holds; further characters are ignored.
TEST(NameField, HoldsNamesOfUpTo255Bytes)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    const std::string longest = std::string(250, 'a') + ".smc" + "X";
    s.type(std::string(8, '\b') + longest + "YZ");
    EXPECT_EQ(s.text(12, 31, 49), "◄" + std::string(11, 'a') + ".smcX ") << s.dump();
    s.type("\r");
    EXPECT_EQ(dialog_rows(s).substr(0, 5), "Saved") << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read(longest), edited(lorom));
    EXPECT_EQ(files_in(s), (std::set<std::string>{"GAME.SMC", longest}));
}

// The offer is the loaded file's own name, also when a re-read of the directory has left
// another entry in the scan record, and also when it holds characters that cannot be typed.
TEST(NameField, TheOfferIsTheLoadedFileWhateverTheScanLeftAndWhateverItsCharacters)
{
    const std::string name = "Mario (U) [!].smc";
    session s{{{name, make_image(lorom)}, {"Z.BIN", bytes(100, 1)}}};
    load_first_file(s);
    s.tap(key_f2);
    open_workspace(s);
    commit_edit(s);
    open_name_prompt(s);
    EXPECT_EQ(name_field(s), field_with(name)) << s.dump();
    s.type("\r").tap(key_space);
    EXPECT_EQ(s.read(name), edited(lorom));
    EXPECT_EQ(s.read("Z.BIN"), bytes(100, 1));
    EXPECT_EQ(files_in(s), (std::set<std::string>{name, "Z.BIN"}));
}

// ==== Leaving without a save ====

// Esc in the name prompt writes nothing; the edits stay offered, so the next closing of the
// workspace asks again, and then they can be saved.
TEST(Cancel, EscWritesNothingAndTheNextClosingAsksAgain)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    s.type("_new\x1b");
    EXPECT_FALSE(name_prompt_open(s));
    EXPECT_FALSE(save_dialog_open(s));
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_TRUE(main_menu_shown(s));
    EXPECT_EQ(globalchanged, 1);
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});
    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom));

    s.tap(key_enter);   // DISASSEMBLE again: the edit is still in the image
    EXPECT_EQ(s.text(14, 2, 4), "4C") << s.dump();
    s.tap(key_esc);
    ASSERT_TRUE(save_dialog_open(s)) << s.dump();
    s.tap(key_up).tap(key_enter);
    EXPECT_EQ(name_field(s), field_with("GAME.SMC")) << "the offer starts afresh";
    s.type("\r").tap(key_space);
    EXPECT_EQ(s.read("GAME.SMC"), edited(lorom));
    EXPECT_EQ(globalchanged, 0);
}

// Enter on an erased name writes nothing and closes, as it always did; the edits stay offered.
TEST(Cancel, AnEmptyNameWritesNothingAndTheEditsStayOffered)
{
    session s{{{"TEST1.BIN", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    s.type(std::string(9, '\b'));
    EXPECT_EQ(name_field(s), field_with(""));
    s.type("\b\r");
    EXPECT_FALSE(name_prompt_open(s));
    EXPECT_FALSE(workspace_shown(s)) << s.dump();
    EXPECT_EQ(files_in(s), std::set<std::string>{"TEST1.BIN"});
    EXPECT_EQ(s.read("TEST1.BIN"), make_image(lorom));
    EXPECT_EQ(globalchanged, 1);
}

// The edits belong to the image they were made in: after a load they are gone, and nothing is
// offered for them.
TEST(Cancel, ALoadDropsTheEditsAndNothingIsOfferedForThem)
{
    session s{{{"A.SMC", make_image(lorom)}, {"B.SMC", make_image(hirom)}}};
    edit_and_open_name_prompt(s);
    s.type("\x1b");
    ASSERT_EQ(globalchanged, 1);
    s.tap(key_up).tap(key_enter).tap(key_down).tap(key_enter).tap(key_esc);   // load B.SMC
    open_workspace(s);
    EXPECT_NE(s.text(14, 2, 4), "4C") << s.dump();
    s.tap(key_esc);
    EXPECT_FALSE(save_dialog_open(s)) << s.dump();
    EXPECT_TRUE(main_menu_shown(s));
    // Loading the same file again drops them as well.
    s.tap(key_up).tap(key_enter).tap(key_enter).tap(key_esc);   // A.SMC
    open_workspace(s);
    commit_edit(s);
    open_name_prompt(s);
    s.type("\x1b");
    s.tap(key_up).tap(key_enter).tap(key_enter).tap(key_esc);   // A.SMC once more
    open_workspace(s);
    s.tap(key_esc);
    EXPECT_FALSE(save_dialog_open(s)) << s.dump();
    EXPECT_EQ(s.read("A.SMC"), make_image(lorom));
}

// ==== No file replaced unasked ====

// Another file of that name: "Replace NAME?" with NO under the bar. NO goes back to the name,
// which stays for another try; YES replaces the file.
TEST(Replace, AnotherExistingFileIsReplacedOnlyAfterYes)
{
    const bytes other(1000, 0x55);
    session s{{{"GAME.SMC", make_image(lorom)}, {"OTHER.SMC", other}}};
    edit_and_open_name_prompt(s);
    s.type(std::string(8, '\b') + "OTHER.SMC\r");
    EXPECT_EQ(s.text(10, 29, 51), "╔════File═Exists═════╗") << s.dump();
    EXPECT_EQ(dialog_rows(s), "Replace OTHER.SMC?|YES|NO");
    EXPECT_EQ(s.attr(31, 13), 0x4F) << "NO is selected";
    EXPECT_EQ(s.attr(31, 12), 0x1F);
    s.tap(key_enter);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    EXPECT_EQ(name_field(s), field_with("OTHER.SMC"));
    EXPECT_FALSE(s.vb.keys_attached());
    EXPECT_EQ(s.read("OTHER.SMC"), other);

    s.type("\r").tap(key_up).tap(key_enter);
    EXPECT_EQ(dialog_rows(s), "Saved OTHER.SMC,|65536 bytes") << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read("OTHER.SMC"), edited(lorom));
    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom));
    EXPECT_TRUE(main_menu_shown(s)) << s.dump();
}

// A name too long for the dialog's rows is shortened in the middle, keeping its end.
TEST(Replace, ALongNameIsShortenedInTheQuestion)
{
    const std::string name = "super_mario_world_usa.sfc";
    session s{{{"GAME.SMC", make_image(lorom)}, {name, bytes(10, 1)}}};
    edit_and_open_name_prompt(s);
    s.type(std::string(8, '\b') + name + "\r");
    EXPECT_EQ(dialog_rows(s), "Replace|super_ma~_usa.sfc?|YES|NO") << s.dump();
    s.tap(key_enter).type("\x1b");
    EXPECT_EQ(s.read(name), bytes(10, 1));
}

struct change_case {
    const char* what;
    void (*change)(const session& s);
};

void PrintTo(const change_case& c, std::ostream* os) { *os << c.what; }

class ChangedOnDisk : public ::testing::TestWithParam<change_case> {};

// The loaded file changed by someone else after the load (its size, its modification time or
// the file itself): "NAME changed on disk. Replace?", NO selected.
TEST_P(ChangedOnDisk, AsksBeforeTheLoadedFileIsReplaced)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    commit_edit(s);
    GetParam().change(s);
    const bytes theirs = s.read("GAME.SMC");
    open_name_prompt(s);
    s.type("\r");
    EXPECT_EQ(s.text(10, 29, 51), "╔════File═Changed════╗") << s.dump();
    EXPECT_EQ(dialog_rows(s), "GAME.SMC changed|on disk. Replace?|YES|NO");
    EXPECT_EQ(s.attr(31, 14), 0x4F) << "NO is selected";
    s.tap(key_enter);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    EXPECT_EQ(s.read("GAME.SMC"), theirs);

    s.type("\r").tap(key_up).tap(key_enter);
    EXPECT_EQ(dialog_rows(s).substr(0, 15), "Saved GAME.SMC,") << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read("GAME.SMC"), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedOnDisk,
    ::testing::Values(change_case{"Size", [](const session& s) { s.write("GAME.SMC", bytes(70000, 7)); }},
                      change_case{"ModificationTime",
                                  [](const session& s) {
                                      // Same bytes, same size, one second older.
                                      const auto t = fs::last_write_time(s.path("GAME.SMC"));
                                      fs::last_write_time(s.path("GAME.SMC"), t - std::chrono::seconds(1));
                                  }},
                      change_case{"AnotherFileInItsPlace",
                                  [](const session& s) {
                                      // Same bytes, renamed over it, as editors save.
                                      s.write("NEW.TMP", make_image(lorom));
                                      const auto t = fs::last_write_time(s.path("GAME.SMC"));
                                      fs::last_write_time(s.path("NEW.TMP"), t);
                                      fs::rename(s.path("NEW.TMP"), s.path("GAME.SMC"));
                                  }}),
    [](const auto& info) { return std::string(info.param.what); });

// After a save the file on disk is the image: saving it again does not ask.
TEST(Replace, ASecondSaveOfTheLoadedFileDoesNotAsk)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    s.type("\r").tap(key_space);
    s.tap(key_enter);   // DISASSEMBLE
    s.chord(key_ctrl, key_e).tap(key_4).tap(key_2).tap(key_esc).tap(key_up).tap(key_enter);
    ASSERT_NE(bytes(fbuffer.begin(), fbuffer.end()), edited(lorom)) << "no second edit";
    open_name_prompt(s);
    s.type("\r");
    EXPECT_EQ(dialog_rows(s).substr(0, 15), "Saved GAME.SMC,") << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read("GAME.SMC"), bytes(fbuffer.begin(), fbuffer.end()));
}

// ==== Targets that are no file ====

struct refusal_case {
    const char* what;
    const char* name;
    const char* reason;   // its rows, joined with '|'
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.what; }

class Refused : public ::testing::TestWithParam<refusal_case> {};

// A directory, a link to one, a FIFO, a device, a link that leads nowhere, and the names of the
// directory itself and the one above it: refused with the reason until Enter, then the name
// again; nothing is opened (a FIFO would hang the program), nothing changes.
TEST_P(Refused, NamesThatAreNoRegularFile)
{
    const refusal_case& c = GetParam();
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    fs::create_directory(s.path("SUB"));
    fs::create_directory_symlink("SUB", s.path("TOSUB"));
    ASSERT_EQ(mkfifo(s.path("PIPE").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", s.path("NULL"));
    fs::create_symlink("MISSING.SMC", s.path("DANGLING"));
    const std::set<std::string> before = files_in(s);
    s.start();
    edit_and_open_name_prompt(s);
    s.type(std::string(8, '\b') + c.name + "\r");
    EXPECT_EQ(s.text(10, 29, 51), "╔═════Not═Saved══════╗") << s.dump();
    const std::string rows = dialog_rows(s);
    EXPECT_EQ(rows, std::string("Could not write|") + c.name + "|" + c.reason + "|Press ENTER") << s.dump();
    s.tap(key_esc).tap(key_down);   // only Enter closes it
    EXPECT_EQ(dialog_rows(s), rows);
    s.tap(key_enter);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    EXPECT_EQ(name_field(s), field_with(c.name));
    s.type("\x1b");
    EXPECT_TRUE(main_menu_shown(s)) << s.dump();
    EXPECT_EQ(globalchanged, 1);
    EXPECT_EQ(files_in(s), before);
    EXPECT_TRUE(fs::is_empty(s.path("SUB")));
    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom));
}

INSTANTIATE_TEST_SUITE_P(Targets, Refused,
                         ::testing::Values(refusal_case{"Directory", "SUB", "Is a directory|"},
                                           refusal_case{"LinkToADirectory", "TOSUB", "Is a directory|"},
                                           refusal_case{"Fifo", "PIPE", "Not a regular file|"},
                                           refusal_case{"LinkToADevice", "NULL", "Not a regular file|"},
                                           refusal_case{"BrokenLink", "DANGLING", "Broken symbolic|link"},
                                           refusal_case{"ThisDirectory", ".", "Is a directory|"},
                                           refusal_case{"TheDirectoryAbove", "..", "Is a directory|"}),
                         [](const auto& info) { return std::string(info.param.what); });

// ==== A write that fails ====

// A limit on the size of the files this process writes (RLIMIT_FSIZE, through prlimit) stops
// even root. The reason is shown, the old file stays, nothing is left behind, and the edits
// stay offered.
TEST(WriteFails, TheDialogSaysWhyAndTheOldFileStaysAndTheEditsStayOffered)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    edit_and_open_name_prompt(s);
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(std::system("prlimit --pid $PPID --fsize=40000:"), 0);
    s.type("\r");
    EXPECT_EQ(std::system("prlimit --pid $PPID --fsize=unlimited:"), 0);

    EXPECT_EQ(s.text(10, 29, 51), "╔═════Not═Saved══════╗") << s.dump();
    EXPECT_EQ(dialog_rows(s), "Could not write|GAME.SMC|File too large||Press ENTER");
    EXPECT_TRUE(s.vb.keys_attached());
    s.tap(key_enter);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    s.type("\x1b");
    EXPECT_TRUE(main_menu_shown(s)) << s.dump();
    EXPECT_EQ(s.read("GAME.SMC"), make_image(lorom_h));
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});   // no temporary left
    EXPECT_EQ(globalchanged, 1);

    // The image keeps the edit, and the next closing offers it again.
    s.tap(key_enter);
    EXPECT_EQ(s.text(14, 2, 4), "4C");
    s.tap(key_esc);
    EXPECT_TRUE(save_dialog_open(s)) << s.dump();
}

}  // namespace
