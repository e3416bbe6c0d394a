// The file menu as a user meets it: the sorted list of a real directory, scrolling, deleting,
// loading and the header panel. Loads that fail: load_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/kblib.h"
#include "session.h"
#include "tools/romgen.h"

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

constexpr int panel_x = 40, value_x = panel_x + 17;

// The file name and the size shown in list row `row` (3 to 19): the name in columns 3 to 26,
// the size right-aligned before the frame.
std::string name_at(const session& s, int row) { return trim(s.text(row, 3, 27)); }
std::string size_at(const session& s, int row)
{
    const std::string t = trim(s.text(row, 27, 39));
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}
std::string value_at(const session& s, int row) { return trim(s.text(row, value_x, panel_x + 39)); }

// The list row (3 to 19) that bar 1 covers, or -1 (-2 when more than one row looks like it).
int bar_row(const session& s)
{
    int found = -1;
    for (int r = 3; r <= 19; ++r) {
        bool all = true;
        for (int c = 2; c < 28; ++c) all = all && s.attr(c, r) == 0x4F;
        if (all) found = found == -1 ? r : -2;
    }
    return found;
}

void open_menu(session& s) { s.tap(key_enter); }

bytes small_file(std::size_t n) { return bytes(n, 0x11); }

std::vector<session::file> numbered(int count)
{
    std::vector<session::file> files;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.BIN", i);
        files.push_back({name, small_file(static_cast<std::size_t>(i))});
    }
    return files;
}

romgen::options cart(const std::string& name, bool hirom, bool copier)
{
    romgen::options o;
    o.name = name;
    o.hirom = hirom;
    o.copier = copier;
    o.rom_bytes = hirom ? 0x10000 : 0x8000;
    return o;
}

TEST(FileMenu, ListsTheDirectorySortedByByteOrder)
{
    session s{{{"B.SMC", small_file(2)}, {"A.SMC", small_file(1)}, {"a.smc", small_file(300)},
               {".hidden", small_file(4)}},
              false};
    fs::create_directory(s.path("SUBDIR"));
    fs::create_symlink(s.path("A.SMC"), s.path("LINK.SMC"));
    fs::create_symlink(s.path("nowhere"), s.path("BROKEN.SMC"));
    s.start();
    open_menu(s);

    EXPECT_EQ(s.text(0, 0, 40), "┌───────────────FILE─MENU──────────────┐") << s.dump();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"A.SMC", "1"}, {"B.SMC", "2"}, {"LINK.SMC", "1"}, {"a.smc", "300"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(name_at(s, 3 + i), rows[i].first) << s.dump();
        EXPECT_EQ(size_at(s, 3 + i), rows[i].second);
    }
    for (int r = 7; r <= 20; ++r) EXPECT_EQ(s.text(r, 1, 39), std::string(38, ' ')) << "row " << r;
    EXPECT_EQ(bar_row(s), 3);
    EXPECT_EQ(s.attr(3, 4), 0x1F);
}

TEST(FileMenu, ScrollsWithDownUpPagesEndAndHome)
{
    // The table holds "..", the way up, before the 40 files: entry k + 1 is F<k>.
    session s{numbered(40)};
    open_menu(s);
    // The list opens on its first file, ".." scrolled just above it.
    EXPECT_EQ(bar_row(s), 3);
    EXPECT_EQ(name_at(s, 3), "F00.BIN");
    s.tap(key_up, true);
    EXPECT_EQ(bar_row(s), 3);
    EXPECT_EQ(name_at(s, 3), "../");
    EXPECT_EQ(size_at(s, 3), "<DIR>");
    EXPECT_EQ(name_at(s, 4), "F00.BIN");
    s.tap(key_up, true);   // on row 3 with the first entry on top: nothing moves
    EXPECT_EQ(bar_row(s), 3);
    EXPECT_EQ(name_at(s, 3), "../");

    // One step per 110 ms: 16 to reach row 19, then each step scrolls one entry.
    s.hold(key_down, 110 * 20 + 50, true);
    EXPECT_EQ(bar_row(s), 19) << s.dump();
    EXPECT_EQ(name_at(s, 3), "F04.BIN");
    EXPECT_EQ(name_at(s, 19), "F20.BIN");

    // Held on: the list stops with the last entry on top and the bar stays on row 19.
    s.hold(key_down, 110 * 60, true);
    EXPECT_EQ(name_at(s, 3), "F39.BIN") << s.dump();
    EXPECT_EQ(bar_row(s), 19);
    for (int r = 4; r <= 19; ++r) EXPECT_EQ(name_at(s, r), "") << "row " << r;

    s.tap(key_home, true);
    EXPECT_EQ(name_at(s, 3), "../");
    EXPECT_EQ(bar_row(s), 3);
    s.tap(key_pgdn, true).tap(key_pgdn, true);
    EXPECT_EQ(name_at(s, 3), "F33.BIN");
    s.tap(key_pgdn, true);   // six before the last: stops at the last, not 17 further
    EXPECT_EQ(name_at(s, 3), "F39.BIN");
    s.tap(key_pgup, true);
    EXPECT_EQ(name_at(s, 3), "F22.BIN");
    s.tap(key_down, true).tap(key_down, true).tap(key_end, true);
    EXPECT_EQ(name_at(s, 3), "F39.BIN");
    EXPECT_EQ(bar_row(s), 3);
    s.tap(key_up, true);
    EXPECT_EQ(name_at(s, 3), "F38.BIN");
    EXPECT_EQ(bar_row(s), 3);
}

TEST(FileMenu, DeleteAsksWithNoPreselectedAndIgnoresEsc)
{
    session s{{{"A.SMC", small_file(1)}, {"B.SMC", small_file(2)}, {"C.SMC", small_file(3)}}};
    open_menu(s);

    // Del, Enter: NO is preselected, nothing is deleted.
    s.tap(key_del, true);
    EXPECT_EQ(s.text(10, 29, 51), "┌────Delete─File?────┐") << s.dump();
    EXPECT_EQ(s.attr(31, 12), 0x1F);   // the bar on NO
    EXPECT_EQ(s.attr(31, 11), 0x2F);
    s.tap(key_esc);                    // no effect inside the dialog
    EXPECT_EQ(s.text(10, 29, 51), "┌────Delete─File?────┐") << s.dump();
    s.tap(key_enter);
    EXPECT_TRUE(s.exists("A.SMC"));
    EXPECT_EQ(name_at(s, 3), "A.SMC");
    EXPECT_THAT(s.text(10, 29, 51), Not(HasSubstr("Delete")));
    EXPECT_EQ(s.text(0, 16, 25), "FILE─MENU") << "the menu stays open";

    // Down to B.SMC, Del, Up, Enter: gone from the disk, its row empty with the size 0.
    s.tap(key_down, true).tap(key_del, true).tap(key_up, true);
    EXPECT_EQ(s.attr(31, 11), 0x1F) << s.dump();
    s.tap(key_enter);
    EXPECT_FALSE(s.exists("B.SMC"));
    EXPECT_EQ(name_at(s, 4), "");
    EXPECT_EQ(size_at(s, 4), "0");
    EXPECT_EQ(name_at(s, 5), "C.SMC") << "the others keep their places";
    EXPECT_EQ(bar_row(s), 4);

    s.tap(key_enter);   // Enter on the deleted row loads nothing
    EXPECT_EQ(value_at(s, 9), "") << s.dump();
    s.tap(key_down, true).tap(key_enter);
    EXPECT_EQ(value_at(s, 9), "C.SMC");
}

TEST(FileMenu, LoadsOneFileAfterAnotherAndKeepsThePanelBetweenVisits)
{
    session s{{{"FIRST.SMC", romgen::make_image(cart("FIRST CART", false, true))},
               {"SECOND.SFC", romgen::make_image(cart("SECOND CART", true, false))}}};
    open_menu(s);
    s.tap(key_enter);
    EXPECT_EQ(value_at(s, 2), "FIRST CART") << s.dump();
    EXPECT_EQ(value_at(s, 4), "LoROM");
    EXPECT_EQ(value_at(s, 9), "FIRST.SMC");
    EXPECT_EQ(s.attr(value_x, 2), 0x4A);
    EXPECT_EQ(name_at(s, 3), "FIRST.SMC") << "the menu stays open";

    s.tap(key_down, true).tap(key_enter);
    EXPECT_EQ(value_at(s, 2), "SECOND CART") << s.dump();
    EXPECT_EQ(value_at(s, 4), "HiROM");
    EXPECT_EQ(value_at(s, 9), "SECOND.SFC");

    s.tap(key_esc);
    EXPECT_EQ(s.text(11, 35, 44), "FILE MENU") << s.dump();
    for (int x = 0; x < 80; ++x) EXPECT_EQ(s.attr(x, 0), 0x87) << "wiped away at column " << x;

    open_menu(s);
    EXPECT_EQ(bar_row(s), 3) << s.dump();
    EXPECT_EQ(value_at(s, 2), "SECOND CART");
    EXPECT_EQ(s.attr(value_x, 2), 0x4E);   // name and file in yellow ...
    EXPECT_EQ(s.attr(value_x, 9), 0x4E);
    EXPECT_EQ(value_at(s, 4), "HiROM");
    EXPECT_EQ(s.attr(value_x, 4), 0x4A);   // ... the rest as the load left it
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

struct panel_case {
    std::uint8_t type, size, sram, version;
    const char *type_text, *size_text, *sram_text, *version_text;
};

TEST(FileMenu, PanelShowsEveryHeaderCodeInWords)
{
    const std::vector<panel_case> cases = {
        {0x00, 7, 0, 0, "Rom only", "Unknown Size", "0, None", "1.0"},
        {0x01, 8, 1, 3, "Rom and Ram", "2 MegaBits", "16 KiloBits", "1.3"},
        {0x02, 12, 2, 12, "Rom and Sram", "24-32 MegaBits", "32 KiloBits", "1.12"},
        {0x03, 13, 3, 255, "Rom and DSP1", "Unknown Size", "64 KiloBits", "1.255"},
        {0x04, 9, 4, 1, "Rom, Ram & DSP1", "4 MegaBits", "Huge/unknown", "1.1"},
        {0x05, 10, 0x12, 9, "Rom, Sram Ram & DSP1", "8 MegaBits", "Huge/unknown", "1.9"},
        {0xF6, 11, 0xFF, 10, "Rom and DSP2", "10-16 MegaBits", "Huge/unknown", "1.10"},
        {0x06, 0, 0, 0, "Something weird!?", "Unknown Size", "0, None", "1.0"},
        {0xF5, 0xFF, 0, 0, "Something weird!?", "Unknown Size", "0, None", "1.0"},
    };
    std::vector<session::file> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        romgen::options o = cart("CART " + std::to_string(i), false, true);
        o.rom_type = cases[i].type;
        o.rom_size = cases[i].size;
        o.sram_size = cases[i].sram;
        o.version = cases[i].version;
        files.push_back({"P" + std::to_string(i) + ".SMC", romgen::make_image(o)});
    }
    bytes zero_third = romgen::make_image(cart("ABCDEF", false, true));
    zero_third[romgen::header_offset(cart("", false, true)) + 2] = 0;
    files.push_back({"Q0.SMC", zero_third});
    files.push_back({"Q1.BIN", small_file(32767)});
    files.push_back({"Q2.BIN", bytes(32768, 0)});   // header position past the end: zeros
    session s{files};
    open_menu(s);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        s.tap(key_enter);
        const auto& c = cases[i];
        EXPECT_EQ(value_at(s, 2), "CART " + std::to_string(i)) << s.dump();
        EXPECT_EQ(value_at(s, 3), c.type_text) << "type " << int(c.type);
        EXPECT_EQ(value_at(s, 4), "LoROM");
        EXPECT_EQ(value_at(s, 5), c.sram_text) << "SRAM " << int(c.sram);
        EXPECT_EQ(value_at(s, 6), c.size_text) << "size " << int(c.size);
        EXPECT_EQ(value_at(s, 7), c.version_text) << "version " << int(c.version);
        s.tap(key_down, true);
    }
    s.tap(key_enter);
    EXPECT_EQ(value_at(s, 2), "AB");
    EXPECT_EQ(value_at(s, 9), "Q0.SMC");

    s.tap(key_down, true).tap(key_enter);   // 32767 bytes: only the file name
    for (int r = 2; r <= 7; ++r) EXPECT_EQ(value_at(s, r), "") << "row " << r << "\n" << s.dump();
    EXPECT_EQ(value_at(s, 9), "Q1.BIN");

    s.tap(key_down, true).tap(key_enter);   // 32768 bytes: every field read as zero
    EXPECT_EQ(value_at(s, 2), "");
    EXPECT_EQ(value_at(s, 3), "Rom only");
    EXPECT_EQ(value_at(s, 6), "Unknown Size");
    EXPECT_EQ(value_at(s, 7), "1.0");
    EXPECT_EQ(value_at(s, 9), "Q2.BIN");
}

TEST(FileMenu, NamesAreTheirBytesShortenedInsideTheFrame)
{
    const std::string longname = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh";
    session s{{{longname, small_file(5)}, {std::string("Z\x01\x1b\xe9.BIN"), small_file(7)}}};
    open_menu(s);
    EXPECT_EQ(s.text(3, 3, 27), "ABCDEFGHIJKLMNOP~bcdefgh") << s.dump();
    EXPECT_EQ(s.text(3, 27, 40), "          5 │") << "the size stands apart, before the frame";
    EXPECT_EQ(s.text(4, 0, 3), "│  ") << "nothing runs on into the next row";
    EXPECT_EQ(s.raw(4, 3, 11), std::string("Z\x01\x1b\xe9.BIN"));

    s.tap(key_enter);
    EXPECT_EQ(s.text(9, value_x, 80), "ABCDEFGHIJKLMN~cdefgh │") << s.dump();
    EXPECT_EQ(s.text(10, panel_x, panel_x + 1), "│");
}

TEST(FileMenu, RereadingTheDirectoryClearsWhatIsGone)
{
    session s{numbered(25)};
    for (int i = 5; i < 25; ++i) fs::remove(s.path(numbered(25)[static_cast<std::size_t>(i)].first));
    s.tap(key_f2);
    open_menu(s);
    EXPECT_EQ(name_at(s, 7), "F04.BIN") << s.dump();
    for (int r = 8; r <= 19; ++r) EXPECT_EQ(s.text(r, 1, 39), std::string(38, ' ')) << "row " << r;
    s.tap(key_esc);

    for (int i = 0; i < 5; ++i) fs::remove(s.path(numbered(5)[static_cast<std::size_t>(i)].first));
    s.tap(key_f2);
    open_menu(s);
    EXPECT_EQ(s.text(3, 3, 6), "../") << "only the way up is left\n" << s.dump();
    EXPECT_EQ(s.text(4, 1, 39), std::string(38, ' '));
    s.tap(key_end, true).tap(key_del).tap(key_pgdn);   // nothing to load or delete, nothing ends
    EXPECT_EQ(value_at(s, 9), "");
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

TEST(FileMenu, SizesShowWhatTheThirtyTwoBitFieldHolds)
{
    session s{{}, false};
    // Sparse files: no disk space is used.
    for (const auto& [name, size] : {std::pair{"HUGE.BIN", 2147483648ull}, std::pair{"VAST.BIN", 4294967296ull + 10}})
        s.sparse_file(name, size);
    s.start();
    open_menu(s);
    EXPECT_EQ(size_at(s, 3), "2147483648") << s.dump();
    EXPECT_EQ(size_at(s, 4), "4294967295") << "the size field holds 32 bits";
}

// Past the first page the sizes are looked up when the list gets there: they are the files'
// sizes all the same, and a file gone in between shows 0.
TEST(FileMenu, SizesFurtherDownAreTheFilesOwn)
{
    session s{numbered(40)};
    open_menu(s);
    fs::remove(s.path("F30.BIN"));
    s.tap(key_pgdn, true);
    EXPECT_EQ(name_at(s, 3), "F17.BIN") << s.dump();
    EXPECT_EQ(size_at(s, 3), "17");
    EXPECT_EQ(size_at(s, 19), "33");
    EXPECT_EQ(name_at(s, 16), "F30.BIN");
    EXPECT_EQ(size_at(s, 16), "0");
    s.tap(key_pgdn, true);
    EXPECT_EQ(size_at(s, 3), "34");
    EXPECT_EQ(size_at(s, 8), "39");
}

TEST(FileMenu, AnEmptyFileLoadsAsAnEmptyImage)
{
    session s{{{"EMPTY", {}}}};
    open_menu(s);
    s.tap(key_enter);
    EXPECT_EQ(value_at(s, 9), "EMPTY") << s.dump();
    EXPECT_EQ(value_at(s, 2), "");
    s.tap(key_esc).tap(key_esc);
    s.expect_exit(0);
}

}  // namespace
