// The operations that the program takes from the system. Everything above this folder reaches
// the terminal, the clock, the keyboard and the files only through these declarations.
//
// Two back ends implement `backend`: the terminal (terminal.cpp) and the in-memory one that the
// tests drive (virtual.h). The program installs one with `plat::use` before anything else runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_cols * screen_rows;

// One text cell: a code page 437 character and a PC attribute (low nibble foreground, high
// nibble background, bit 7 a bright background).
struct cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const cell&) const = default;
};

// The screen memory: the program writes cells here; a back end shows them at its next flush,
// which happens at every pass and pause.
extern cell screen[screen_cells];

// Receiver of set-1 scan code bytes (make, break = make + 0x80, 0xE0 prefix).
using key_handler = void (*)(std::uint8_t);

class backend {
public:
    virtual ~backend() = default;

    // Once per pass of a polling loop: flush the screen, feed due key bytes to the handler,
    // and when the pass before did nothing, wait for the next key event instead of spinning.
    virtual void poll() = 0;
    // Flush, then wait `ms` milliseconds while key bytes keep reaching the handler.
    virtual void pause(int ms) = 0;

    // Attach the key source to `handler`, which keeps the state map `map` (128 entries); the
    // map is watched to tell a pass that did something from an idle one. nullptr detaches:
    // keys then go to `read_char` instead.
    virtual void attach_keys(key_handler handler, const std::atomic<std::uint8_t>* map) = 0;
    // Blocking read of one typed character without echo, while the key source is detached.
    // A key without a character comes as 0, and its scan code on the next call.
    virtual int read_char() = 0;

    // The text cursor: shown in the normal shape at screen cell (x, y), or hidden.
    virtual void show_cursor(int x, int y) = 0;
    virtual void hide_cursor() = 0;

    // Leave the full-screen display: the terminal as it was before the program, cleared.
    virtual void end_screen() = 0;
    // After end_screen: print `text` at the cursor in attribute `attr` (no line break added).
    virtual void print(const std::string& text, std::uint8_t attr) = 0;
    // End the program with `status`. Restores the terminal first if end_screen has not run.
    [[noreturn]] virtual void exit(int status) = 0;
};

// Installs the back end that all calls below go to.
void use(backend* b);
backend& current();

inline void poll() { current().poll(); }
inline void pause(int ms) { current().pause(ms); }
inline int read_char() { return current().read_char(); }
inline void show_cursor(int x, int y) { current().show_cursor(x, y); }
inline void hide_cursor() { current().hide_cursor(); }

// Ends the program with a message: the display is restored and cleared first, then `text` is
// printed (in the terminal's normal colours) and the program ends with `status`.
[[noreturn]] void fatal(const std::string& text, int status);

// A source of non-negative integers for the backdrop; never seeded by the program.
unsigned random_next();

// ==== Files and directories (files.cpp) ====

// One entry of a directory listing.
struct dir_entry {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;   // seconds since the epoch
    bool measured = false;    // size and mtime are filled in
    bool directory = false;   // a subdirectory (or a link to one)
};

// The ordinary files and the subdirectories of the current directory, in the order the system
// delivers them: regular files, directories and symbolic links that lead to either; no other
// kinds, no names that start with a dot. All of them: the caller chooses which to keep. A look
// at each file costs a system call, so entries that the directory itself names as regular
// files come without their size and time (measured false); measure_file fills them in when
// they are wanted.
std::vector<dir_entry> list_dir();

// The current directory as an absolute path ("" when it cannot be told), and a change of it to
// a directory that can be read; false with the system's reason on failure, the current
// directory unchanged.
std::string current_dir();
bool change_dir(const std::string& path, std::string& error);
// Fills in e.size and e.mtime of the file e.name, following symbolic links; false when the
// file is no longer there.
bool measure_file(dir_entry& e);

enum class read_status { ok, cannot_open, too_large, no_memory, read_error, short_read };
struct read_result {
    read_status status = read_status::ok;
    std::uint64_t size = 0;   // the file's length, once it is known
    std::string reason;       // why it could not be opened or read, in the system's words
};
// Gives a block of `size` bytes for the file's contents, or nullptr when there is no memory.
using read_room = std::function<std::uint8_t*(std::size_t size)>;
// A room for read_file: `buffer` grown to `size` bytes, or nullptr when memory ran out.
template <typename Buffer>
std::uint8_t* room_in(Buffer& buffer, std::size_t size) noexcept
{
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    return buffer.data();
}
// Reads the whole file `name` into the block that `room` gives (asked once, and not at all for
// an empty file). Never blocks on a FIFO or a device: anything but a regular file is refused
// as `cannot_open`. Files of 2 GiB or more are `too_large`.
read_result read_file(const std::string& name, const read_room& room);
// The same into a vector: true when the whole file was read.
bool read_whole(const std::string& name, std::vector<std::uint8_t>& out);

// Deletes `name`, also when it is marked read-only. True on success.
bool delete_file(const std::string& name);

// ==== Saving (savefile.cpp) ====

// What a file was on disk: enough to tell whether it has changed since.
struct file_identity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtime_ns = 0;   // modification time, nanoseconds since the epoch
    bool operator==(const file_identity&) const = default;
};

// The file that `name` leads to (symbolic links followed) as it is now; `exists` false when
// there is none.
file_identity identify_file(const std::string& name);

// What a file of the current directory is, for a save to that name: nothing yet, a regular
// file (through a symbolic link too; `now` then says which, as identify_file does), a directory
// (or a link to one), a FIFO, socket or device, or a symbolic link that leads nowhere.
enum class target_kind { absent, regular, directory, other, broken_link };
target_kind save_target(const std::string& name, file_identity& now);

struct save_result {
    bool ok = false;
    std::string error;       // why not, on failure
    std::string kept_copy;   // after a failed overwrite in place: the file that holds the new bytes
    file_identity written;   // on success: the file as written
};

// Writes `data` as the file `name` of the current directory, never losing what was there:
// - no such file: a new one (mode 0666 less the umask), written under a temporary name, flushed
//   to disk and renamed into place;
// - a regular file, or a symbolic link to one (the link stays, its target is replaced): a
//   temporary file beside it takes the whole image, the file's mode, owner, group and extended
//   attributes, is flushed and renamed over it. Where that cannot keep what the file was (more
//   than one hard link, a directory the user may not write, an owner or attribute that the user
//   may not give), the file is overwritten in place instead, once a flushed copy of the new
//   bytes stands beside it (or in the current directory or /tmp); the copy is removed after a
//   good overwrite and kept, and named, after a failed one;
// - anything else is refused.
// The directory is flushed after a rename. Temporary files are readable by their owner only.
save_result write_file_replacing(const std::string& name, const std::uint8_t* data, std::size_t size);

// ==== companions.cpp: the files that go with an image ====
// The regular files in the directory of `image` (a path) whose name is the image's name without
// its extension followed by one of `extensions` (given without the dot, compared without
// regard to case): "game.sfc" finds "game.sym", "game.MLB". Paths, in directory order.
std::vector<std::string> companion_files(const std::string& image, const std::vector<std::string>& extensions);
// True when something of that name exists (a file, a directory, a link).
bool file_exists(const std::string& name);
// `path` as its directory ("." when it names none, "/" at the root) and the name in it.
void split_path(const std::string& path, std::string& dir, std::string& base);

}  // namespace plat
