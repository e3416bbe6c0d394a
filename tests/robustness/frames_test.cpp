// No value is written over a frame. The status panel holds offsets of up to ten digits, which
// only an image of a gigabyte or more reaches: the page is drawn here for such offsets over a
// small buffer (bytes past it read as nothing), as the workspace would draw it.
#include <gtest/gtest.h>

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "platform/virtual.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

// Row `r` of window 1's image, columns from..to-1, as code page 437 bytes.
std::string panel_row(int r, int from, int to)
{
    std::string text;
    for (int c = from; c < to; ++c) text += static_cast<char>(win_dow[win_hexedit].cont[2 * (r * 80 + c)]);
    return text;
}

TEST(StatusPanel, TenDigitOffsetsStayInsideTheFrame)
{
    plat::virtual_backend vb;
    plat::use(&vb);
    build_windows();
    create_phantom(1, 2, 0x1F, 40, bar_listing, win_listing);
    get_window(0, 0, win_listing);
    get_window(0, 12, win_hexedit);
    fbuffer.assign(4096, 0xEA);
    flen = 2147483647;
    headr = base = sendmode = 0;
    oldbase = asmbase = 1999999999;
    dat_base = 2147483599;
    n_dis = 0;
    asmpage();

    for (int r = 1; r <= 10; ++r) EXPECT_EQ(panel_row(r, 79, 80), "\xb3") << "row " << r;
    EXPECT_EQ(panel_row(5, 55, 80), "CODE OFFSET : 1999999999\xb3");
    EXPECT_EQ(panel_row(7, 55, 80), "DATA OFFSET : 2147483599\xb3");
    // Shorter values keep their column.
    EXPECT_EQ(panel_row(4, 55, 80), "CODE BASE   :  773593FF \xb3");
    EXPECT_EQ(panel_row(10, 55, 80), "OPCODE      :  0        \xb3");
}

}  // namespace
