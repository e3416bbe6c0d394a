// The command line, read and checked before the terminal is touched.
#include "shell/cmdline.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char* const version_line = "kevo " KEVO_VERSION;

const char* const usage_text =
    "Usage: kevo [--] [DIR | FILE]\n"
    "       kevo --help | --version\n"
    "\n"
    "A full-screen disassembler and hex editor for Super Nintendo ROM images, in a\n"
    "terminal of at least 80x25.\n"
    "\n"
    "  kevo           start in the current directory, at the main menu\n"
    "  kevo DIR       start in DIR\n"
    "  kevo FILE      start in FILE's directory with FILE loaded: the file menu is\n"
    "                 open, the bar on FILE, its header panel shown\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "  --             end of options: a name after it may start with '-'\n"
    "\n"
    "Keys (the help menu and kevo(1) list them all):\n"
    "  everywhere     arrows, PgUp/PgDn, Home/End move; Enter selects; Esc goes back\n"
    "  main menu      F2 re-reads the directory; QUIT or Esc quits\n"
    "  file menu      Enter loads, Del deletes, F3 next likely layout\n"
    "  disassembly    Ctrl+G file offset, Ctrl+O console address, N NMI vector,\n"
    "                 Home reset vector, A/X register widths, W widths follow the\n"
    "                 code, +/- code base, Insert data pane at the top row, M other\n"
    "                 key strip, Ctrl+E/Alt+D edit code/data (Ctrl+S commits data\n"
    "                 edits), Enter/Backspace follow a jump/go back, Ctrl+S search,\n"
    "                 F3 search again, Ctrl+W write the image, Ctrl+Z/Ctrl+Y undo/\n"
    "                 redo, C fix the checksum, P write IPS and BPS patches, L label\n"
    "                 list, Ctrl+L name the top row, F5 export as ca65 source\n"
    "  help pages     Up/Down a line, PgUp/PgDn a page, Home/End to the ends\n"
    "\n"
    "Exit status: 0 after QUIT, --help or --version; 1 when a chosen file cannot be\n"
    "loaded or there is no terminal; 2 for a bad command line or path.\n";

namespace {

// A name as it goes into a one-line message: control bytes would break the line or reach the
// terminal as commands, so they show as \xNN.
std::string shown_name(const std::string& name)
{
    std::string out = "'";
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

start_request failure(std::string message)
{
    start_request r;
    r.what = start_request::fail;
    r.message = std::move(message);
    return r;
}

// The image's length is a signed 32-bit number: a file of 2 GiB or more cannot be held.
constexpr std::uintmax_t largest_image = INT32_MAX;

start_request check_path(const std::string& path)
{
    if (path.empty()) return failure("an empty name is no path");
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);   // follows symbolic links
    if (ec || !fs::exists(st)) {
        const std::string why = ec ? ec.message() : std::strerror(ENOENT);
        return failure("cannot open " + shown_name(path) + ": " + why);
    }
    start_request r;
    if (fs::is_directory(st)) {
        r.dir = path;
        return r;
    }
    if (!fs::is_regular_file(st))
        return failure(shown_name(path) + " is neither a directory nor an ordinary file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return failure("cannot open " + shown_name(path) + ": " + ec.message());
    if (size > largest_image) return failure(shown_name(path) + " is too large to load (2 GiB or more)");
    const fs::path p(path);
    r.dir = p.parent_path().string();
    r.file = p.filename().string();
    return r;
}

}  // namespace

start_request read_command_line(const std::vector<std::string>& args)
{
    std::vector<std::string> paths;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            start_request r;
            r.what = start_request::help;
            return r;
        } else if (options && (a == "-V" || a == "--version")) {
            start_request r;
            r.what = start_request::version;
            return r;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // "-" alone is a name, as for most tools; it is no stand-in for standard input here.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(a, ec)))
                return failure("unknown option " + shown_name(a) + " (for the file of that name, put -- before it)");
            return failure("unknown option " + shown_name(a) + " (kevo --help lists them)");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return start_request{};
    if (paths.size() > 1)
        return failure("one DIR or FILE at most, not also " + shown_name(paths[1]));
    return check_path(paths[0]);
}

bool enter_start_directory(const start_request& request, std::string& error)
{
    std::error_code ec;
    if (!request.dir.empty()) {
        fs::current_path(request.dir, ec);
        if (ec) {
            error = "cannot enter " + shown_name(request.dir) + ": " + ec.message();
            return false;
        }
    }
    // The directory scan shows an empty list for a directory that cannot be read; for a DIR
    // named on the command line the reason is said here instead of lost. A FILE is loaded even
    // from a directory that cannot be listed.
    if (!request.dir.empty() && request.file.empty()) {
        fs::directory_iterator probe(".", ec);
        if (ec) {
            error = "cannot list " + shown_name(request.dir) + ": " + ec.message();
            return false;
        }
    }
    if (!request.file.empty()) {
        std::FILE* in = std::fopen(request.file.c_str(), "rb");
        if (!in) {
            const std::string path = (fs::path(request.dir) / request.file).string();
            error = "cannot read " + shown_name(path) + ": " + std::strerror(errno);
            return false;
        }
        std::fclose(in);
    }
    return true;
}
