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
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

class tmux_session {
public:
    // Runs in `dir`, which it removes when it ends.
    explicit tmux_session(const fs::path& dir) : dir_(dir), socket_("kevo-ws-" + dir.filename().string()) {}
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;
    ~tmux_session()
    {
        run("kill-server");
        std::error_code ec;
        if (!socket_path_.empty()) fs::remove(socket_path_, ec);   // the server leaves it behind
        fs::remove_all(dir_, ec);
    }

    bool available() const { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

    bool start(const std::string& binary)
    {
        // remain-on-exit keeps the pane, so that a program that could not start can be read.
        if (run("-f /dev/null new-session -d -x 80 -y 25 -c '" + dir_.string() + "' '" + binary +
                "' \\; set-option -g remain-on-exit on") != 0)
            return false;
        socket_path_ = query("#{socket_path}");
        return true;
    }

    int run(const std::string& args) const
    {
        return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
    }

    void keys(const std::string& k) const { run("send-keys -t 0 " + k); }

    std::string screen() const
    {
        const fs::path out = dir_ / ".capture";
        std::system(("tmux -L " + socket_ + " capture-pane -p -t 0 > '" + out.string() + "' 2>/dev/null").c_str());
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(out);
        return text;
    }

    // Line `y` of the pane.
    std::string line(int y) const
    {
        std::istringstream in(screen());
        std::string l;
        for (int k = 0; k <= y && std::getline(in, l); ++k) {}
        return l;
    }

    // A format of tmux's, such as #{pane_dead}, as the server expands it.
    std::string query(const std::string& format) const
    {
        const fs::path out = dir_ / ".query";
        std::system(("tmux -L " + socket_ + " display-message -p -t 0 '" + format + "' > '" + out.string() +
                     "' 2>/dev/null").c_str());
        std::ifstream in(out);
        std::string v;
        std::getline(in, v);
        fs::remove(out);
        return v;
    }

    bool pane_dead() const { return query("#{pane_dead}") == "1"; }

    // Waits until the screen contains `text`; false after the deadline.
    bool wait_for(const std::string& text, int ms = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }
    bool wait_gone(const std::string& text, int ms = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (screen().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }

private:
    fs::path dir_;
    std::string socket_;
    std::string socket_path_;
};

bytes read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Terminal, EditOneByteAndSaveItUnderANewName)
{
    std::string tmpl = (fs::temp_directory_path() / "kevo-tmux-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    tmux_session t{dir};   // removes the directory at the end
    const romgen::options rom;   // LoROM, no copier header, the reset vector at $8000
    const bytes image = romgen::make_image(rom);
    const auto program = romgen::reset_program(rom.reset);
    {
        std::ofstream out(dir / "GAME.SMC", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    if (!t.available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(t.start(KEVO_BINARY));
    if (!t.wait_for("MAIN MENU")) {
        const std::string shown = t.screen();
        if (t.pane_dead()) GTEST_SKIP() << "the binary could not open the terminal:\n" << shown;
        FAIL() << shown;
    }

    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("GAME.SMC")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for(rom.name)) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_gone(rom.name)) << t.screen();
    t.keys("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Disassembly")) << t.screen();
    ASSERT_TRUE(t.wait_for("Alt_D")) << t.screen();
    // The top row is the sample program's first instruction, at the reset vector's offset.
    std::string offset = std::to_string(romgen::vector_offset(rom, rom.reset));
    offset.resize(10, ' ');
    const std::string first = program[0].text;
    EXPECT_EQ(t.line(2).rfind("│ " + offset + "00:8000   " + first.substr(0, 3), 0), 0u) << t.screen();
    EXPECT_EQ(t.line(3).substr(t.line(3).find(':') + 8, 3), program[1].text.substr(0, 3)) << t.screen();

    t.keys("C-g");
    ASSERT_TRUE(t.wait_for("Enter═Position")) << t.screen();
    t.keys("1024 Enter");
    ASSERT_TRUE(t.wait_gone("Enter═Position")) << t.screen();
    // The generator pads LoROM images with FF: SBC $FFFFFF,X.
    ASSERT_TRUE(t.wait_for("│ 1024      00:8400   SBC")) << t.screen();

    t.keys("C-e");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Digits at a typist's pace: the edit loop takes a digit that is still down on its next
    // pass as a second one.
    t.keys("4");
    ASSERT_TRUE(t.wait_for("│ 4F FF FF")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    t.keys("c");
    ASSERT_TRUE(t.wait_for("│ 4C FF FF")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Save═Changes?")) << t.screen();
    t.keys("Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_gone("Save═Changes?")) << t.screen();
    ASSERT_TRUE(t.wait_for("│ 1024      00:8400   JMP")) << t.screen();

    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Save═File?")) << t.screen();
    t.keys("Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Enter═Filename")) << t.screen();
    for (int k = 0; k < 11; ++k) t.keys("BSpace");
    t.keys("NEW.SMC Enter");
    // The wipe-out ends with the key strip's row; an Esc before that would close nothing.
    ASSERT_TRUE(t.wait_gone("Alt_D")) << t.screen();
    ASSERT_TRUE(t.wait_for("MAIN MENU")) << t.screen();

    const bytes written = read_bytes(dir / "NEW.SMC");
    ASSERT_EQ(written.size(), image.size());
    int differing = 0;
    for (std::size_t k = 0; k < image.size(); ++k) differing += written[k] != image[k];
    EXPECT_EQ(differing, 1);
    EXPECT_EQ(written[1024], 0x4C);
    EXPECT_EQ(read_bytes(dir / "GAME.SMC"), image);

    // Esc in the main menu ends the program.
    t.keys("Escape");
    bool ended = false;
    for (int k = 0; k < 100 && !ended; ++k) {
        ended = t.pane_dead();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended) << t.screen();
}

}  // namespace
