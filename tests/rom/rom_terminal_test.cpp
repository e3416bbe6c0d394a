// The file menu in a real terminal: the built program in tmux at 80x25 over a directory with a
// generated HiROM image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tmux_shell.h"
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

using tmux_shell::pane;

TEST(RomTerminal, LoadsAHiRomImageAndShowsItsHeader)
{
    romgen::options o;
    o.hirom = true;
    o.name = "TERMINAL HIROM";
    pane p;
    p.write_file("HI.SFC", romgen::make_image(o));
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();
    p.key("Enter");
    ASSERT_TRUE(p.wait_text("FILE─MENU")) << p.screen().dump();
    ASSERT_TRUE(p.wait_row(3, "HI.SFC")) << p.screen().dump();
    EXPECT_NE(p.screen().row_text(3).find("131072"), std::string::npos) << p.screen().dump();

    p.key("Enter");
    ASSERT_TRUE(p.wait_text("TERMINAL HIROM")) << p.screen().dump();
    const vt t = p.screen();
    EXPECT_NE(t.row_text(2).find("ROM NAME   : TERMINAL HIROM"), std::string::npos) << t.dump();
    EXPECT_NE(t.row_text(4).find("SENDMODE   : HiROM"), std::string::npos) << t.dump();
    EXPECT_NE(t.row_text(9).find("FILE       : HI.SFC"), std::string::npos) << t.dump();

    p.key("Escape");
    // Both windows wiped away, row by row, and the main menu under them again; the panel's
    // bottom row goes last.
    ASSERT_TRUE(p.wait_for([](const vt& s) {
        return s.dump().find("──────────────────────────────────────┘") == std::string::npos &&
               s.row_text(11).find("FILE MENU") != std::string::npos;
    })) << p.screen().dump();
    p.key("Escape");
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
}
}  // namespace
