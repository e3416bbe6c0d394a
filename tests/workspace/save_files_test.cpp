// What a save leaves of the file it replaces, on a real file system: its mode, owner, group and
// extended attributes, its hard links and the symbolic link that led to it; and, for an
// ordinary user, a file in a directory that the user may not write and a file of someone else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "as_user.h"
#include "core/image.h"
#include "saving.h"
#include "workspace/workspace.h"

using namespace ws;
namespace fs = std::filesystem;

namespace {

struct stat stat_of(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// YES, Enter on the offered name, and a key for the note.
void save_under_the_loaded_name(session& s)
{
    edit_and_open_name_prompt(s);
    s.type("\r");
    EXPECT_EQ(dialog_rows(s).substr(0, 5), "Saved") << s.dump();
    s.tap(key_space);
}

// A name of its own for a test whose temporary files may go to /tmp, where other tests run.
std::string unique_name() { return "KEVO" + std::to_string(getpid()) + ".SMC"; }


class umask_for_test {
public:
    explicit umask_for_test(mode_t m) : old_(umask(m)) {}
    ~umask_for_test() { umask(old_); }

private:
    mode_t old_;
};

// ==== As root ====

class ModeBits : public ::testing::TestWithParam<mode_t> {};

// The mode comes back as it was, set-id bits included, whatever the umask: a 0640 file does
// not become 0644, and a 0600 file never becomes readable by others.
TEST_P(ModeBits, StayAsTheyWere)
{
    const umask_for_test none(0);
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    ASSERT_EQ(chmod(s.path("GAME.SMC").c_str(), GetParam()), 0);
    s.start();
    save_under_the_loaded_name(s);
    EXPECT_EQ(stat_of(s.path("GAME.SMC")).st_mode & 07777, GetParam());
    EXPECT_EQ(s.read("GAME.SMC"), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{"GAME.SMC"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeBits, ::testing::Values(0640, 0600, 0444, 0755, 06750),
                         [](const auto& info) {
                             char n[16];
                             std::snprintf(n, sizeof n, "Mode%04o", static_cast<unsigned>(info.param));
                             return std::string(n);
                         });

// A new file is an ordinary one: 0666 less the umask.
TEST(NewFile, TakesTheUmask)
{
    const umask_for_test mask(027);
    session s{{{"GAME.SMC", make_image(lorom)}}};
    edit_and_open_name_prompt(s);
    s.type("_new\r").tap(key_space);
    EXPECT_EQ(stat_of(s.path("GAME.SMC_new")).st_mode & 07777, 0640u);
    EXPECT_EQ(s.read("GAME.SMC_new"), edited(lorom));
}

// Root saving someone else's file does not take it from them.
TEST(Owner, AndGroupStayWhenRootSaves)
{
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    ASSERT_EQ(chown(s.path("GAME.SMC").c_str(), other_uid, shared_gid), 0);
    ASSERT_EQ(chmod(s.path("GAME.SMC").c_str(), 0640), 0);
    s.start();
    save_under_the_loaded_name(s);
    const struct stat st = stat_of(s.path("GAME.SMC"));
    EXPECT_EQ(st.st_uid, other_uid);
    EXPECT_EQ(st.st_gid, shared_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(s.read("GAME.SMC"), edited(lorom));
}

TEST(ExtendedAttributes, StayWithTheFile)
{
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    const std::string path = s.path("GAME.SMC");
    const std::string note = "dumped from cartridge 2";
    const std::string binary("\x00\x01\xff", 3);
    if (setxattr(path.c_str(), "user.kevo.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(setxattr(path.c_str(), "user.kevo.bytes", binary.data(), binary.size(), 0), 0);
    s.start();
    save_under_the_loaded_name(s);
    char value[64];
    ssize_t n = getxattr(path.c_str(), "user.kevo.note", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), note);
    n = getxattr(path.c_str(), "user.kevo.bytes", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), binary);
    EXPECT_EQ(s.read("GAME.SMC"), edited(lorom));
}

// The link stays a link to the same place, and the file it leads to takes the image, in its
// own directory and with its own mode.
TEST(SymbolicLink, StaysAndItsTargetIsReplaced)
{
    session s{{}, false};
    fs::create_directory(s.path("roms"));
    s.write("roms/REAL.SMC", make_image(lorom));
    ASSERT_EQ(chmod(s.path("roms/REAL.SMC").c_str(), 0640), 0);
    fs::create_symlink("roms/REAL.SMC", s.path("LINK.SMC"));
    s.start();
    save_under_the_loaded_name(s);
    ASSERT_TRUE(fs::is_symlink(s.path("LINK.SMC")));
    EXPECT_EQ(fs::read_symlink(s.path("LINK.SMC")), "roms/REAL.SMC");
    EXPECT_EQ(s.read("roms/REAL.SMC"), edited(lorom));
    EXPECT_EQ(stat_of(s.path("roms/REAL.SMC")).st_mode & 07777, 0640u);
    EXPECT_EQ(files_in(s), (std::set<std::string>{"LINK.SMC", "roms"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(s.path("roms")), fs::directory_iterator()), 1);
}

// A file with a second hard link is written in place: both names still lead to one file, which
// holds the image.
TEST(HardLink, BothNamesStayOneFile)
{
    session s{{{"GAME.SMC", make_image(lorom)}}, false};
    fs::create_hard_link(s.path("GAME.SMC"), s.path("ZLINK.SMC"));
    const ino_t inode = stat_of(s.path("GAME.SMC")).st_ino;
    s.start();
    save_under_the_loaded_name(s);
    const struct stat st = stat_of(s.path("GAME.SMC"));
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(s.read("ZLINK.SMC"), edited(lorom));
    EXPECT_EQ(files_in(s), (std::set<std::string>{"GAME.SMC", "ZLINK.SMC"}));
}

// ==== As an ordinary user ====

class OrdinaryUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!can_switch_users()) GTEST_SKIP() << "needs root to become another user";
    }
    const std::string name = unique_name();
};

// The directory is root's: the user may not create a file in it, so no rename can replace the
// file, which is written in place; the copy made first in /tmp is gone afterwards.
TEST_F(OrdinaryUser, AWritableFileInADirectoryThatTheUserMayNotWriteIsWrittenInPlace)
{
    session s{{{name, make_image(lorom)}}, false};
    const std::string path = s.path(name);
    ASSERT_EQ(chown(path.c_str(), user_uid, user_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(s.path("").c_str(), 0755), 0);
    const ino_t inode = stat_of(path).st_ino;
    as_user(user_uid, user_gid, {}, [&] {
        s.start();
        save_under_the_loaded_name(s);
        EXPECT_EQ(globalchanged, 0);
    });
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, user_uid);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(s.read(name), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{name});
    EXPECT_EQ(left_in_tmp(name), 0u);
}

// Someone else's file that the user may write through a shared group: a new file of the user's
// could not be given its owner, so the file is written in place and stays theirs.
TEST_F(OrdinaryUser, AFileOfSomeoneElseStaysTheirs)
{
    session s{{{name, make_image(lorom)}}, false};
    const std::string path = s.path(name);
    ASSERT_EQ(chown(s.path("").c_str(), user_uid, user_gid), 0);
    ASSERT_EQ(chown(path.c_str(), other_uid, shared_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    const ino_t inode = stat_of(path).st_ino;
    as_user(user_uid, user_gid, {shared_gid}, [&] {
        s.start();
        save_under_the_loaded_name(s);
    });
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, other_uid);
    EXPECT_EQ(st.st_gid, shared_gid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(s.read(name), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{name});
}

// The user's own file in another group of the user's: replaced by a new file, which gets the
// group and the mode back.
TEST_F(OrdinaryUser, TheUsersOwnFileKeepsItsGroup)
{
    session s{{{name, make_image(lorom)}}, false};
    const std::string path = s.path(name);
    ASSERT_EQ(chown(s.path("").c_str(), user_uid, user_gid), 0);
    ASSERT_EQ(chown(path.c_str(), user_uid, shared_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    as_user(user_uid, user_gid, {shared_gid}, [&] {
        s.start();
        save_under_the_loaded_name(s);
    });
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, user_uid);
    EXPECT_EQ(st.st_gid, shared_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(s.read(name), edited(lorom));
    EXPECT_EQ(files_in(s), std::set<std::string>{name});
}

// A read-only file in a directory that the user may not write cannot be saved: the reason is
// shown, nothing changes, nothing is left behind, and the edits stay offered.
TEST_F(OrdinaryUser, AReadOnlyFileInADirectoryThatTheUserMayNotWriteIsNotTouched)
{
    session s{{{name, make_image(lorom)}}, false};
    const std::string path = s.path(name);
    ASSERT_EQ(chown(path.c_str(), user_uid, user_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(s.path("").c_str(), 0755), 0);
    as_user(user_uid, user_gid, {}, [&] {
        s.start();
        edit_and_open_name_prompt(s);
        s.type("\r");
        EXPECT_EQ(dialog_rows(s), "Could not write|" + name + "|Permission denied||Press ENTER") << s.dump();
        s.tap(key_enter).type("\x1b");
        EXPECT_TRUE(main_menu_shown(s)) << s.dump();
        EXPECT_EQ(globalchanged, 1);
    });
    EXPECT_EQ(s.read(name), make_image(lorom));
    EXPECT_EQ(stat_of(path).st_mode & 07777, 0444u);
    EXPECT_EQ(files_in(s), std::set<std::string>{name});
    EXPECT_EQ(left_in_tmp(name), 0u);
}

}  // namespace
