// What `cmake --install` puts under a prefix and what the Debian package holds, checked the way
// a packager would: the tree, the man page through groff and man, the package through dpkg-deb,
// and the binary run from where it landed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "shell_run.h"

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// The directory of the tested binary is taken as the top of the build tree, because cmake
// --install and cpack both run against it.
const fs::path build_dir = fs::path(KEVO_BINARY).parent_path();
const fs::path source_dir = KEVO_SOURCE_DIR;

// The files that an install puts under its prefix, relative to it; the package holds the same
// under /usr.
const std::set<std::string> installed_files = {
    "bin/kevo",
    "share/man/man1/kevo.1",
    "share/doc/kevo/README.md",
    "share/doc/kevo/docs/ROBUSTNESS.md",
    "share/doc/kevo/docs/PERFORMANCE.md",
    "share/doc/kevo/docs/screens/main-menu.png",
    "share/doc/kevo/docs/screens/file-menu.png",
    "share/doc/kevo/docs/screens/disassembly.png",
    "share/doc/kevo/docs/screens/opcode-reference.png",
};

// A scratch directory that goes away with the test.
struct scratch {
    fs::path dir;
    scratch()
    {
        // mkdtemp overwrites the six X characters in place, so the template has to sit in a
        // writable string, and t holds the real name only after the call.
        std::string t = (fs::temp_directory_path() / "kevo-install-XXXXXX").string();
        if (!mkdtemp(t.data())) ADD_FAILURE() << "cannot create a temporary directory";
        dir = t;
    }
    ~scratch()
    {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The capture path lies beside prefix, out and root, not inside them, so it cannot turn up in a
// tree that is being compared.
outcome sh(const std::string& cmd, const scratch& where) { return run_shell(cmd, where.dir / ".out"); }

// Paths come back relative to root, so prefix/bin/kevo is listed as bin/kevo. Directories are left
// out, and a root that does not exist makes the iterator throw.
std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory())
            found.insert(fs::relative(e.path(), root).string());
    return found;
}

}  // namespace

TEST(Install, PutsTheBinaryTheManPageAndTheDocumentsUnderThePrefix)
{
    scratch s;
    const fs::path prefix = s.dir / "prefix";
    const outcome inst = sh("cmake --install " + shell_quoted(build_dir) + " --prefix " + shell_quoted(prefix), s);
    ASSERT_EQ(inst.status, 0) << inst.out << inst.err;
    // Comparing whole sets catches a stray extra file as well as a missing one.
    EXPECT_EQ(files_under(prefix), installed_files);

    const outcome v = sh(shell_quoted(prefix / "bin/kevo") + " --version", s);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "kevo 1.0\n");

    const fs::path man = prefix / "share/man/man1/kevo.1";
    EXPECT_EQ(slurp(man), slurp(source_dir / "docs/kevo.1"));
    // With -z groff formats without printing the page and -ww turns on all warnings. Warnings
    // alone do not change the exit status, hence the separate check that stderr is empty.
    const outcome lint = sh("groff -man -Tutf8 -ww -z " + shell_quoted(man), s);
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.err, "") << "groff warns about the man page";
    // MANWIDTH fixes the layout that the width check below relies on, cat keeps man from waiting
    // in a pager, and -l reads this very file instead of searching the manual path.
    const outcome page = sh("MANWIDTH=80 MANPAGER=cat PAGER=cat man -l " + shell_quoted(man), s);
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.err, "");
    EXPECT_THAT(page.out, HasSubstr("kevo - full-screen disassembler and hex editor for Super Nintendo ROM"));
    std::istringstream lines(page.out);
    for (std::string line; std::getline(lines, line);) {
        // Columns, not bytes: continuation bytes of UTF-8 take none.
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        // An en dash is the bytes E2 80 93; only E2 is counted, so it takes one column.
        EXPECT_LE(columns, 80) << "wider than MANWIDTH: " << line;
    }
    // Every section that the page owes its reader.
    for (const char* heading : {"SYNOPSIS", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS"})
        EXPECT_THAT(page.out, HasSubstr(std::string("\n") + heading + "\n")) << heading;
    // Keys of every screen, those added since the first version among them.
    for (const char* key : {"F2", "Del", "Ctrl+G", "Ctrl+O", "Ctrl+E", "Alt+D", "Insert", "Ctrl+S",
                            "Ctrl+W", "Ctrl+Z, Ctrl+Y", "Ctrl+L", "F3", "F5", "Backspace",
                            "PgUp, PgDn", "Home, End", "COLORTERM", "TERM"})
        EXPECT_THAT(page.out, HasSubstr(key)) << key;
}

TEST(Package, HoldsTheInstallTreeUnderUsrAndRunsFromAScratchRoot)
{
    scratch s;
    // cpack reads its configuration from the current directory, hence the cd; -B sends the package
    // to the scratch directory.
    const outcome made = sh("cd " + shell_quoted(build_dir) + " && cpack -G DEB -B " + shell_quoted(s.dir / "out"), s);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    fs::path deb;
    // The package is found by its extension, so the test does not depend on the file name that
    // cpack chooses.
    for (const auto& e : fs::directory_iterator(s.dir / "out"))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << made.out;

    const outcome info = sh("dpkg-deb -I " + shell_quoted(deb), s);
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* field : {"Package: kevo\n", "Version: 1.0\n", "Section: devel\n", "libc6 (>= ",
                              "Maintainer: ", "Description: full-screen disassembler"})
        EXPECT_THAT(info.out, HasSubstr(field)) << field;

    const outcome list = sh("dpkg-deb -c " + shell_quoted(deb), s);
    ASSERT_EQ(list.status, 0) << list.err;
    std::set<std::string> files;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string mode, owner, size, date, time, path;
        f >> mode >> owner >> size >> date >> time >> path;
        // Checked before directories are skipped, so they must belong to root too.
        EXPECT_EQ(owner, "root/root") << line;
        if (mode[0] == 'd') continue;
        // rfind from position 0 can match only at the start. This guards the substr below, which
        // drops the six characters of "./usr/": "./usr/bin/kevo" becomes "bin/kevo".
        ASSERT_EQ(path.rfind("./usr/", 0), 0u) << line;
        files.insert(path.substr(6));
        EXPECT_EQ(mode, path == "./usr/bin/kevo" ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    }
    EXPECT_EQ(files, installed_files);

    const fs::path root = s.dir / "root";
    // Unpacking with -x only extracts the files: it needs no root rights and leaves the system's
    // package database alone.
    const outcome x = sh("dpkg -x " + shell_quoted(deb) + " " + shell_quoted(root), s);
    ASSERT_EQ(x.status, 0) << x.err;
    const outcome v = sh(shell_quoted(root / "usr/bin/kevo") + " --version", s);
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, "kevo 1.0\n");
}
