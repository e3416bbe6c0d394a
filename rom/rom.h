// ROM files: the directory table, loading a file into the image, the header panel and the file
// menu. The image itself and its layout belong to core/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The attribute bytes of the entries, as DOS has them.
constexpr std::uint8_t attrib_file = 0x20;        // an ordinary file (archive)
constexpr std::uint8_t attrib_directory = 0x10;   // a folder

// A directory entry as the file list keeps it.
struct ffblk {
    char ff_name[260];        // file name, zero-terminated
    std::uint32_t ff_fsize;   // size in bytes
    std::uint8_t ff_attrib;   // attribute byte: attrib_file or attrib_directory
    std::uint16_t ff_ftime;   // modification time, packed: hours, minutes, seconds / 2
    std::uint16_t ff_fdate;   // modification date, packed: years since 1980, month, day
};

// ==== dirlist.cpp: the directory table ====
constexpr int fres_size = 1500;
extern ffblk fres[fres_size];   // the sorted directory table
extern std::int32_t endnr;      // index of the last filled entry (count - 1); 0 at start
extern std::int32_t teller;     // index of the entry in the file list's first row
extern ffblk f;                 // working record of the scan; a load copies its entry here

extern char p_bar[18][19];      // the progress bar's 18 levels: k + 1 blocks, then spaces

// The table keeps the 1500 entries that come first: "..", except at the root, then the folders
// and then the files, each in byte order of their names; the rest are left out and counted. Entries past those of the last scan are emptied by it, so rows past the last
// entry show nothing. A directory without files leaves an empty table.
void read_dir();
// Names that do not fit are shortened in the middle; sizes stand right-aligned at the list's
// right edge. The panel shows the whole name of the entry under the bar (show_whole_name).
void display_files(int tellerx, int phx, int phy);
// An entry's name as the list shows it: a folder's with a "/" after it.
std::string listed_name(const ffblk& e);
// The path of the directory that the last scan read, for the file menu to show.
const std::string& dir_path();
// Number of entries that the last scan filled (0 before the first scan or for an empty
// directory); rows from this index on are blank.
std::int32_t dir_count();
// Number of ordinary files that the last scan found beyond the table's 1500.
std::int64_t dir_left_out();
// The scan names the files; their sizes and times it measures for the first page only (a
// system call each). This fills them in for entries first .. first + count - 1 that lack them,
// before they are shown.
void measure_entries(std::int32_t first, int count);
// The entry of the file `name` in the current directory, as a scan would have made it.
ffblk file_entry(const std::string& name);

// Writes `p` into window `win_nr` from (co_x, co_y), at most `cells` characters, never past
// the end of that row: names are cut where their field ends instead of running on into the
// next row as w_writeln would.
void write_cut(int co_x, int co_y, int col, int win_nr, const char* p, int cells);

// ==== image.cpp: loading ====
extern char title[25];                      // cartridge name from the internal header
extern ffblk curf;                          // the loaded file's entry
// The loaded file as it stood on disk just before it was read, and the number of loads so far:
// a save asks before it replaces a file that has changed since, and edits belong to one load.
struct loaded_file {
    plat::file_identity disk;
    std::uint32_t serial = 0;
};
extern loaded_file curf_loaded;

// Reads the file whole and makes it the image (core/image.h), and its entry f and curf. When
// it cannot be opened or read whole, is 2 GiB or more or finds no memory, the image in memory
// and the entries stay as they were, and `why` says what went wrong in one line for the file
// menu ("Can't open: No such file or directory").
bool load_rom(const ffblk& entry, std::string& why);
// The loaded file's name without its extension: the name that the files made for it share
// (labels, patches, source).
std::string image_stem();
// The directory the loaded file was read from, whichever directory the file menu shows now, and
// the path of a file of that name beside it (an absolute name stays as it is): saves, labels,
// patches and source go there.
extern std::string image_dir;
std::string beside_image(const std::string& name);

// ==== symbols.cpp: the labels that come with an image ====
// Reads every .sym, .mlb and .dbg file with the image's name (the extension's case does not
// matter) beside `image` into the labels (core/labels.h), in place of the old ones.
void load_symbols(const std::string& image);

// ==== rominfo.cpp: the information panel ====
void show_rom_info();
// Row 9, in `attr`: the loaded file's name, shortened in the middle to fit; rows 20 to 22 are
// emptied until the file list names the entry under its bar there. Window 3 is not drawn.
void show_file_names(int attr);
// Rows 20 to 22: the whole name of directory entry `e`, wrapped (a name too long even for
// three rows is shortened in the middle), or nothing for a row without a file; then shows
// window 3.
void show_whole_name(long e);

// ==== filemenu.cpp ====
// With `preload` (a file named on the command line) that file is loaded on opening, with the
// bar on its entry when the table lists it.
void file_menu(const ffblk* preload = nullptr);
