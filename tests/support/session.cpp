/*
 * Runs the program under test inside a temporary directory, with `vb` standing in for the
 * keyboard, screen and clock. The constructor prepares the directory and installs `vb` before the
 * program may start; the destructor reports a recorded fault, then puts the old current directory
 * back and deletes the tree. Key methods hand events to `vb`, move its time on where a key is
 * held, and return the session so that calls chain. The current directory belongs to the whole
 * process, so sessions with interleaved lifetimes would disturb each other.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/kevo.h"

namespace fs = std::filesystem;

session::session(const std::vector<file>& files, bool start_now)
{
    std::string tmpl = (fs::temp_directory_path() / "kevo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot create a temporary directory";
    dir_ = tmpl;
    // Read before the change below, or the destructor could not go back.
    old_cwd_ = fs::current_path().string();
    for (const auto& [name, data] : files) write(name, data);
    fs::current_path(dir_);
    plat::use(&vb);
    if (start_now) start();
}

session::~session()
{
    if (!vb.fault().empty()) ADD_FAILURE() << vb.fault() << "\n" << vb.dump();
    std::error_code ec;
    // Leave the directory before deleting it. The error_code overloads matter here, as an
    // exception out of a destructor would end the test process.
    fs::current_path(old_cwd_, ec);
    // Restore write permission where a test took it away, so that the directory can go.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

void session::start()
{
    vb.start(kevo_main);
    vb.settle();
}

session& session::press(std::uint8_t scan, bool extended)
{
    vb.press(scan, extended);
    return *this;
}

session& session::release(std::uint8_t scan, bool extended)
{
    vb.release(scan, extended);
    return *this;
}

session& session::tap(std::uint8_t scan, bool extended) { return hold(scan, tap_ms, extended); }

session& session::chord(std::uint8_t modifier, std::uint8_t key)
{
    // The key goes down and up inside the modifier's hold: 10 + 50 + 10 = 70 ms in all.
    vb.press(modifier);
    vb.run_for(10);
    vb.press(key);
    vb.run_for(tap_ms);
    vb.release(key);
    vb.run_for(10);
    vb.release(modifier);
    return settle();
}

session& session::hold(std::uint8_t scan, std::int64_t ms, bool extended)
{
    vb.press(scan, extended);
    vb.run_for(ms);
    vb.release(scan, extended);
    return settle();
}

session& session::type(const std::string& chars)
{
    vb.type(chars);
    return settle();
}

session& session::wait_ms(std::int64_t ms)
{
    vb.run_for(ms);
    return *this;
}

session& session::settle()
{
    vb.settle();
    return *this;
}

void session::expect_exit(int status)
{
    if (!vb.exited()) vb.settle();
    if (!vb.exited()) {
        ADD_FAILURE() << "the script has ended but the program still waits for keys\n" << vb.dump();
        // A program that still runs has no exit status to compare.
        return;
    }
    EXPECT_EQ(vb.status(), status) << vb.dump();
}

std::string session::raw(int y, int from, int to) const
{
    std::string out;
    for (int x = from; x < to; ++x) out += static_cast<char>(vb.at(x, y).ch);
    return out;
}

bool session::exists(const std::string& name) const { return fs::exists(path(name)); }

bytes session::read(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    // A missing file reads as empty too; exists() tells the two apart.
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void session::write(const std::string& name, const bytes& data) const
{
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void session::sparse_file(const std::string& name, std::uintmax_t size) const
{
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(path(name)).close();
    fs::resize_file(path(name), size);
}
