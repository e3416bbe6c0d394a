// A random-key soak: the whole program driven by long random sequences of the keys it polls
// (and random characters in the typed prompts), over random images, for a bounded stretch of
// virtual time per seed. It must never crash, spin or stop answering Esc, and the files on disk
// may change only through a confirmed delete or a confirmed save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "screen/kblib.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// The keys that the program polls, with weights: movement and digits often, Esc rarely so that
// the run goes deep.
struct weighted_key {
    std::uint8_t scan;
    int weight;
};
const weighted_key polled[] = {
    {key_up, 8},    {key_down, 10}, {key_pgup, 3}, {key_pgdn, 3},  {key_home, 2}, {key_end, 2},
    {key_left, 4},  {key_right, 4}, {key_enter, 9}, {key_esc, 3},  {key_del, 2},  {key_ins, 2},
    {key_f2, 1},    {key_f3, 2},    {key_a, 2},     {key_x, 2},    {key_n, 2},    {key_m, 2},
    {key_minus, 2}, {key_equals, 2}, {key_0, 2},    {key_1, 2},    {key_4, 2},    {key_9, 2},
    {key_b, 1},     {key_c, 1},     {key_d, 1},     {key_e, 1},    {key_f, 1},    {key_s, 1},
    {key_g, 1},     {key_o, 1},     {key_w, 1},
};

// Random images: some plausible LoROM/HiROM headers, some noise, some too small or "MZ".
bytes random_image(std::mt19937& rng)
{
    static const std::size_t sizes[] = {0, 1, 512, 32767, 32768, 32769, 65536, 65537, 131072, 131584, 262144};
    bytes img(sizes[rng() % std::size(sizes)]);
    for (auto& b : img) b = static_cast<std::uint8_t>(rng());
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 1 && img.size() >= 2) {
        img[0] = 'M';
        img[1] = 'Z';
    } else if (kind >= 2) {
        const std::size_t head = img.size() % 32768 == 512 ? 512 : 0;
        const std::size_t base = head + (kind == 3 ? 0xFFC0 : 0x7FC0);
        if (base + 64 <= img.size()) {
            for (std::size_t i = 0; i < 21; ++i) img[base + i] = static_cast<std::uint8_t>('A' + rng() % 26);
            img[base + 0x15] = kind == 3 ? 0x21 : 0x20;
            img[base + 0x17] = static_cast<std::uint8_t>(8 + rng() % 5);
            img[base + 0x3C] = static_cast<std::uint8_t>(rng());
            img[base + 0x3D] = static_cast<std::uint8_t>(0x80 | rng());
        }
        if (head) std::fill(img.begin(), img.begin() + 512, 0);
    }
    return img;
}

// What tells a changed file: a written file is a new inode (it is renamed into place), with its
// own size and time.
struct file_state {
    std::uintmax_t size;
    ino_t inode;
    std::int64_t mtime_ns;
    bool operator==(const file_state&) const = default;
};
using snapshot = std::map<std::string, file_state>;

snapshot directory(const std::string& dir)
{
    snapshot out;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st;
        if (stat(e.path().c_str(), &st) != 0) continue;
        out[e.path().filename().string()] = {static_cast<std::uintmax_t>(st.st_size), st.st_ino,
                                             st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
    }
    return out;
}

// True when the next Enter (or typed Enter) may change files: the delete dialog with YES under
// its bar, or the file-name prompt of the save dialog.
bool confirming(const session& s)
{
    const std::string top = s.text(10, 29, 51);
    if (top == "┌────Delete─File?────┐") return s.attr(31, 11) == 0x1F;
    // The questions before a save replaces a file, with YES under the bar.
    if (top == "╔════File═Exists═════╗" || top == "╔════File═Changed════╗") {
        for (int y = 11; y < 20; ++y)
            if (s.text(y, 37, 40) == "YES") return s.attr(31, y) == 0x4F;
    }
    return top == "╔═══Enter═Filename═══╗";
}

bool in_file_menu(const session& s) { return s.text(0, 0, 40).find("FILE─MENU") != std::string::npos; }

// One run of the program over `files`, until it ends or `virtual_ms` have passed; returns the
// virtual time used.
std::int64_t soak_run(std::mt19937& rng, std::uint32_t seed, const std::vector<session::file>& files,
                      std::int64_t virtual_ms)
{
    session s{files};
    const std::string dir = fs::current_path().string();
    int total_weight = 0;
    for (const auto& k : polled) total_weight += k.weight;

    snapshot before = directory(dir);
    std::map<std::string, int> screens;   // how often each screen was seen, for SOAK_TRACE
    while (!s.vb.exited() && s.vb.now() < virtual_ms) {
        if (std::getenv("SOAK_TRACE")) {
            const std::string top = s.text(0, 0, 80);
            ++screens[!s.vb.keys_attached() ? "prompt"
                      : top.find("Disassembly") != std::string::npos ? "workspace"
                      : top.find("FILE") != std::string::npos ? "file menu"
                      : top.find("HelpMenu") != std::string::npos || top.find("HELP") != std::string::npos ? "help"
                      : "main menu"];
        }
        const bool may_change = confirming(s);
        bool confirmed = false;
        if (!s.vb.keys_attached()) {
            // A typed prompt: characters, now and then Backspace, Enter or Esc.
            static const std::string alphabet = "0123456789abcdefABCDEFxX.-_:/ zZ\b\b";
            std::string typed;
            const int n = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) typed += alphabet[rng() % alphabet.size()];
            const int end = static_cast<int>(rng() % 10);
            if (end < 3) typed += '\r';
            if (end == 3) typed += '\x1b';
            confirmed = may_change && typed.find('\r') != std::string::npos;
            s.type(typed);
        } else {
            int pick = static_cast<int>(rng() % total_weight);
            std::uint8_t key = polled[0].scan;
            for (const auto& k : polled) {
                if (pick < k.weight) {
                    key = k.scan;
                    break;
                }
                pick -= k.weight;
            }
            // Esc at the bare main menu ends the run: mostly choose something there instead.
            if (key == key_esc && s.text(9, 30, 50) == " ┌───MAIN MENU────┐ " && rng() % 4 != 0)
                key = rng() % 2 ? key_enter : key_down;
            // The run stays in its own folder: the folders above it hold other tests' files, and
            // the files of the whole machine above those.
            if (key == key_enter && in_file_menu(s)) {
                const int bar = file_bar_row(s);
                if (bar >= 0 && s.text(bar, 2, 39).find("<DIR>") != std::string::npos) {
                    key = key_down;
                    ++screens["file menu, Enter on a folder turned into Down"];
                }
            }
            // Now and then a modifier, mostly with the letters it commands.
            const int mod = static_cast<int>(rng() % 8);
            const std::uint8_t modifier = mod == 0 ? key_ctrl : mod == 1 ? key_alt : 0;
            static const std::uint8_t ctrl_letters[] = {key_g, key_o, key_e, key_s};
            if (modifier == key_ctrl && rng() % 10 < 7) key = ctrl_letters[rng() % 4];
            if (modifier == key_alt && rng() % 10 < 7) key = key_d;
            const std::int64_t hold = rng() % 8 == 0 ? 300 + rng() % 1500 : 10 + rng() % 120;
            if (modifier) s.press(modifier).wait_ms(5);
            s.press(key).wait_ms(hold);
            s.release(key);
            if (modifier) s.wait_ms(5).release(modifier);
            s.wait_ms(static_cast<std::int64_t>(rng() % 150));
            confirmed = may_change && key == key_enter;
        }
        if (!s.vb.fault().empty()) {
            ADD_FAILURE() << "seed " << seed << ": " << s.vb.fault();
            return virtual_ms;
        }
        // Should a way up be taken all the same, the run is brought back before its next key,
        // so that whatever it does to files it does here.
        if (fs::current_path() != fs::path(dir)) {
            fs::current_path(dir);
            ++screens["left its folder and was brought back"];
        }
        snapshot now = directory(dir);
        if (now != before) {
            if (!confirmed) {
                std::string which;
                for (const auto& [name, st] : now)
                    if (!before.count(name) || !(before.at(name) == st)) which += " " + name;
                for (const auto& [name, st] : before)
                    if (!now.count(name)) which += " -" + name;
                ADD_FAILURE() << "seed " << seed << ": files changed without a confirmation at "
                              << s.vb.now() << " ms:" << which << "\n" << s.dump();
                return virtual_ms;
            }
            before = std::move(now);
        }
    }
    for (const auto& [name, n] : screens) std::fprintf(stderr, "  %s: %d steps\n", name.c_str(), n);
    if (s.vb.exited()) {
        // Only Esc or QUIT in the main menu (0) or a load that could not read its file (1).
        EXPECT_TRUE(s.vb.status() == 0 || s.vb.status() == 1) << "seed " << seed;
        return s.vb.now();
    }
    // Leaving must always work: Esc backs out of every screen; the YES/NO dialogs take an Enter
    // on NO, the typed prompts an Esc or an Enter.
    for (int round = 0; round < 40 && !s.vb.exited(); ++round) {
        if (!s.vb.keys_attached()) {
            s.type("\x1b");
            if (!s.vb.keys_attached()) s.type(std::string(13, '\b') + "\r");   // an empty name saves nothing
            continue;
        }
        s.tap(key_esc);
        if (s.vb.exited()) continue;
        // Edits only in memory: the main menu asks before quitting; YES.
        if (s.text(10, 29, 51) == "╔Quit═without═saving?╗") {
            s.tap(key_up).tap(key_enter);
            continue;
        }
        if (round % 2 == 0) continue;
        s.tap(key_down).tap(key_enter);
    }
    EXPECT_TRUE(s.vb.exited()) << "seed " << seed << ": the program stopped answering Esc\n" << s.dump();
    EXPECT_TRUE(s.vb.status() == 0 || s.vb.status() == 1) << "seed " << seed;
    return s.vb.now();
}

// Runs the program again and again with new files until `virtual_ms` of virtual time are used.
void soak(std::uint32_t seed, std::int64_t virtual_ms)
{
    std::mt19937 rng(seed);
    std::vector<session::file> files;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) files.push_back({"R" + std::to_string(i) + ".SMC", random_image(rng)});
    std::int64_t used = 0;
    int runs = 0;
    while (used < virtual_ms && !::testing::Test::HasFailure()) {
        // Each run in a process of its own: the program's state starts afresh, as it does when
        // a user starts it again.
        const std::uint32_t run_seed = static_cast<std::uint32_t>(rng());
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            std::mt19937 run_rng(run_seed);
            const std::int64_t spent = soak_run(run_rng, seed, files, virtual_ms - used);
            const bool failed = ::testing::Test::HasFailure();
            (void)!write(fds[1], &spent, sizeof spent);
            _exit(failed ? 1 : 0);
        }
        close(fds[1]);
        std::int64_t spent = 0;
        const bool got = read(fds[0], &spent, sizeof spent) == sizeof spent;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "seed " << seed << ", run " << runs << " failed (see above); status " << status;
        used += spent + 1;
        ++runs;
        if (std::getenv("SOAK_TRACE")) std::fprintf(stderr, "seed %u run %d: %lld ms\n", seed, runs, static_cast<long long>(spent));
    }
    ::testing::Test::RecordProperty("runs", runs);
}

class Soak : public ::testing::TestWithParam<std::uint32_t> {};

// Twenty virtual minutes per seed; SOAK_MS sets another budget for a longer run by hand.
TEST_P(Soak, RandomKeysNeverBreakTheProgram)
{
    const char* budget = std::getenv("SOAK_MS");
    soak(GetParam(), budget ? std::atoll(budget) : 20 * 60 * 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1u, 7u, 42u, 1234u, 31337u, 65816u, 2026u, 90210u),
                         case_names::described{});

}  // namespace
