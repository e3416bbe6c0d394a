// Folders in the file menu: going into one and back up, the path above the list, a folder that
// cannot be opened, and the files a session writes, which go beside the loaded image wherever
// the list has been since.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "as_user.h"
#include "saving.h"

using namespace ws;
namespace fs = std::filesystem;

namespace {

// Row 1 of the file list: the directory it shows.
std::string shown_path(const session& s) { return trim(s.text(1, 2, 39)); }
std::string list_row(const session& s, int row) { return s.text(row, 1, 39); }
std::string panel_file(const session& s) { return trim(s.text(9, 57, 79)); }

std::string here(const session& s, const std::string& sub = "")
{
    return fs::canonical(s.path(sub)).string();
}

// HOME for one test, as it was afterwards.
class home_set_to {
public:
    explicit home_set_to(const std::string& dir)
    {
        if (const char* h = std::getenv("HOME")) old_ = h, had_ = true;
        setenv("HOME", dir.c_str(), 1);
    }
    ~home_set_to()
    {
        if (had_) setenv("HOME", old_.c_str(), 1);
        else unsetenv("HOME");
    }

private:
    std::string old_;
    bool had_ = false;
};

TEST(Folders, EnterGoesInAndTheWayUpComesBackToTheFolderLeft)
{
    session s{{{"TOP.SMC", make_image(lorom)}}, false};
    fs::create_directories(s.path("ROMS/DEEP"));
    s.write("ROMS/INNER.SFC", make_image(hirom));
    s.start();
    s.tap(key_enter);
    // The list opens on its first file; the way up and the folder are above it.
    EXPECT_EQ(shown_path(s), here(s)) << s.dump();
    EXPECT_EQ(trim(list_row(s, 3)), "  TOP.SMC                       65536") << s.dump();
    s.tap(key_up);
    EXPECT_EQ(list_row(s, 3), "  ROMS/                         <DIR> ") << s.dump();
    s.tap(key_up);
    EXPECT_EQ(list_row(s, 3), "  ../                           <DIR> ");
    EXPECT_EQ(file_bar_row(s), 3);

    s.tap(key_down).tap(key_enter);
    EXPECT_EQ(shown_path(s), here(s, "ROMS")) << s.dump();
    EXPECT_EQ(list_row(s, 3), "  ../                           <DIR> ");
    EXPECT_EQ(list_row(s, 4), "  DEEP/                         <DIR> ");
    EXPECT_EQ(trim(list_row(s, 5)), "  INNER.SFC                    131072");
    EXPECT_EQ(file_bar_row(s), 3) << "the bar on the way up";

    // A file of the folder loads as any other.
    s.tap(key_down).tap(key_down).tap(key_enter);
    EXPECT_EQ(panel_file(s), "INNER.SFC") << s.dump();

    // Up again: the bar stands on the folder just left.
    s.tap(key_home).tap(key_enter);
    EXPECT_EQ(shown_path(s), here(s)) << s.dump();
    EXPECT_EQ(file_bar_row(s), 4);
    EXPECT_EQ(list_row(s, 4), "  ROMS/                         <DIR> ");
    EXPECT_EQ(panel_file(s), "INNER.SFC") << "the loaded image stays";

    // Leaving the menu and opening it again lists the folder last shown.
    s.tap(key_esc).tap(key_enter);
    EXPECT_EQ(shown_path(s), here(s)) << s.dump();
    s.tap(key_esc).tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

TEST(Folders, ThePathShowsHomeAsATildeAndLosesItsLeftWhenLong)
{
    session s{{}, false};
    const home_set_to home(here(s));
    const std::string deep = "ROMS/A_FOLDER_NAME_THAT_TAKES_SOME_ROOM";
    fs::create_directories(s.path(deep));
    s.start();
    s.tap(key_enter);
    EXPECT_EQ(shown_path(s), "~") << s.dump();
    s.tap(key_down).tap(key_enter);
    EXPECT_EQ(shown_path(s), "~/ROMS") << s.dump();
    s.tap(key_down).tap(key_enter);
    const std::string whole = "~/" + deep;   // 41 characters, for 36 cells
    EXPECT_EQ(shown_path(s), "..." + whole.substr(whole.size() - 33)) << s.dump();
    EXPECT_EQ(s.text(1, 38, 40), " │") << "the path stays inside the frame";
    // Back up, the shorter path leaves nothing of the longer one behind.
    s.tap(key_home).tap(key_enter).tap(key_home).tap(key_enter);
    EXPECT_EQ(shown_path(s), "~") << s.dump();
}

TEST(Folders, AFolderThatCannotBeOpenedSaysWhyAndTheListStays)
{
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    fs::create_directory(s.path("GONE"));
    s.start();
    s.tap(key_enter).tap(key_up);
    ASSERT_EQ(list_row(s, 3), "  GONE/                         <DIR> ") << s.dump();
    fs::remove(s.path("GONE"));
    s.tap(key_enter);
    EXPECT_EQ(trim(s.text(20, 1, 39)), "Can't open: No such file or directory") << s.dump();
    EXPECT_EQ(shown_path(s), here(s));
    EXPECT_EQ(list_row(s, 3), "  GONE/                         <DIR> ");
    // Del leaves a folder alone; F2 from the main menu reads the list afresh.
    // (A dump begins with the time, which goes on.)
    const auto screen = [&] { const std::string d = s.dump(); return d.substr(d.find('\n')); };
    const std::string before = screen();
    s.tap(key_del);
    EXPECT_EQ(screen(), before) << "no question for a folder";
    s.tap(key_esc).tap(key_f2).tap(key_enter);
    EXPECT_EQ(trim(list_row(s, 3)).substr(0, 10), "  GAME.SMC") << s.dump();
    s.tap(key_up);
    EXPECT_EQ(list_row(s, 3), "  ../                           <DIR> ") << "GONE is gone";
}

// As a user whom permissions stop: a folder that may be entered but not read, and one that may
// be neither, are refused with the reason, and the list stays where it was.
TEST(Folders, AFolderThatCannotBeReadIsRefusedLikeOneThatCannotBeEntered)
{
    if (!can_switch_users()) GTEST_SKIP() << "needs root to become another user";
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    fs::permissions(s.path(""), fs::perms::all, fs::perm_options::add);
    for (const char* name : {"NOREAD", "SHUT"}) {
        fs::create_directory(s.path(name));
        s.write(std::string(name) + "/INNER.SFC", make_image(lorom));
    }
    fs::permissions(s.path("NOREAD"), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(s.path("SHUT"), fs::perms::none);
    as_user(user_uid, user_gid, {}, [&] {
        s.start();
        s.tap(key_enter).tap(key_home).tap(key_down);
        for (const char* name : {"NOREAD/", "SHUT/"}) {
            ASSERT_EQ(s.text(3 + (name[0] == 'S' ? 2 : 1), 3, 3 + static_cast<int>(std::string(name).size())), name)
                << s.dump();
            s.tap(key_enter);
            EXPECT_EQ(trim(s.text(20, 1, 39)), "Can't open: Permission denied") << name << "\n" << s.dump();
            EXPECT_EQ(shown_path(s), here(s));
            EXPECT_EQ(trim(list_row(s, 6)), "  GAME.SMC                      65536") << "the list stays";
            s.tap(key_down);
        }
    });
}

// Load in a folder, go back up, and every file the session writes lands beside the image: the
// saved image, the patches, the source and the labels.
TEST(Folders, WhatASessionWritesGoesBesideTheImage)
{
    session s{{}, false};
    fs::create_directory(s.path("ROMS"));
    s.write("ROMS/GAME.SMC", make_image(lorom));
    s.start();
    s.tap(key_enter);
    ASSERT_EQ(list_row(s, 4), "  ROMS/                         <DIR> ") << s.dump();
    s.tap(key_down).tap(key_enter).tap(key_down).tap(key_enter);
    ASSERT_EQ(panel_file(s), "GAME.SMC") << s.dump();
    s.tap(key_home).tap(key_enter);
    ASSERT_EQ(shown_path(s), here(s)) << s.dump();
    s.tap(key_esc);
    open_workspace(s);
    ASSERT_TRUE(workspace_shown(s)) << s.dump();

    s.chord(key_ctrl, key_l);
    s.type("start_here\r");
    commit_edit(s);
    s.tap(key_p);
    EXPECT_NE(s.dump().find("Wrote GAME.bps"), std::string::npos) << s.dump();
    s.tap(key_space);
    s.tap(key_f5);
    EXPECT_NE(s.dump().find("Wrote GAME.s"), std::string::npos) << s.dump();
    s.tap(key_space);
    open_name_prompt(s);
    ASSERT_TRUE(name_prompt_open(s)) << s.dump();
    s.type("\r");
    EXPECT_EQ(dialog_rows(s).substr(0, 14), "Saved GAME.SMC") << s.dump();
    s.tap(key_space);

    EXPECT_EQ(s.read("ROMS/GAME.SMC"), edited(lorom));
    for (const char* name : {"GAME.ips", "GAME.bps", "GAME.s", "GAME.mlb"})
        EXPECT_TRUE(s.exists(std::string("ROMS/") + name)) << name;
    EXPECT_EQ(files_in(s), std::set<std::string>{"ROMS"}) << "nothing in the folder the list shows";
}

}  // namespace
