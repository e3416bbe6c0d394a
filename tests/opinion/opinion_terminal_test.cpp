// The layout in a real terminal: an image whose bytes mislead the loader's rule loads with the
// layout it was made with, F3 in the file menu switches to the rule's answer, and the listing
// starts at the reset vector of the right layout.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tmux_shell.h"
#include "tools/romgen.h"

namespace {

using tmux_shell::pane;

TEST(OpinionTerminal, TheFirstLayoutIsTheBestAndF3SwitchesToTheRulesAnswer)
{
    romgen::options o;
    o.hirom = true;
    o.rom_size = 0x0F;   // above 0x0E: the loader's rule takes it for LoROM
    pane p;
    p.write_file("MISLED.SFC", romgen::make_image(o));
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    p.key("Enter");
    ASSERT_TRUE(p.wait_row(3, "MISLED.SFC")) << p.screen().dump();
    p.key("Enter");
    ASSERT_TRUE(p.wait_row(11, "HEADER RULE : LoROM, no header")) << p.screen().dump();
    EXPECT_NE(p.screen().row_text(4).find("SENDMODE   : HiROM"), std::string::npos);
    p.key("F3");
    ASSERT_TRUE(p.wait_row(4, "SENDMODE   : LoROM")) << p.screen().dump();
    EXPECT_NE(p.screen().row_text(11).find("LOOKS LIKE : HiROM, no header"), std::string::npos);
    // Loading the file again reads it with the best layout once more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p.key("Enter");
    ASSERT_TRUE(p.wait_row(4, "SENDMODE   : HiROM")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_gone("FILE─MENU")) << p.screen().dump();
    p.key("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // past the menu's repeat pause
    p.key("Enter");
    ASSERT_TRUE(p.wait_row(2, "00:8000")) << p.screen().dump();
    const vt t = p.screen();
    const std::string offset = std::to_string(romgen::vector_offset(o, o.reset));
    EXPECT_EQ(t.row_text(2, 2, 2 + static_cast<int>(offset.size()) + 1), offset + " ") << t.dump();
    EXPECT_EQ(t.row_text(2, 22, 25), romgen::reset_program(o.reset)[0].text.substr(0, 3)) << t.dump();
    p.key("Escape");
    // The key strip on the bottom row goes last; a key sent while windows wipe away is lost.
    ASSERT_TRUE(p.wait_gone("Alt_D")) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}

}  // namespace
