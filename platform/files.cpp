// Directory search, whole-file reads and deletes on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace plat {

std::vector<dir_entry> list_dir(std::size_t limit)
{
    std::vector<dir_entry> found;
    DIR* dir = opendir(".");
    if (!dir) return found;
    while (found.size() < limit) {
        const dirent* e = readdir(dir);
        if (!e) break;
        if (e->d_name[0] == '.') continue;   // hidden files, and "." and ".."
        struct stat st;
        // stat follows symbolic links: a link counts when it leads to a regular file.
        if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({e->d_name, static_cast<std::uint64_t>(st.st_size),
                         static_cast<std::int64_t>(st.st_mtime)});
    }
    closedir(dir);
    return found;
}

read_status read_file(const std::string& name, std::vector<std::uint8_t>& out)
{
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return read_status::cannot_open;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return read_status::cannot_open;
    }
    // The image's length is a signed 32-bit number: 2 GiB or more cannot be held.
    if (st.st_size > INT32_MAX) {
        close(fd);
        return read_status::too_large;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    out.clear();
    out.shrink_to_fit();
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        close(fd);
        return read_status::no_memory;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, out.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == size ? read_status::ok : read_status::short_read;
}

bool delete_file(const std::string& name)
{
    // Removing a directory entry needs no write permission on the file itself, so a read-only
    // file goes the same way.
    return unlink(name.c_str()) == 0;
}

}  // namespace plat
