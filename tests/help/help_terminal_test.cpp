// The help in a real terminal: the built program runs in tmux at 80x25, keys go in through
// send-keys and the screen comes back through capture-pane, as a person would see it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tmux_shell.h"

namespace {

using tmux_shell::pane;

bool has(const vt& t, const std::string& text) { return t.dump().find(text) != std::string::npos; }

// The menus repeat a held arrow every 200 ms; keys sent further apart than that count once each.
void pace() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

TEST(HelpInTerminal, OpcodeReferenceScrollsAndEscLeavesStepByStep)
{
    pane p;
    p.start_kevo();
    ASSERT_TRUE(p.wait_text("MAIN MENU")) << p.screen().dump();

    p.key("Down");
    pace();
    p.key("Down");
    pace();
    const std::string main_menu = p.screen().dump();
    p.key("Enter");
    ASSERT_TRUE(p.wait_text("HelpMenu")) << p.screen().dump();
    ASSERT_TRUE(p.wait_text("<Opcode reference>")) << p.screen().dump();

    for (int k = 0; k < 4; ++k) {
        pace();
        p.key("Down");
    }
    pace();
    p.key("Enter");
    ASSERT_TRUE(p.wait_text("Adressing mode")) << p.screen().dump();
    EXPECT_EQ(p.screen().row_text(3, 0, 33), "│ 0  BRK       #        Immediate") << p.screen().dump();

    // One line per key: tmux sends no releases, so a key counts once at the pace of the page.
    for (int k = 0; k < 3; ++k) {
        p.key("Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(p.wait_for([](const vt& t) { return t.row_text(3, 0, 8) == "│ 3  ORA"; })) << p.screen().dump();
    EXPECT_EQ(p.screen().row_text(23, 2, 52), "17 ORA       [d],y    Direct indirect indexed long") << p.screen().dump();
    EXPECT_FALSE(has(p.screen(), "BRK"));

    p.key("Escape");
    ASSERT_TRUE(p.wait_for([](const vt& t) { return has(t, "HelpMenu") && !has(t, "Adressing mode"); }))
        << p.screen().dump();
    EXPECT_NE(p.screen().row_text(8).find("<Opcode reference>"), std::string::npos) << p.screen().dump();

    pace();
    p.key("Escape");
    ASSERT_TRUE(p.wait_for([&](const vt& t) { return t.dump() == main_menu; }))
        << "the main menu and the backdrop are not back as they were:\n"
        << p.screen().dump() << "\nexpected:\n"
        << main_menu;

    pace();
    p.key("Down");
    pace();
    p.key("Enter");   // QUIT
    ASSERT_TRUE(p.wait_text("rc=0")) << p.screen().dump();
    EXPECT_TRUE(has(p.screen(), "Thank you for using KEVO"));
}
