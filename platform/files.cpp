// Directory search, whole-file reads and deletes on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace plat {

std::vector<dir_entry> list_dir()
{
    std::vector<dir_entry> found;
    DIR* dir = opendir(".");
    if (!dir) return found;
    const int at = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;   // hidden files, and "." and ".."
        if (e->d_type == DT_REG) {
            found.push_back({e->d_name});
            continue;
        }
        if (e->d_type == DT_DIR) {
            found.push_back({e->d_name, 0, 0, true, true});
            continue;
        }
        // Links, and entries of file systems that do not say what they are, need a look; the
        // other kinds are no ordinary files.
        if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat st;
        // Following symbolic links: a link counts when it leads to a regular file or a directory.
        if (fstatat(at, e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            found.push_back({e->d_name, 0, 0, true, true});
        } else if (S_ISREG(st.st_mode)) {
            found.push_back({e->d_name, static_cast<std::uint64_t>(st.st_size),
                             static_cast<std::int64_t>(st.st_mtime), true});
        }
    }
    closedir(dir);
    return found;
}

std::string current_dir()
{
    char* here = getcwd(nullptr, 0);
    if (!here) return {};
    std::string path = here;
    std::free(here);
    return path;
}

bool change_dir(const std::string& path, std::string& error)
{
    // A directory that may be entered but not read would list as empty: it is refused, and the
    // current directory stays.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fchdir(fd) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    return true;
}

bool measure_file(dir_entry& e)
{
    struct stat st;
    if (stat(e.name.c_str(), &st) != 0) return false;
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.mtime = static_cast<std::int64_t>(st.st_mtime);
    e.measured = true;
    return true;
}

read_result read_file(const std::string& name, const read_room& room)
{
    read_result r;
    // A FIFO put in the file's place would block an ordinary open until a writer came.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    auto fail = [&](read_status status, int err) {
        r.status = status;
        if (err != 0) r.reason = std::strerror(err);
        if (fd >= 0) close(fd);
        return r;
    };
    if (fd < 0) return fail(read_status::cannot_open, errno);
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(read_status::cannot_open, errno);
    if (!S_ISREG(st.st_mode)) {
        r.reason = "Not an ordinary file";
        return fail(read_status::cannot_open, 0);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(read_status::cannot_open, errno);
    r.size = static_cast<std::uint64_t>(st.st_size);
    // The image's length is a signed 32-bit number: 2 GiB or more cannot be held.
    if (st.st_size > INT32_MAX) return fail(read_status::too_large, 0);
    const auto size = static_cast<std::size_t>(st.st_size);
    std::uint8_t* out = nullptr;
    if (size > 0) {
        out = room(size);
        if (!out) return fail(read_status::no_memory, 0);
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(read_status::read_error, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    if (done != size) r.status = read_status::short_read;
    return r;
}

void split_path(const std::string& path, std::string& dir, std::string& base)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

bool delete_file(const std::string& name)
{
    // Removing a directory entry needs no write permission on the file itself, so a read-only
    // file goes the same way.
    return unlink(name.c_str()) == 0;
}

}  // namespace plat
