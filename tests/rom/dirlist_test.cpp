// The directory scan on real directories of many files: what the progress window shows while
// the table is sorted, and a table that never overruns.
#include <gtest/gtest.h>

#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/image.h"
#include "rom/rom.h"
#include "screen/kblib.h"
#include "screen/layouts.h"
#include "screen/window.h"
#include "session.h"

namespace {

// A back end that keeps, at every flush, how many blocks the progress field of window 5
// (screen row 12, columns 32 to 49) shows.
class progress_recorder final : public plat::backend {
public:
    std::vector<int> levels;

    void poll() override { record(); }
    void pause(int) override { record(); }
    void attach_keys(plat::key_handler, const std::atomic<std::uint8_t>*) override {}
    int read_char() override { return 0x1B; }
    void show_cursor(int, int) override {}
    void hide_cursor() override {}
    void end_screen() override {}
    void print(const std::string&, std::uint8_t) override {}
    [[noreturn]] void exit(int) override { std::abort(); }

private:
    void record()
    {
        int blocks = 0;
        for (int x = 32; x < 50; ++x) {
            const plat::cell& c = plat::screen[12 * plat::screen_cols + x];
            if (c.ch == 0xDB && c.attr == 0x04) ++blocks;
        }
        levels.push_back(blocks);
    }
};

std::string name_of(int i)
{
    // Written in an order that is not the sorted one.
    char name[32];
    std::snprintf(name, sizeof name, "R%04d.SMC", (i * 7919) % 10000);
    return name;
}

struct scan {
    session s{{}, false};
    progress_recorder rec;

    explicit scan(int files)
    {
        for (int i = 0; i < files; ++i) std::ofstream(s.path(name_of(i))) << i;
        plat::use(&rec);
        build_windows();
    }
};

// The bar is drawn once per level, each time one block longer, up to its 18 blocks.
const std::vector<int> every_level = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// `count` files after "..", the way up that every directory but the root has, at index 0.
void expect_sorted_table(int count)
{
    const int entries = std::min(count + 1, fres_size);
    ASSERT_EQ(dir_count(), entries);
    ASSERT_EQ(endnr, entries - 1);
    ASSERT_STREQ(fres[0].ff_name, "..");
    EXPECT_EQ(fres[0].ff_attrib, attrib_directory);
    for (int i = 2; i < entries; ++i)
        ASSERT_LT(std::strcmp(fres[i - 1].ff_name, fres[i].ff_name), 0) << "at " << i;
    for (int i = entries; i < fres_size; ++i) ASSERT_EQ(fres[i].ff_name[0], '\0') << "at " << i;
}

TEST(ReadDir, EighteenFilesAreSortedWithoutAProgressBar)
{
    scan d(18);
    read_dir();
    expect_sorted_table(18);
    EXPECT_TRUE(d.rec.levels.empty()) << "nothing drawn while sorting";
    // The field holds one block for the next opening of the window.
    EXPECT_EQ(win_dow[win_readdir].cont[2 * (2 * 24 + 3)], 0xDB);
    EXPECT_EQ(win_dow[win_readdir].cont[2 * (2 * 24 + 4)], ' ');
    EXPECT_EQ(teller, 0);
}

TEST(ReadDir, EntriesCarryTheDosAttributeAndPackedTimes)
{
    scan d(0);
    std::ofstream(d.s.path("OLD.SMC")) << "x";
    std::ofstream(d.s.path("NEW.SMC")) << "x";
    std::tm when{};
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;   // February
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    const utimbuf t{std::mktime(&when), std::mktime(&when)};
    ASSERT_EQ(utime(d.s.path("NEW.SMC").c_str(), &t), 0);
    const utimbuf early{0, 0};   // 1970: before the first DOS date
    ASSERT_EQ(utime(d.s.path("OLD.SMC").c_str(), &early), 0);
    read_dir();
    ASSERT_STREQ(fres[0].ff_name, "..");   // the way up: a folder, without size or time
    EXPECT_EQ(fres[0].ff_attrib, 0x10);
    ASSERT_STREQ(fres[1].ff_name, "NEW.SMC");
    EXPECT_EQ(fres[1].ff_attrib, 0x20);
    EXPECT_EQ(fres[1].ff_fdate, (21 << 9) | (2 << 5) | 3);
    EXPECT_EQ(fres[1].ff_ftime, (4 << 11) | (5 << 5) | 3);
    EXPECT_EQ(fres[2].ff_fdate, (0 << 9) | (1 << 5) | 1) << "1 January 1980";
    EXPECT_EQ(fres[2].ff_ftime, 0);
}

TEST(ReadDir, NineteenFilesShowEveryLevelOnce)
{
    scan d(19);
    read_dir();
    expect_sorted_table(19);
    EXPECT_EQ(d.rec.levels, every_level);
}

TEST(ReadDir, AThousandFilesDrawTheBarOnlyWhenItGrows)
{
    scan d(1000);
    read_dir();
    expect_sorted_table(1000);
    EXPECT_EQ(d.rec.levels, every_level) << "one flush per level, not one per entry";
    EXPECT_EQ(dir_left_out(), 0);
}

TEST(ReadDir, TwoThousandFilesKeepTheFirstFifteenHundredNamesInByteOrder)
{
    scan d(2000);
    read_dir();
    expect_sorted_table(fres_size);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) names.push_back(name_of(i));
    std::sort(names.begin(), names.end());
    // ".." takes the first of the 1500 places.
    for (int i = 1; i < fres_size; ++i) ASSERT_EQ(fres[i].ff_name, names[static_cast<std::size_t>(i - 1)]) << "at " << i;
    EXPECT_EQ(dir_left_out(), 501);
    EXPECT_EQ(d.rec.levels, every_level);
}

TEST(ReadDir, AnEmptyDirectoryLeavesAnEmptyTable)
{
    scan d(30);
    read_dir();
    expect_sorted_table(30);
    for (int i = 0; i < 30; ++i) std::remove(d.s.path(name_of(i)).c_str());
    d.rec.levels.clear();
    read_dir();
    EXPECT_EQ(dir_count(), 1);   // the way up only
    EXPECT_EQ(endnr, 0);
    EXPECT_STREQ(fres[0].ff_name, "..");
    EXPECT_EQ(fres[1].ff_name[0], '\0');
    EXPECT_TRUE(d.rec.levels.empty());
}

}  // namespace

namespace {

// ==== In the file menu ====

std::string frame_line(const std::string& note)
{
    // The bottom line of window 4: corners, line pieces, the note in the middle.
    const int from = note.empty() ? 20 : 20 - static_cast<int>(note.size()) / 2;
    std::string line = "└";
    for (int c = 1; c <= 38; ++c) {
        const int k = c - from;
        line += k >= 0 && k < static_cast<int>(note.size()) ? note.substr(static_cast<std::size_t>(k), 1) : "─";
    }
    return line + "┘";
}

TEST(FileMenuScan, MoreThanTheTableHoldsListsTheFirstNamesInByteOrderAndSaysHowManyAreLeftOut)
{
    session s{{}, false};
    std::vector<std::string> names;
    // ".." takes one of the 1500 places: of fres_size + 4 files, 5 are left out.
    for (int i = 0; i < fres_size + 4; ++i) {
        names.push_back(name_of(i));
        std::ofstream(s.path(name_of(i))) << i;
    }
    std::sort(names.begin(), names.end());
    s.start();
    s.tap(key_enter);
    EXPECT_EQ(s.text(3, 3, 12), names[0]) << s.dump();
    EXPECT_EQ(s.text(21, 0, 40), frame_line(" 5 files left out ")) << s.dump();
    s.tap(key_end, true);
    EXPECT_EQ(s.text(3, 3, 12), names[fres_size - 2]) << s.dump();
    for (int r = 4; r <= 19; ++r) EXPECT_EQ(s.text(r, 1, 39), std::string(38, ' ')) << "row " << r;
    s.tap(key_pgup, true);
    EXPECT_EQ(s.text(3, 3, 12), names[fres_size - 2 - 17]);

    // Four of the five gone, then F2: one left out.
    s.tap(key_esc);
    for (std::size_t i = fres_size - 1; i < fres_size + 3; ++i) std::remove(s.path(names[i]).c_str());
    s.tap(key_f2).tap(key_enter);
    EXPECT_EQ(s.text(21, 0, 40), frame_line(" 1 file left out ")) << s.dump();
    s.tap(key_end, true);
    EXPECT_EQ(s.text(3, 3, 12), names[fres_size - 2]) << s.dump();

    // Two more gone: everything fits, and the frame is plain again.
    s.tap(key_esc);
    std::remove(s.path(names[fres_size - 2]).c_str());
    std::remove(s.path(names[fres_size + 3]).c_str());
    s.tap(key_f2).tap(key_enter);
    EXPECT_EQ(s.text(21, 0, 40), frame_line("")) << s.dump();
    s.tap(key_end, true);
    EXPECT_EQ(s.text(3, 3, 12), names[fres_size - 3]) << s.dump();
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

}  // namespace
