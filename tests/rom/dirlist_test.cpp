// The directory scan on real directories of many files: what the progress window shows while
// the table is sorted, and a table that never overruns.
#include <gtest/gtest.h>

#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/image.h"
#include "rom/rom.h"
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

// A run of equal progress levels: `level` blocks shown for `passes` outer passes in a row.
struct run {
    int level, passes;
    bool operator==(const run&) const = default;
};

std::ostream& operator<<(std::ostream& os, const run& r) { return os << r.level << " x" << r.passes; }

std::vector<run> runs_of(const std::vector<int>& levels)
{
    std::vector<run> out;
    for (int l : levels) {
        if (out.empty() || out.back().level != l) out.push_back({l, 0});
        ++out.back().passes;
    }
    return out;
}

void expect_sorted_table(int count)
{
    ASSERT_EQ(dir_count(), count);
    ASSERT_EQ(endnr, count - 1);
    for (int i = 1; i < count; ++i)
        ASSERT_LT(std::strcmp(fres[i - 1].ff_name, fres[i].ff_name), 0) << "at " << i;
    for (int i = count; i < fres_size; ++i) ASSERT_EQ(fres[i].ff_name[0], '\0') << "at " << i;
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
    ASSERT_STREQ(fres[0].ff_name, "NEW.SMC");
    EXPECT_EQ(fres[0].ff_attrib, 0x20);
    EXPECT_EQ(fres[0].ff_fdate, (21 << 9) | (2 << 5) | 3);
    EXPECT_EQ(fres[0].ff_ftime, (4 << 11) | (5 << 5) | 3);
    EXPECT_EQ(fres[1].ff_fdate, (0 << 9) | (1 << 5) | 1) << "1 January 1980";
    EXPECT_EQ(fres[1].ff_ftime, 0);
}

TEST(ReadDir, NineteenFilesShowOneLevelPerPass)
{
    scan d(19);
    read_dir();
    expect_sorted_table(19);
    EXPECT_EQ(d.rec.levels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                              16, 17, 18, 18, 18}));
}

// 1000 files: passes 0 to 1000, and a new block every 999 / 18 = 55 passes, so levels 1 to 17
// last 55 passes each (passes 0 to 934) and the full bar of 18 the last 66 (935 to 1000).
TEST(ReadDir, AThousandFilesAdvanceEveryFiftyFivePasses)
{
    scan d(1000);
    read_dir();
    expect_sorted_table(1000);
    ASSERT_EQ(d.rec.levels.size(), 1001u);
    EXPECT_EQ(d.rec.levels[54], 1);
    EXPECT_EQ(d.rec.levels[55], 2);
    EXPECT_EQ(d.rec.levels[934], 17);
    EXPECT_EQ(d.rec.levels[935], 18);
    EXPECT_EQ(runs_of(d.rec.levels),
              (std::vector<run>{{1, 55},  {2, 55},  {3, 55},  {4, 55},  {5, 55},  {6, 55},
                                {7, 55},  {8, 55},  {9, 55},  {10, 55}, {11, 55}, {12, 55},
                                {13, 55}, {14, 55}, {15, 55}, {16, 55}, {17, 55}, {18, 66}}));
}

// 2000 files fill the 1500 places: passes 0 to 1500, a new block every 1499 / 18 = 83 passes,
// levels 1 to 17 for 83 passes each (0 to 1410) and 18 for the last 90 (1411 to 1500).
TEST(ReadDir, TwoThousandFilesFillTheTableAndTheRestIsLeftOut)
{
    scan d(2000);
    read_dir();
    expect_sorted_table(fres_size);
    std::set<std::string> names;
    for (int i = 0; i < 2000; ++i) names.insert(name_of(i));
    for (int i = 0; i < fres_size; ++i) EXPECT_TRUE(names.count(fres[i].ff_name)) << fres[i].ff_name;
    ASSERT_EQ(fres_size, 1500);
    EXPECT_EQ(runs_of(d.rec.levels),
              (std::vector<run>{{1, 83},  {2, 83},  {3, 83},  {4, 83},  {5, 83},  {6, 83},
                                {7, 83},  {8, 83},  {9, 83},  {10, 83}, {11, 83}, {12, 83},
                                {13, 83}, {14, 83}, {15, 83}, {16, 83}, {17, 83}, {18, 90}}));
}

TEST(ReadDir, AnEmptyDirectoryLeavesAnEmptyTable)
{
    scan d(30);
    read_dir();
    expect_sorted_table(30);
    for (int i = 0; i < 30; ++i) std::remove(d.s.path(name_of(i)).c_str());
    d.rec.levels.clear();
    read_dir();
    EXPECT_EQ(dir_count(), 0);
    EXPECT_EQ(endnr, 0);
    EXPECT_EQ(fres[0].ff_name[0], '\0');
    EXPECT_TRUE(d.rec.levels.empty());
}

}  // namespace
