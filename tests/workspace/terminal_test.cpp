// The workspace in a real terminal: the built binary under tmux at 80x25, driven with
// send-keys and read with capture-pane, as a person at the keyboard would use it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "fixture.h"
#include "tmux_shell.h"
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

using tmux_shell::pane;

bytes read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Terminal, EditOneByteAndSaveItUnderANewName)
{
    pane t;
    const fs::path dir = t.dir();
    const romgen::options rom;   // LoROM, no copier header, the reset vector at $8000
    const bytes image = romgen::make_image(rom);
    const auto program = romgen::reset_program(rom.reset);
    t.write_file("GAME.SMC", image);
    t.start_kevo();
    ASSERT_TRUE(t.wait_text("MAIN MENU")) << t.screen().dump();

    t.key("Enter");
    ASSERT_TRUE(t.wait_text("GAME.SMC")) << t.screen().dump();
    t.key("Enter");
    ASSERT_TRUE(t.wait_text(rom.name)) << t.screen().dump();
    t.key("Escape");
    ASSERT_TRUE(t.wait_gone(rom.name)) << t.screen().dump();
    t.key("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.key("Enter");
    ASSERT_TRUE(t.wait_text("Disassembly")) << t.screen().dump();
    ASSERT_TRUE(t.wait_text("Alt_D")) << t.screen().dump();
    // The top row is the sample program's first instruction, at the reset vector's offset.
    std::string offset = std::to_string(romgen::vector_offset(rom, rom.reset));
    offset.resize(10, ' ');
    const std::string first = program[0].text;
    EXPECT_EQ(t.screen().row_text(2).rfind("│ " + offset + "00:8000   " + first.substr(0, 3), 0), 0u) << t.screen().dump();
    EXPECT_EQ(t.screen().row_text(3).substr(t.screen().row_text(3).find(':') + 8, 3), program[1].text.substr(0, 3)) << t.screen().dump();

    t.key("C-g");
    ASSERT_TRUE(t.wait_text("Enter═Position")) << t.screen().dump();
    t.key("1024 Enter");
    ASSERT_TRUE(t.wait_gone("Enter═Position")) << t.screen().dump();
    // The generator pads LoROM images with FF: SBC $FFFFFF,X.
    ASSERT_TRUE(t.wait_text("│ 1024      00:8400   SBC")) << t.screen().dump();

    t.key("C-e");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Digits at a typist's pace.
    t.key("4");
    ASSERT_TRUE(t.wait_text("│ 4F FF FF")) << t.screen().dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    t.key("c");
    ASSERT_TRUE(t.wait_text("│ 4C FF FF")) << t.screen().dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    t.key("Escape");
    ASSERT_TRUE(t.wait_text("Save═Changes?")) << t.screen().dump();
    t.key("Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.key("Enter");
    ASSERT_TRUE(t.wait_gone("Save═Changes?")) << t.screen().dump();
    ASSERT_TRUE(t.wait_text("│ 1024      00:8400   JMP")) << t.screen().dump();

    t.key("Escape");
    ASSERT_TRUE(t.wait_text("Save═File?")) << t.screen().dump();
    t.key("Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.key("Enter");
    ASSERT_TRUE(t.wait_text("Enter═Filename")) << t.screen().dump();
    for (int k = 0; k < 11; ++k) t.key("BSpace");
    t.key("NEW.SMC Enter");
    ASSERT_TRUE(t.wait_text("Saved NEW.SMC,")) << t.screen().dump();
    t.key("Space");   // the note stays until the next key
    // The wipe-out ends with the key strip's row; an Esc before that would close nothing.
    ASSERT_TRUE(t.wait_gone("Alt_D")) << t.screen().dump();
    ASSERT_TRUE(t.wait_text("MAIN MENU")) << t.screen().dump();

    const bytes written = read_bytes(dir / "NEW.SMC");
    ASSERT_EQ(written.size(), image.size());
    int differing = 0;
    for (std::size_t k = 0; k < image.size(); ++k) differing += written[k] != image[k];
    EXPECT_EQ(differing, 1);
    EXPECT_EQ(written[1024], 0x4C);
    EXPECT_EQ(read_bytes(dir / "GAME.SMC"), image);

    // Esc in the main menu ends the program.
    t.key("Escape");
    EXPECT_TRUE(t.wait_text("rc=0")) << t.screen().dump();
}

}  // namespace
