// The window store and the highlight bars on the cell screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual.h"
#include "screen/bars.h"
#include "screen/window.h"

namespace {

class WindowStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::use(&vb);
        for (int i = 0; i < plat::screen_cells; ++i) plat::screen[i] = {'.', 0x07};
        // A 4x3 test window: its cells are 'a', 'b', ... in attribute 0x1F.
        win_dow[15].xsize = 4;
        win_dow[15].ysize = 3;
        for (int i = 0; i < 12; ++i) {
            win_dow[15].cont[2 * i] = static_cast<std::uint8_t>('a' + i);
            win_dow[15].cont[2 * i + 1] = 0x1F;
        }
    }
    static plat::cell cell(int x, int y) { return plat::screen[y * 80 + x]; }
    std::string image_text(int n) const
    {
        std::string out;
        for (int i = 0; i < win_dow[n].xsize * win_dow[n].ysize; ++i) out += static_cast<char>(win_dow[n].cont[2 * i]);
        return out;
    }
    plat::virtual_backend vb;
};

TEST_F(WindowStore, WritelnIsLimitedByTheWindowWidthAndRunsOnIntoTheNextRow)
{
    w_writeln(0, 0, 0x1F, 15, "");
    EXPECT_EQ(image_text(15), "abcdefghijkl");
    w_writeln(2, 0, 0x4E, 15, "WXYZQ");   // five characters into a 4-wide window: four written
    EXPECT_EQ(image_text(15), "abWXYZghijkl");
    EXPECT_EQ(win_dow[15].cont[2 * 5 + 1], 0x4E);
    EXPECT_EQ(win_dow[15].cont[2 * 6 + 1], 0x1F);
    v_writeln(3, 0, 0x20, 15, "123");
    EXPECT_EQ(image_text(15), "abW1YZg2ijk3");
}

TEST_F(WindowStore, CreateSavesAndDestroyRestores)
{
    fast_char(11, 6, 'S', 0x42);
    create_window(10, 5, 15);
    EXPECT_EQ(cell(10, 5), (plat::cell{'a', 0x1F}));
    EXPECT_EQ(cell(13, 7), (plat::cell{'l', 0x1F}));
    EXPECT_EQ(cell(14, 7), (plat::cell{'.', 0x07}));
    fast_get(11, 6);
    EXPECT_EQ(fast::character, 'f');
    destroy_window(15);
    EXPECT_EQ(cell(11, 6), (plat::cell{'S', 0x42}));
    EXPECT_EQ(cell(10, 5), (plat::cell{'.', 0x07}));
    // Twice restores the same background again; show_window draws again without saving.
    fast_char(10, 5, 'Z', 0x01);
    destroy_window(15);
    EXPECT_EQ(cell(10, 5), (plat::cell{'.', 0x07}));
    show_window(15);
    EXPECT_EQ(cell(10, 5), (plat::cell{'a', 0x1F}));
    destroy_window(15);
    EXPECT_EQ(cell(11, 6), (plat::cell{'S', 0x42}));
}

TEST_F(WindowStore, GetWindowSavesWithoutDrawing)
{
    get_window(0, 12, 15);
    EXPECT_EQ(cell(0, 12), (plat::cell{'.', 0x07}));
    old_win[15].y1 = 36;   // rows 36 and below are off the screen
    const plat::cell before = cell(0, 24);
    show_window(15);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(cell(0, y).ch, '.');
    EXPECT_EQ(cell(0, 24), before);
}

TEST_F(WindowStore, RowSumsCountModulo256)
{
    win_dow[16].xsize = 2;
    win_dow[16].ysize = 15;
    for (int r = 0; r < 15; ++r) w_writeln(0, r, 0x30, 16, r < 10 ? "r0" : "R0");
    for (int r = 0; r < 15; ++r) win_dow[16].cont[2 * (r * 2) + 1] = static_cast<std::uint8_t>(r);
    get_window(5, 0, 16);
    old_win[16].y1 = 250;   // rows 0-5 above the screen, rows 6-14 on screen rows 0-8
    show_window(16);
    for (int y = 0; y <= 8; ++y) EXPECT_EQ(cell(5, y).attr, y + 6) << "screen row " << y;
    EXPECT_EQ(cell(5, 9), (plat::cell{'.', 0x07}));
}

TEST_F(WindowStore, PartialDestroyRestoresTheTopRowsOnly)
{
    create_window(20, 3, 15);
    old_win[15].ysize = 0;
    destroy_window(15);
    EXPECT_EQ(cell(20, 3).ch, 'a');
    old_win[15].ysize = 1;
    destroy_window(15);
    EXPECT_EQ(cell(20, 3).ch, '.');
    EXPECT_EQ(cell(23, 3).ch, '.');
    EXPECT_EQ(cell(20, 4).ch, 'e');
}

TEST_F(WindowStore, CellsOffTheScreenAreNeverWritten)
{
    const plat::cell first = plat::screen[0];
    fast_char(80, 0, 'X', 0x4F);
    fast_char(0, 25, 'X', 0x4F);
    fast_char(256, 0, 'X', 0x4F);   // cut to its low 8 bits: column 0
    EXPECT_EQ(plat::screen[0], (plat::cell{'X', 0x4F}));
    plat::screen[0] = first;
    for (int i = 1; i < plat::screen_cells; ++i) ASSERT_EQ(plat::screen[i].ch, '.');
}

class Bars : public WindowStore {};

std::uint8_t attr_at(int n, int c, int r) { return win_dow[n].cont[2 * (r * win_dow[n].xsize + c) + 1]; }

TEST_F(Bars, MovingPaintsTheOldPlaceWithTheFirstCellsColour)
{
    win_dow[15].cont[2 * 5 + 1] = 0x22;   // the second cell of row 1 differs
    create_phantom(0, 1, 0x4F, 3, 0, 15);
    EXPECT_EQ(attr_at(15, 0, 1), 0x4F);
    EXPECT_EQ(attr_at(15, 2, 1), 0x4F);
    EXPECT_EQ(attr_at(15, 3, 1), 0x1F);
    move_phantom(1, 2, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(attr_at(15, c, 1), 0x1F) << c;   // one colour for the run
    EXPECT_EQ(attr_at(15, 1, 2), 0x4F);
    EXPECT_EQ(attr_at(15, 0, 2), 0x1F);
    // Nothing reaches the screen before show_window.
    EXPECT_EQ(cell(0, 0).ch, '.');
    move_phantom(1, 2, 0);   // to where it is already
    EXPECT_EQ(attr_at(15, 1, 2), 0x4F);
    destroy_phantom(0);
    EXPECT_EQ(attr_at(15, 1, 2), 0x1F);
}

TEST_F(Bars, ABarLaidOverAnotherTakesItsColour)
{
    create_phantom(0, 0, 0x4F, 4, 1, 15);
    create_phantom(0, 0, 0x3F, 2, 2, 15);
    EXPECT_EQ(p_cursor[2].oldcol, 0x4F);
    destroy_phantom(2);
    EXPECT_EQ(attr_at(15, 0, 0), 0x4F);
    // Creating a bar number again without destroying it leaves the first run coloured.
    create_phantom(0, 2, 0x5E, 2, 1, 15);
    EXPECT_EQ(attr_at(15, 3, 0), 0x4F);
    EXPECT_EQ(attr_at(15, 0, 2), 0x5E);
}

TEST_F(Bars, CreateWindowShowsABarInTheImage)
{
    create_phantom(1, 1, 0x4F, 2, 3, 15);
    create_window(0, 0, 15);
    EXPECT_EQ(cell(1, 1), (plat::cell{'f', 0x4F}));
    EXPECT_EQ(cell(0, 1), (plat::cell{'e', 0x1F}));
}

}  // namespace
