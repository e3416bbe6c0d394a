// A whole-program session on the virtual back end: the program runs from its entry point in a
// temporary directory of real files, keys go in, screen cells come out.
//
//     session s{{"game.smc", lorom_image()}};
//     s.tap(key_enter).tap(key_enter);          // FILE MENU, first file
//     EXPECT_THAT(s.text(4), HasSubstr("LoROM"));
#pragma once

#include <glob.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/virtual.h"

using bytes = std::vector<std::uint8_t>;

class session {
public:
    using file = std::pair<std::string, bytes>;

    // Creates the directory with `files` in it, makes it current and, unless `start` is
    // false, starts the program and lets it settle at the main menu.
    explicit session(const std::vector<file>& files = {}, bool start = true);
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    void start();

    // Key events at the current virtual time; `extended` sends the 0xE0 prefix first.
    session& press(std::uint8_t scan, bool extended = false);
    session& release(std::uint8_t scan, bool extended = false);
    // Press, hold for `tap_ms`, release, then let the program settle.
    session& tap(std::uint8_t scan, bool extended = false);
    // Press `modifier`, tap `key`, release `modifier`, settle.
    session& chord(std::uint8_t modifier, std::uint8_t key);
    // Press, hold for `ms`, release, settle.
    session& hold(std::uint8_t scan, std::int64_t ms, bool extended = false);
    // Characters for a typed prompt, then settle.
    session& type(const std::string& chars);
    session& wait_ms(std::int64_t ms);
    session& settle();

    // Fails the test (with a screen dump) unless the program has ended with `status`.
    void expect_exit(int status);

    // Screen access (what a user sees now).
    plat::cell at(int x, int y) const { return vb.at(x, y); }
    std::uint8_t ch(int x, int y) const { return vb.at(x, y).ch; }
    std::uint8_t attr(int x, int y) const { return vb.at(x, y).attr; }
    // Row `y` as UTF-8 text, columns from..to-1.
    std::string text(int y, int from = 0, int to = 80) const { return vb.row_text(y, from, to); }
    // Row `y` as raw code page 437 bytes, columns from..to-1.
    std::string raw(int y, int from = 0, int to = 80) const;
    std::string dump() const { return vb.dump(); }

    // Files of the session's directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool exists(const std::string& name) const;
    bytes read(const std::string& name) const;
    void write(const std::string& name, const bytes& data) const;
    // A file of `size` bytes that uses no disk space: a hole as long as that.
    void sparse_file(const std::string& name, std::uintmax_t size) const;

    static constexpr std::int64_t tap_ms = 50;
    plat::virtual_backend vb;

private:
    std::string dir_;
    std::string old_cwd_;
};

// Temporary files of a save of `name` left in /tmp, where a save that cannot write beside its
// target keeps its copy (named .NAME.kevo-XXXXXX).
inline std::size_t left_in_tmp(const std::string& name)
{
    glob_t g{};
    const int r = glob(("/tmp/." + name + ".kevo-*").c_str(), 0, nullptr, &g);
    const std::size_t n = r == 0 ? g.gl_pathc : 0;
    globfree(&g);
    return n;
}

// A text of the screen without the blanks at its end.
inline std::string trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The row of the file list (3 to 19) that the file menu's bar covers, or -1.
inline int file_bar_row(const session& s)
{
    for (int r = 3; r <= 19; ++r) {
        bool all = true;
        for (int c = 2; c < 28; ++c) all = all && s.attr(c, r) == 0x4F;
        if (all) return r;
    }
    return -1;
}
