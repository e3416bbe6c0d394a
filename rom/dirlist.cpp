// The directory table: the scan with its progress window, the sort and the page of the file
// list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/fit.h"
#include "screen/layouts.h"
#include "screen/window.h"

ffblk fres[fres_size];
std::int32_t endnr = 0;
std::int32_t teller = 0;
ffblk f;
char p_bar[18][19];

namespace {

// Entries filled by the last scan; rows from here on show nothing.
std::int32_t filled = 0;
// Ordinary files of the last scan that did not fit in the table.
std::int64_t left_out = 0;
// Whether an entry's size and time are filled in: the scan leaves them to measure_entries for
// all but the first page, since each costs a system call.
bool measured[fres_size];

constexpr int list_rows = 17;       // rows 3 to 19 of window 4
// A name has columns 3 to 26, inside bar 1 (columns 2 to 27); the size stands right-aligned
// before the frame, so that ten digits fit from column 28 on and never cover the name.
constexpr int name_x = 3, name_cells = 24;
constexpr int size_last_x = 37;
constexpr std::uint8_t block = 0xDB;

bool p_bar_built = false;

void build_p_bar()
{
    for (int k = 0; k < 18; ++k) {
        for (int c = 0; c < 18; ++c) p_bar[k][c] = static_cast<char>(c <= k ? block : ' ');
        p_bar[k][18] = '\0';
    }
    p_bar_built = true;
}

// The packed DOS forms: hours << 11 | minutes << 5 | seconds / 2, and
// (year - 1980) << 9 | month << 5 | day. DOS dates run from 1980 to 2107.
void pack_time(std::int64_t mtime, std::uint16_t& ftime, std::uint16_t& fdate)
{
    // localtime would look at the zone file again for every entry; the zone is read once.
    static const bool zone_read = (tzset(), true);
    (void)zone_read;
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm parts;
    const std::tm* tm = localtime_r(&t, &parts);
    if (!tm || tm->tm_year < 80) {
        ftime = 0;
        fdate = (1 << 5) | 1;
        return;
    }
    if (tm->tm_year > 207) {
        ftime = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        fdate = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    ftime = static_cast<std::uint16_t>((tm->tm_hour << 11) | (tm->tm_min << 5) | (tm->tm_sec / 2));
    fdate = static_cast<std::uint16_t>(((tm->tm_year - 80) << 9) | ((tm->tm_mon + 1) << 5) |
                                       tm->tm_mday);
}

void fill_details(ffblk& e, const plat::dir_entry& d)
{
    // The size field is 32 bits wide: larger files show the largest size it holds.
    e.ff_fsize = static_cast<std::uint32_t>(std::min<std::uint64_t>(d.size, UINT32_MAX));
    pack_time(d.mtime, e.ff_ftime, e.ff_fdate);
}

void set_name(ffblk& e, const std::string& name)
{
    const std::size_t n = std::min(name.size(), sizeof e.ff_name - 1);
    std::memcpy(e.ff_name, name.data(), n);
    e.ff_name[n] = '\0';
}

void fill_entry(std::int32_t i, const plat::dir_entry& d)
{
    // Field by field: the bytes of the name field past its end are never read, and a table of
    // records zeroed whole would cost its 400 KB once more.
    ffblk& e = fres[i];
    set_name(e, d.name);
    e.ff_attrib = d.directory ? attrib_directory : attrib_file;
    e.ff_fsize = 0;
    e.ff_ftime = e.ff_fdate = 0;
    if (d.measured && !d.directory) fill_details(e, d);
    measured[i] = d.measured;
}

// Row 1 of the file list: the directory it lists, with the home directory as "~" and a path
// too long for the 36 cells shortened at its left with "...".
void show_path()
{
    constexpr int cells = 36;
    std::string path = dir_path();
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    if (!h.empty() && h != "/" && path.compare(0, h.size(), h) == 0 && (path.size() == h.size() || path[h.size()] == '/'))
        path = "~" + path.substr(h.size());
    if (static_cast<int>(path.size()) > cells) path = "..." + path.substr(path.size() - (cells - 3));
    write_cut(2, 1, 0x17, win_filemenu, path.c_str(), cells);
}

}  // namespace

// The directory of the last scan.
std::string scanned_dir;

std::int32_t dir_count() { return filled; }

ffblk file_entry(const std::string& name)
{
    ffblk e{};
    set_name(e, name);
    e.ff_attrib = attrib_file;
    plat::dir_entry d{name};
    if (plat::measure_file(d)) fill_details(e, d);
    return e;
}

std::string listed_name(const ffblk& e)
{
    std::string name = e.ff_name;
    if (e.ff_attrib == attrib_directory && !name.empty()) name += '/';
    return name;
}
const std::string& dir_path() { return scanned_dir; }
std::int64_t dir_left_out() { return left_out; }

void measure_entries(std::int32_t first, int count)
{
    const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(first) + count, filled));
    for (std::int32_t i = std::max(first, 0); i < end; ++i) {
        if (measured[i] || fres[i].ff_name[0] == '\0' || fres[i].ff_attrib == attrib_directory) continue;
        plat::dir_entry d{fres[i].ff_name};
        // A file gone since the scan keeps the size 0; loading it will say what became of it.
        if (plat::measure_file(d)) fill_details(fres[i], d);
        measured[i] = true;
    }
}

void write_cut(int co_x, int co_y, int col, int win_nr, const char* p, int cells)
{
    const int room = std::min(cells, static_cast<int>(win_dow[win_nr].xsize) - co_x);
    for (int k = 0; k < room && p[k] != '\0'; ++k)
        w_putcell(co_x + k, co_y, static_cast<std::uint8_t>(p[k]), col, win_nr);
}

void read_dir()
{
    if (!p_bar_built) build_p_bar();
    create_window(dialog_x, dialog_y, win_readdir);

    std::vector<plat::dir_entry> found = plat::list_dir();
    scanned_dir = plat::current_dir();
    // The way up comes first, except at the root, where there is none.
    if (scanned_dir != "/") found.push_back({"..", 0, 0, true, true});
    // The table keeps the names that come first, folders before files: ".." first, then the
    // folders and then the files, each in byte order. Only small keys are sorted, and each kept
    // entry is copied once, into its place. A key holds the entry's group, a name's first 7
    // bytes, read big-endian so that comparing keys compares those bytes, and the entry's index;
    // only names that share all 7 are compared further.
    struct sort_key {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<sort_key> order(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string& n = found[i].name;
        const std::uint64_t group = n == ".." ? 0 : found[i].directory ? 1 : 2;
        std::uint64_t head = group;
        for (std::size_t k = 0; k < 7; ++k)
            head = head << 8 | (k < n.size() ? static_cast<std::uint8_t>(n[k]) : 0u);
        order[i] = {head, static_cast<std::uint32_t>(i)};
    }
    const std::size_t kept = std::min<std::size_t>(found.size(), fres_size);
    const auto by_name = [&](const sort_key& a, const sort_key& b) {
        if (a.head != b.head) return a.head < b.head;
        // std::string compares byte by byte as unsigned values, a prefix before the longer
        // name: upper-case letters sort before lower-case ones.
        return found[a.index].name < found[b.index].name;
    };
    const auto cut = order.begin() + static_cast<std::ptrdiff_t>(kept);
    if (cut != order.end()) std::nth_element(order.begin(), cut, order.end(), by_name);
    std::sort(order.begin(), cut, by_name);
    const auto count = static_cast<std::int32_t>(kept);
    left_out = static_cast<std::int64_t>(found.size() - kept);

    // Leftovers of an earlier, larger scan would list files that are no longer there.
    for (std::int32_t i = count; i < filled; ++i) fres[i] = ffblk{}, measured[i] = false;
    filled = count;
    endnr = count > 0 ? count - 1 : 0;

    // The progress bar: level i / (last / 18) after entry i, shown only when it grows, and only
    // when the directory gave at least 19 entries. ".." is the scan's own and counts for neither.
    const std::int32_t up = count > 0 && std::strcmp(found[order[0].index].name.c_str(), "..") == 0 ? 1 : 0;
    if (up) fill_entry(0, found[order[0].index]);
    const std::int32_t read = count - up, last = read - 1;
    int shown = -1;
    for (std::int32_t i = 0; i <= read; ++i) {
        if (i < read) fill_entry(up + i, found[order[static_cast<std::size_t>(up + i)].index]);
        if (last > 17) {
            const int p = std::min(i / (last / 18), 17);
            if (p > shown) {
                shown = p;
                w_writeln(3, 2, 0x04, win_readdir, p_bar[p]);
                show_window(win_readdir);
                // The screen reaches the terminal only at a pause or a pass.
                plat::pause(0);
            }
        }
    }

    // The first page, which the file menu opens on.
    measure_entries(0, list_rows);

    w_writeln(3, 2, 0x04, win_readdir, p_bar[0]);
    destroy_window(win_readdir);
    teller = 0;
}

void display_files(int tellerx, int phx, int phy)
{
    static const char blank[] = "                                      ";   // 38 spaces
    for (int r = 1; r <= 20; ++r) w_writeln(1, r, 0x1F, win_filemenu, blank);
    for (int k = 0; k < list_rows; ++k) {
        const long e = static_cast<long>(tellerx) + k;
        if (e < 0 || e >= filled) continue;   // past the last entry or the table's end
        const ffblk& entry = fres[e];
        const bool folder = entry.ff_attrib == attrib_directory && entry.ff_name[0] != '\0';
        write_cut(name_x, 3 + k, 0x1F, win_filemenu, shorten_middle(listed_name(entry), name_cells).c_str(), name_cells);
        const std::string size = folder ? std::string("<DIR>") : std::to_string(entry.ff_fsize);
        w_writeln(size_last_x + 1 - static_cast<int>(size.size()), 3 + k, 0x1F, win_filemenu, size.c_str());
    }
    show_path();
    move_phantom(phx, phy, bar_filelist);
    show_window(win_filemenu);
    show_whole_name(static_cast<long>(tellerx) + phy - 3);
}
