// The layout switch in a real terminal: an image whose bytes mislead the loader, F3 in the
// file menu, and the listing at the reset vector of the layout the image was made with.
#include <gtest/gtest.h>

#include "tmux_pane.h"
#include "tools/romgen.h"

namespace {

TEST(OpinionTerminal, F3ThenDisassembleListsFromTheRightResetVector)
{
    if (!term::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    term::temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    romgen::options o;
    o.hirom = true;
    o.rom_size = 0x0F;   // above 0x0E: the loader takes it for LoROM
    o.reset = 0x8000;
    dir.write("MISLED.SFC", romgen::make_image(o));

    term::tmux_pane p(dir.path, "opinion");
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen();
    p.keys("Enter");
    ASSERT_TRUE(p.wait_row(3, "MISLED.SFC")) << p.screen();
    p.keys("Enter");
    ASSERT_TRUE(p.wait_row(11, "LOOKS LIKE : HiROM, no header")) << p.screen();
    EXPECT_NE(p.row(4).find("SENDMODE   : LoROM"), std::string::npos) << p.screen();
    p.keys("F3");
    ASSERT_TRUE(p.wait_row(4, "SENDMODE   : HiROM")) << p.screen();
    EXPECT_EQ(p.row(11).find("LOOKS LIKE"), std::string::npos) << p.screen();
    p.keys("Escape");
    ASSERT_TRUE(p.wait_for([&] { return p.row(11).find("FILE MENU") != std::string::npos; })) << p.screen();
    p.keys("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // past the menu's repeat pause
    p.keys("Enter");
    const std::string target = std::to_string(romgen::vector_offset(o, o.reset));
    ASSERT_TRUE(p.wait_row(2, "00:8000")) << p.screen();
    const std::string row = p.row(2);
    EXPECT_EQ(row.substr(row.find(target), target.size()), target) << p.screen();
    EXPECT_NE(row.find(romgen::reset_program(o.reset)[0].text.substr(0, 3)), std::string::npos) << p.screen();
    p.keys("Escape");
    // The key strip on the bottom row goes last; a key sent while windows wipe away is lost.
    ASSERT_TRUE(p.wait_for([&] { return p.screen().find("Alt_D") == std::string::npos; })) << p.screen();
    p.keys("Escape");
    ASSERT_TRUE(p.wait_text("[kevo ended with status 0]")) << p.screen();
}

}  // namespace
