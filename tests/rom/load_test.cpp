// Loads that fail: the file menu says why in its row under the list and stays open, and the
// image in memory, with its edits, stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "memory_limit.h"
#include "screen/kblib.h"
#include "session.h"
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

constexpr int value_x = 57;   // the panel's values

bytes good_cart()
{
    romgen::options o;
    o.name = "GOOD CART";
    o.rom_bytes = 0x20000;
    return romgen::make_image(o);
}

struct failing_load {
    const char* id;
    // What BAD.SMC is before the program starts (a small ordinary file unless changed) ...
    std::function<bool(session&)> before_start;
    // ... and what becomes of it between the directory scan and Enter.
    std::function<void(session&)> after_scan;
    bool limit_memory;
    const char* message;
};

void PrintTo(const failing_load& c, std::ostream* os) { *os << c.id; }

class FailingLoad : public ::testing::TestWithParam<failing_load> {};

TEST_P(FailingLoad, SaysWhyKeepsTheMenuOpenAndTheEditedImage)
{
    const failing_load& c = GetParam();
    if (c.limit_memory && sanitizer_allocator) GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
    session s{{{"A.SMC", good_cart()}, {"BAD.SMC", bytes(40000, 0xEA)}}, false};
    if (c.before_start && !c.before_start(s)) GTEST_SKIP() << "this system cannot set the case up";
    s.start();
    setfsuid(0);   // the program's thread keeps what before_start chose; the test's own is root again

    // A.SMC loaded, its first byte edited and committed, the save declined.
    s.tap(key_enter).tap(key_enter).tap(key_esc);
    s.tap(key_down).tap(key_enter);
    s.chord(key_ctrl, key_e).tap(key_4).tap(key_2).tap(key_esc);
    s.tap(key_up).tap(key_enter);   // commit: YES
    ASSERT_EQ(s.text(14, 2, 4), "42") << s.dump();
    s.tap(key_esc).tap(key_enter);  // leave; save: NO
    ASSERT_THAT(s.text(9, 30, 50), ::testing::HasSubstr("MAIN MENU")) << s.dump();
    s.tap(key_up);

    if (c.after_scan) c.after_scan(s);
    {
        std::optional<memory_limit> limit;
        if (c.limit_memory) {
            limit.emplace();
            ASSERT_TRUE(limit->set());
        }
        s.tap(key_enter).tap(key_down, true).tap(key_enter);
    }
    EXPECT_FALSE(s.vb.exited()) << s.vb.printed_text();
    EXPECT_EQ(trim(s.text(20, 1, 39)), c.message) << s.dump();
    EXPECT_EQ(s.attr(1, 20), 0x1E);
    EXPECT_EQ(s.text(0, 16, 25), "FILE─MENU") << "the menu stays open";
    EXPECT_EQ(trim(s.text(2, value_x, 79)), "GOOD CART") << "the panel still shows the image in memory";
    EXPECT_EQ(trim(s.text(9, value_x, 79)), "A.SMC");

    // The next key goes on as usual; the image is the edited one.
    s.tap(key_up, true);
    EXPECT_EQ(s.text(3, 3, 8), "A.SMC");
    s.tap(key_esc).tap(key_down).tap(key_enter);
    EXPECT_EQ(s.text(14, 2, 4), "42") << s.dump();
    EXPECT_EQ(s.text(2, 12, 19), "00:8000");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailingLoad,
    ::testing::Values(
        failing_load{"Vanished", nullptr, [](session& s) { fs::remove(s.path("BAD.SMC")); }, false,
                     "Can't open: No such file or directory"},
        // A FIFO opened for reading waits for a writer; the program must not.
        failing_load{"FifoSwappedIn", nullptr,
                     [](session& s) {
                         fs::remove(s.path("BAD.SMC"));
                         ASSERT_EQ(mkfifo(s.path("BAD.SMC").c_str(), 0644), 0);
                     },
                     false, "Can't open: Not an ordinary file"},
        // Root reads any file: the program's thread takes the file-system identity of nobody,
        // which drops root's power over permissions.
        failing_load{"Unreadable",
                     [](session& s) {
                         fs::permissions(s.path(""), fs::perms::all, fs::perm_options::add);
                         fs::permissions(s.path("BAD.SMC"), fs::perms::none);
                         setfsuid(65534);
                         return true;
                     },
                     nullptr, false, "Can't open: Permission denied"},
        // A kernel attribute file claims 4096 bytes and delivers a few.
        failing_load{"ShortRead",
                     [](session& s) {
                         const char* sys = "/sys/devices/system/cpu/online";
                         std::error_code ec;
                         if (!fs::is_regular_file(sys, ec) || fs::file_size(sys, ec) <= 16) return false;
                         fs::remove(s.path("BAD.SMC"));
                         fs::create_symlink(sys, s.path("BAD.SMC"));
                         return true;
                     },
                     nullptr, false, "Can't read: file ended early"},
        failing_load{"TooLarge",
                     [](session& s) {
                         s.sparse_file("BAD.SMC", 2147483648ull);
                         return true;
                     },
                     nullptr, false, "File too large: 2147483648 bytes"},
        failing_load{"NoMemory",
                     [](session& s) {
                         s.sparse_file("BAD.SMC", 1u << 30);
                         return true;
                     },
                     nullptr, true, "Not enough memory. SIZE: 1073741824"}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace
