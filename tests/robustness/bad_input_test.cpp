// Bad input end to end on the virtual platform: odd sizes and contents, odd names, odd
// directories and failing saves. The image is held in a vector of exactly the file's length,
// so that the sanitizer build catches any read outside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "as_user.h"
#include "case_names.h"
#include "screen/kblib.h"
#include "session.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Main menu -> FILE MENU -> Enter on the first file -> Esc.
void load_first_file(session& s) { s.tap(key_enter).tap(key_enter).tap(key_esc); }
// Main menu (on FILE MENU) -> DISASSEMBLE.
void open_workspace(session& s) { s.tap(key_down).tap(key_enter); }

struct image_case {
    const char* what;
    std::size_t size;
    int fill;   // -1 random bytes, else the byte value
};

void PrintTo(const image_case& c, std::ostream* os) { *os << c.what; }

class OddImages : public ::testing::TestWithParam<image_case> {};

// Every screen stays usable: the panel names the file, the workspace either refuses with its
// message or lists code, and every key of the listing keeps it in bounds.
TEST_P(OddImages, EveryScreenStaysUsable)
{
    const image_case& c = GetParam();
    bytes img(c.size);
    std::mt19937 rng(static_cast<unsigned>(c.size));
    for (auto& b : img) b = static_cast<std::uint8_t>(c.fill < 0 ? rng() : c.fill);
    session s{{{"ODD.SMC", img}}};
    s.tap(key_enter).tap(key_enter);
    EXPECT_EQ(s.text(9, 57, 64), "ODD.SMC") << s.dump();
    s.tap(key_esc);
    open_workspace(s);
    if (c.size <= 32767) {
        EXPECT_THAT(s.text(4), HasSubstr("If this is a ROM I'm Santa Claus")) << s.dump();
        s.tap(key_esc);
    } else {
        EXPECT_THAT(s.text(0), HasSubstr("Disassembly")) << s.dump();
        for (std::uint8_t k : {key_down, key_pgdn, key_equals, key_n, key_a, key_x, key_ins, key_up, key_pgup,
                               key_minus, key_home, key_m, key_m})
            s.tap(k);
        s.hold(key_equals, 3000);   // the code base as far as it goes
        s.hold(key_pgdn, 1000);
        s.tap(key_ins);
        // Ctrl+G to a huge offset: capped 24 bytes before the end.
        s.chord(key_ctrl, key_g).type("0x7FFFFFFF\r");
        s.tap(key_down).tap(key_pgdn);
        s.press(key_alt).wait_ms(10).press(key_d).wait_ms(50).release(key_d).release(key_alt).settle();
        s.tap(key_end).tap(key_pgdn).tap(key_9).tap(key_9).tap(key_esc);
        s.tap(key_down).tap(key_enter);   // YES in the save-changes dialog, if it came
        s.tap(key_esc);
        if (s.text(10, 29, 51) == "╔═════Save═File?═════╗") s.tap(key_enter);   // NO
    }
    EXPECT_THAT(s.text(9, 30, 50), HasSubstr("MAIN MENU")) << s.dump();
    s.tap(key_esc);
    s.expect_exit(0);
    EXPECT_EQ(s.read("ODD.SMC"), img) << "the file on disk changed";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, OddImages,
    ::testing::Values(image_case{"0 bytes", 0, 0}, image_case{"1 byte", 1, 0x78},
                      image_case{"1 random byte", 1, -1}, image_case{"512 zero bytes", 512, 0},
                      image_case{"512 random bytes", 512, -1}, image_case{"32767 zero bytes", 32767, 0},
                      image_case{"32767 random bytes", 32767, -1},
                      image_case{"32768 zero bytes", 32768, 0}, image_case{"32768 random bytes", 32768, -1},
                      image_case{"32769 random bytes", 32769, -1}, image_case{"65535 bytes of FF", 65535, 0xFF},
                      image_case{"65535 random bytes", 65535, -1}, image_case{"65536 random bytes", 65536, -1}, image_case{"65536 zero bytes", 65536, 0},
                      image_case{"65537 random bytes", 65537, -1}, image_case{"65537 zero bytes", 65537, 0},
                      image_case{"8 MiB random bytes", 8u << 20, -1}, image_case{"8 MiB zero bytes", 8u << 20, 0},
                      image_case{"64 MiB random bytes", 64u << 20, -1}, image_case{"64 MiB zero bytes", 64u << 20, 0}),
    case_names::described{});

// A LoROM image whose vectors point before the ROM (0x0000) and a HiROM one whose reset
// vector leads past the end of a short image: the listing starts inside the image.
TEST(OddImages, VectorsOutsideTheImageStartTheListingInsideIt)
{
    bytes lo(0x10000, 0xEA);
    lo[0x7FC0 + 0x15] = 0x20;
    lo[115] = 1;   // no copier header
    lo[0x7FFC] = 0x00, lo[0x7FFD] = 0x00;   // reset vector 0x0000: 32 KiB before the ROM
    lo[0x7FEA] = 0x00, lo[0x7FEB] = 0x10;   // NMI vector 0x1000
    lo[0xFFFC] = 0x00, lo[0xFFFD] = 0x00;   // and no HiROM reading that would look better
    session s{{{"LOW.SMC", lo}}};
    load_first_file(s);
    open_workspace(s);
    EXPECT_EQ(s.text(2, 2, 7), "0    ") << s.dump();   // held at the start of the ROM
    s.tap(key_n).tap(key_up).tap(key_pgup).tap(key_down);
    EXPECT_THAT(s.text(0), HasSubstr("Disassembly"));
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

TEST(OddImages, AFileThatStartsWithMzIsRefusedAsAnExecutable)
{
    bytes mz(0x20000, 0x90);
    mz[0] = 'M', mz[1] = 'Z';
    session s{{{"SETUP.EXE", mz}}};
    load_first_file(s);
    open_workspace(s);
    EXPECT_THAT(s.text(4), HasSubstr("This is an PC executable !!")) << s.dump();
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

// Names with control characters, escape sequences, UTF-8, 255 bytes and a leading dash are
// listed as their bytes, load, and one of them can be deleted.
TEST(OddNames, AreListedAsTheirBytesAndLoad)
{
    const std::string names[] = {"-rf.smc", "A\x01" "B\x7f.SMC", "E\x1b[2J\x1b]0;x\x07.SMC", "\xc3\x84pfel.smc",
                                 std::string(251, 'L') + ".SMC"};
    std::vector<session::file> files;
    for (const auto& n : names) files.push_back({n, bytes(40000, 0xEA)});
    session s{files};
    s.tap(key_enter);
    // Sorted by bytes: "-rf.smc", "A\1B\177.SMC", "E\33...", "LLL...", "\303\204pfel.smc".
    EXPECT_EQ(s.raw(3, 3, 10), "-rf.smc") << s.dump();
    EXPECT_EQ(s.raw(4, 3, 11), std::string("A\x01" "B\x7f.SMC"));
    EXPECT_EQ(s.raw(5, 3, 7), std::string("E\x1b[2"));
    // Shortened in the middle to the 24 cells before the size, its extension kept.
    EXPECT_EQ(s.raw(6, 3, 27), std::string(13, 'L') + "~" + std::string(6, 'L') + ".SMC");
    EXPECT_EQ(s.raw(6, 27, 40), "      40000 \xb3");
    EXPECT_EQ(s.raw(7, 3, 5), std::string("\xc3\x84"));
    for (int row = 0; row < 5; ++row) {
        s.tap(key_enter);
        EXPECT_EQ(s.vb.exited(), false) << "row " << row << "\n" << s.dump();
        s.tap(key_down);
    }
    // Delete the file with the leading dash: it is a name, never an option. Home goes to the
    // way up, on the row above.
    s.tap(key_home).tap(key_down).tap(key_del).tap(key_up).tap(key_enter);
    EXPECT_FALSE(s.exists("-rf.smc"));
    for (const auto& n : names) {
        if (n != "-rf.smc") {
            EXPECT_TRUE(s.exists(n)) << n;
        }
    }
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

// A subdirectory, a hidden file, a FIFO and a dangling symbolic link: only the folders are
// listed, nothing can be loaded (a FIFO is never opened, which would block) and Del leaves the
// folders alone.
TEST(OddDirectories, NothingButSpecialEntriesGivesAListOfFolders)
{
    session s{{{".hidden.smc", bytes(40000, 0xEA)}}, false};
    ASSERT_EQ(mkdir(s.path("SUBDIR").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(s.path("PIPE.SMC").c_str(), 0644), 0);
    ASSERT_EQ(symlink("MISSING.SMC", s.path("LINK.SMC").c_str()), 0);
    s.start();
    s.tap(key_enter);
    EXPECT_EQ(s.text(3, 1, 39), "  ../                           <DIR> ") << s.dump();
    EXPECT_EQ(s.text(4, 1, 39), "  SUBDIR/                       <DIR> ");
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(s.text(row, 1, 39), std::string(38, ' ')) << s.dump();
    s.tap(key_end).tap(key_pgdn).tap(key_del);
    EXPECT_FALSE(s.vb.exited());
    EXPECT_TRUE(std::filesystem::is_directory(s.path("SUBDIR")));
    EXPECT_EQ(s.text(3, 3, 10), "SUBDIR/") << s.dump();
    s.tap(key_enter);
    EXPECT_EQ(s.text(3, 3, 6), "../") << "inside the empty folder\n" << s.dump();
    EXPECT_EQ(s.text(4, 1, 39), std::string(38, ' '));
    s.tap(key_esc);
    open_workspace(s);
    EXPECT_THAT(s.text(4), HasSubstr("Open A FILE first !!!!"));
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

bytes small_lorom()
{
    bytes rom(0x20000, 0xEA);
    rom[0x7FC0 + 0x15] = 0x20;
    rom[115] = 1;
    rom[0x7FFC] = 0x00, rom[0x7FFD] = 0x80;
    return rom;
}

// Edits the first byte, commits it, leaves the workspace and answers YES to the save: the
// name prompt opens with the loaded file's name.
void edit_to_name_prompt(session& s)
{
    load_first_file(s);
    open_workspace(s);
    s.chord(key_ctrl, key_e).tap(key_4).tap(key_2).tap(key_esc);
    s.tap(key_up).tap(key_enter);
    s.tap(key_esc);
    s.tap(key_up).tap(key_enter);
}

// The same, and the loaded name taken.
void edit_and_save(session& s)
{
    edit_to_name_prompt(s);
    s.type("\r");
}

// Enter closes the report and gives the name back; Esc leaves the prompt without a save.
void close_report_and_prompt(session& s)
{
    s.tap(key_enter);
    EXPECT_FALSE(s.vb.keys_attached()) << "not back in the name prompt\n" << s.dump();
    s.tap(key_esc);
}

int file_count(const session& s)
{
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(s.path(""))) (void)e, ++count;
    return count;
}

// The file system fills up, simulated by a file size limit for the process: the save fails
// with a message, the old file is untouched and no temporary file is left behind.
TEST(FailingSaves, AFileSizeLimitIsReportedAndTheOldFileStays)
{
    const bytes rom = small_lorom();
    session s{{{"GAME.SMC", rom}}};
    struct rlimit limit = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    edit_and_save(s);
    EXPECT_THAT(s.dump(), HasSubstr("large")) << "no failure shown";
    close_report_and_prompt(s);
    EXPECT_EQ(s.read("GAME.SMC"), rom);
    EXPECT_EQ(file_count(s), 1) << "a temporary file was left behind";
    // The edits are still only in memory: quitting asks first.
    s.tap(key_esc);
    EXPECT_EQ(s.text(10, 29, 51), "╔Quit═without═saving?╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

}  // namespace

namespace {

// The session's directory on a small file system of its own (tmpfs), which needs root; the
// test is skipped elsewhere.
class own_filesystem {
public:
    own_filesystem(session& s, const std::string& size, const std::string& options = "") : dir_(s.path(""))
    {
        mounted_ = std::system(("mount -t tmpfs -o size=" + size + options + " tmpfs " + dir_ + " 2>/dev/null").c_str()) == 0;
        if (mounted_ && chdir(dir_.c_str()) != 0) mounted_ = false;   // into the new file system
    }
    ~own_filesystem()
    {
        if (!mounted_) return;
        if (chdir("/") != 0) return;
        (void)!std::system(("umount " + dir_).c_str());
    }
    bool mounted() const { return mounted_; }
    bool read_only() const { return std::system(("mount -o remount,ro " + dir_).c_str()) == 0; }

private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(FailingSaves, AFullFileSystemIsReportedAndTheOldFileStays)
{
    session s{{}, false};
    own_filesystem fs(s, "200k");
    if (!fs.mounted()) GTEST_SKIP() << "no tmpfs to mount (needs root)";
    const bytes rom = small_lorom();   // 128 KiB: a second copy does not fit in 200 KiB
    s.write("GAME.SMC", rom);
    s.start();
    edit_and_save(s);
    EXPECT_THAT(s.dump(), HasSubstr("space")) << "no failure shown";
    close_report_and_prompt(s);
    EXPECT_EQ(s.read("GAME.SMC"), rom);
    EXPECT_EQ(file_count(s), 1) << "a temporary file was left behind";
    // The edits are still only in memory: quitting asks first.
    s.tap(key_esc);
    EXPECT_EQ(s.text(10, 29, 51), "╔Quit═without═saving?╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

TEST(FailingSaves, AReadOnlyDirectoryIsReportedAndTheOldFileStays)
{
    session s{{}, false};
    own_filesystem fs(s, "1m");
    if (!fs.mounted()) GTEST_SKIP() << "no tmpfs to mount (needs root)";
    const bytes rom = small_lorom();
    s.write("GAME.SMC", rom);
    ASSERT_TRUE(fs.read_only());
    s.start();
    edit_and_save(s);
    EXPECT_THAT(s.dump(), HasSubstr("Read-only")) << "no failure shown";
    close_report_and_prompt(s);
    EXPECT_EQ(s.read("GAME.SMC"), rom);
    s.tap(key_esc);
    EXPECT_EQ(s.text(10, 29, 51), "╔Quit═without═saving?╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

// A file that must be written in place (its directory is root's, the saver an ordinary user)
// on a file system without room for the larger image: the room is asked for before the first
// byte is overwritten, so the old file stays whole, and the copy made first in /tmp goes.
TEST(FailingSaves, AnOverwriteInPlaceWithoutRoomLeavesTheOldFileWhole)
{
    if (!can_switch_users()) GTEST_SKIP() << "needs root to mount and to become another user";
    session s{{}, false};
    own_filesystem fs(s, "200k", ",mode=0755");
    if (!fs.mounted()) GTEST_SKIP() << "no tmpfs to mount";
    const std::string loaded = "A" + std::to_string(getpid()) + ".SMC", small = "B" + std::to_string(getpid()) + ".SMC";
    const bytes rom = small_lorom();      // 128 KiB
    const bytes old(16 * 1024, 0x5A);     // 16 KiB: the image needs 112 KiB more than the 56 left
    s.write(loaded, rom);
    s.write(small, old);
    ASSERT_EQ(chown(s.path(small).c_str(), user_uid, user_gid), 0);
    as_user(user_uid, user_gid, {}, [&] {
        s.start();
        edit_to_name_prompt(s);
        s.type(std::string(loaded.size(), '\b') + small + "\r");
        s.tap(key_up).tap(key_enter);   // YES, replace it
        EXPECT_THAT(s.dump(), HasSubstr("No space left on")) << "no failure shown";
        EXPECT_THAT(s.dump(), Not(HasSubstr("kept"))) << "nothing was overwritten, no copy is needed";
        close_report_and_prompt(s);
    });
    EXPECT_EQ(s.read(small), old);
    EXPECT_EQ(s.read(loaded), rom);
    EXPECT_EQ(file_count(s), 2) << "a temporary file was left behind";
    EXPECT_EQ(left_in_tmp(small), 0u) << "the copy in /tmp was left";
}

}  // namespace
