// Long names and large sizes in the file menu: names shortened in the middle so that they stay
// apart, sizes of ten digits at the list's right edge, the panel's FILE row, and the whole name
// of the entry under the bar in the panel. Nothing is written over another value or a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/kblib.h"
#include "session.h"
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

constexpr int panel_x = 40;

// A list row as it shows: the name's 24 cells (columns 3 to 26), the blank between, the size's
// ten cells (28 to 37), the margin and the frame.
struct list_row {
    std::string name, gap, size, edge;
};

list_row row_at(const session& s, int y) { return {s.raw(y, 3, 27), s.text(y, 27, 28), s.text(y, 28, 38), s.text(y, 38, 40)}; }

std::string padded(const std::string& name) { return name + std::string(24 - name.size(), ' '); }
std::string right(const std::string& size) { return std::string(10 - size.size(), ' ') + size; }

// The whole-name rows of the panel: screen rows 20 to 22, columns 42 to 77.
std::string whole_name(const session& s)
{
    std::string name;
    for (int y = 20; y <= 22; ++y) name += s.raw(y, panel_x + 2, panel_x + 38);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

const std::string usa = "super_mario_world_usa.sfc", jpn = "super_mario_world_jpn.sfc",
                  usa_smc = "super_mario_world_usa.smc", absindx = "absindx_SA1RamP32768tionTest.sfc",
                  gilyon = "gilyon_cputest-basic.sfc", longer = "t" + std::string(95, 'n') + ".sfc",
                  longest = "z" + std::string(250, 'e') + ".sfc";

session::file cart(const std::string& name)
{
    romgen::options o;
    o.name = "LONG NAMES";
    return {name, romgen::make_image(o)};
}

std::vector<session::file> long_named_carts()
{
    std::vector<session::file> files;
    for (const auto& n : {usa, jpn, usa_smc, absindx, gilyon, longer, longest}) files.push_back(cart(n));
    return files;
}

// Made before the program starts: a sparse file of more than 4 GiB, whose size shows as the
// ten digits of the 32-bit size field.
void add_vast_file(session& s)
{
    s.sparse_file("VAST.BIN", 4294967296ull + 10);
    s.start();
}

TEST(LongNames, AreShortenedInTheMiddleAndStayApartFromTheirSizes)
{
    session s{long_named_carts(), false};
    add_vast_file(s);
    s.tap(key_enter);
    const std::string image_size = std::to_string(cart(usa).second.size());
    const std::vector<list_row> expected = {
        {padded("VAST.BIN"), " ", right("4294967295"), " │"},
        {padded("absindx_SA1Ra~onTest.sfc"), " ", right(image_size), " │"},
        {padded(gilyon), " ", right(image_size), " │"},   // 24 characters: fits whole
        {padded("super_mario_w~ld_jpn.sfc"), " ", right(image_size), " │"},
        {padded("super_mario_w~ld_usa.sfc"), " ", right(image_size), " │"},
        {padded("super_mario_w~ld_usa.smc"), " ", right(image_size), " │"},
        {padded("tnnnnnnnnnnnn~nnnnnn.sfc"), " ", right(image_size), " │"},
        {padded("zeeeeeeeeeeee~eeeeee.sfc"), " ", right(image_size), " │"},
    };
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const list_row r = row_at(s, 3 + static_cast<int>(k));
        EXPECT_EQ(r.name, expected[k].name) << "row " << 3 + k << "\n" << s.dump();
        EXPECT_EQ(r.gap, expected[k].gap) << "row " << 3 + k;
        EXPECT_EQ(r.size, expected[k].size) << "row " << 3 + k;
        EXPECT_EQ(r.edge, expected[k].edge) << "row " << 3 + k;
    }
}

// The panel's FILE row shortens the same way inside its 21 cells, and its frame stays.
TEST(LongNames, ThePanelsFileRowIsShortenedInsideTheFrame)
{
    session s{long_named_carts(), false};
    add_vast_file(s);
    s.tap(key_enter);
    for (int k = 0; k < 4; ++k) s.tap(key_down, true);   // super_mario_world_usa.sfc
    s.tap(key_enter);
    EXPECT_EQ(s.raw(9, panel_x + 17, panel_x + 40), "super_mario~d_usa.sfc \xb3") << s.dump();
    s.tap(key_esc).tap(key_enter);   // the menu again: the name in yellow, just as short
    EXPECT_EQ(s.raw(9, panel_x + 17, panel_x + 40), "super_mario~d_usa.sfc \xb3") << s.dump();
    EXPECT_EQ(s.attr(panel_x + 17, 9), 0x4E);
}

// The whole name of the entry under the bar, wrapped over the panel's rows 20 to 22; a name
// too long even for them is shortened in the middle. A row without a file shows none.
TEST(LongNames, TheWholeNameUnderTheBarShowsInThePanel)
{
    session s{long_named_carts(), false};
    add_vast_file(s);
    s.tap(key_enter);
    EXPECT_EQ(whole_name(s), "VAST.BIN") << s.dump();
    s.tap(key_down, true);
    EXPECT_EQ(whole_name(s), absindx) << s.dump();
    EXPECT_EQ(s.attr(panel_x + 2, 20), 0x4F);
    for (int k = 0; k < 5; ++k) s.tap(key_down, true);
    EXPECT_EQ(s.raw(20, panel_x + 2, panel_x + 38), longer.substr(0, 36)) << s.dump();
    EXPECT_EQ(s.raw(21, panel_x + 2, panel_x + 38), longer.substr(36, 36));
    EXPECT_EQ(whole_name(s), longer);
    s.tap(key_down, true);
    EXPECT_EQ(whole_name(s).size(), 108u) << s.dump();
    EXPECT_EQ(whole_name(s).substr(0, 10), longest.substr(0, 10));
    EXPECT_EQ(whole_name(s).substr(100), "eeee.sfc");
    EXPECT_NE(whole_name(s).find('~'), std::string::npos);
    // The panel's frame under the rows stays whole.
    EXPECT_EQ(s.text(23, panel_x, panel_x + 40), "└" + [] {
        std::string line;
        for (int k = 0; k < 38; ++k) line += "─";
        return line;
    }() + "┘");
    s.tap(key_down, true);   // past the last entry
    EXPECT_EQ(whole_name(s), "") << s.dump();

    // Opening the menu again starts on the first entry.
    s.tap(key_esc).tap(key_enter);
    EXPECT_EQ(whole_name(s), "VAST.BIN") << s.dump();
}

}  // namespace
