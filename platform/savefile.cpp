// Saving on a POSIX system: a file replaced without ever being lost, and left what it was (its
// mode, owner, group, extended attributes, hard links and symbolic links).
//
// The model is vim's backupcopy=auto: rename a complete new file over the old one where that
// keeps everything the old one was, and otherwise overwrite the old file in place, but only
// after a complete copy of the new bytes is safe on disk.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace plat {

namespace {

file_identity identity_of(const struct stat& st)
{
    file_identity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

save_result failure(const std::string& why)
{
    save_result r;
    r.error = why;
    return r;
}

save_result failure(int err) { return failure(std::strerror(err)); }

bool write_all(int fd, const std::uint8_t* data, std::size_t size, int& err)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The directory and the last part of a path.
bool may_write_dir(const std::string& dir) { return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// A temporary file (mode 0600) in `dir` named after `base`, holding the whole of `data` but not
// yet flushed; -1 with `err` set, and nothing left behind, when it cannot be made.
int write_temp(const std::string& dir, const std::string& base, const std::uint8_t* data, std::size_t size,
               std::string& path, int& err)
{
    // A name of 255 bytes leaves no room for the marks around it.
    std::string tmpl = dir + "/." + base.substr(0, 200) + ".kevo-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    path = buf.data();
    if (!write_all(fd, data, size, err)) {
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool sync_dir(const std::string& dir, int& err)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const int r = fsync(fd);
    err = errno;
    close(fd);
    // Some file systems cannot flush a directory and say so; there is nothing more to do there.
    return r == 0 || err == EINVAL;
}

// Gives the open file `fd` the extended attributes of the file at `from`. False when one of
// them cannot be read or set, which the caller takes as "the copy cannot be what the file was".
bool copy_xattrs(const std::string& from, int fd)
{
    ssize_t n = listxattr(from.c_str(), nullptr, 0);
    if (n < 0) return errno == ENOTSUP;   // a file system without them: nothing to keep
    if (n == 0) return true;
    std::vector<char> names(static_cast<std::size_t>(n));
    n = listxattr(from.c_str(), names.data(), names.size());
    if (n < 0) return false;
    for (ssize_t k = 0; k < n; k += static_cast<ssize_t>(std::strlen(names.data() + k)) + 1) {
        const char* attr = names.data() + k;
        ssize_t v = getxattr(from.c_str(), attr, nullptr, 0);
        if (v < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(v));
        v = getxattr(from.c_str(), attr, value.data(), value.size());
        if (v < 0 || fsetxattr(fd, attr, value.data(), static_cast<std::size_t>(v), 0) != 0) return false;
    }
    return true;
}

// Makes the temporary file `fd` what `st` (at `path`) is: owner and group first, since a change
// of owner clears the set-id bits, then the extended attributes, then the mode. False as soon as
// one of them cannot be given; the mode is then still 0600.
bool take_over(int fd, const std::string& path, const struct stat& st)
{
    struct stat mine;
    if (fstat(fd, &mine) != 0) return false;
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && fchown(fd, st.st_uid, st.st_gid) != 0) return false;
    if (!copy_xattrs(path, fd)) return false;
    return fchmod(fd, st.st_mode & 07777) == 0;
}

// The file at `path` (a regular file, `st`) overwritten with `data`, after a flushed copy of it
// was made in the first of `dir`, the current directory and /tmp that may be written. `copy`
// may name such a copy, already written, with `copy_fd` open on it.
save_result overwrite_in_place(const std::string& path, const struct stat& st, const std::string& dir,
                               const std::string& base, const std::uint8_t* data, std::size_t size,
                               std::string copy, int copy_fd)
{
    int err = 0;
    if (copy_fd < 0) {
        const char* places[] = {dir.c_str(), ".", P_tmpdir};
        for (const char* place : places) {
            if (!may_write_dir(place)) continue;
            copy_fd = write_temp(place, base, data, size, copy, err);
            if (copy_fd >= 0) break;
        }
        if (copy_fd < 0) return failure(err != 0 ? err : EACCES);
    }
    if (fsync(copy_fd) != 0) {
        err = errno;
        close(copy_fd);
        unlink(copy.c_str());
        return failure(err);
    }
    close(copy_fd);

    auto drop_copy = [&](const std::string& why) {
        unlink(copy.c_str());
        return failure(why);
    };
    // No O_TRUNC: until the first byte is written the file is as it was. O_NONBLOCK, so that a
    // FIFO swapped in since the check does not hang the program; O_NOFOLLOW, so that a link
    // swapped in is not followed elsewhere.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return drop_copy(std::strerror(errno));
    struct stat now;
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
        close(fd);
        return drop_copy("Replaced while saving");
    }
    // Room for the new bytes is taken before any old byte is overwritten, where the file system
    // can do that, so that a full disk leaves the old file whole.
    const off_t want = static_cast<off_t>(size);
    if (want > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, want) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        err = errno;
        close(fd);
        return drop_copy(std::strerror(err));
    }

    // From the first byte written on, the copy is what holds the new image whole.
    save_result r;
    struct stat after;
    bool good = write_all(fd, data, size, err);
    if (good && ftruncate(fd, want) != 0) good = false, err = errno;
    if (good && fsync(fd) != 0) good = false, err = errno;
    if (good && fstat(fd, &after) != 0) good = false, err = errno;
    if (close(fd) != 0 && good) good = false, err = errno;
    if (!good) {
        r.error = std::strerror(err);
        r.kept_copy = copy;
        return r;
    }
    unlink(copy.c_str());
    r.ok = true;
    r.written = identity_of(after);
    return r;
}

// The temporary file `tmp`, open as `fd` and fully written, flushed and renamed to `target` in
// `dir`, and the directory flushed after it; whatever fails, the temporary file goes.
// `no_replace`: a file of that name that appeared since the checks is not replaced unasked.
save_result commit_temp(int fd, const std::string& tmp, const std::string& target, const std::string& dir,
                        bool no_replace)
{
    int err = 0;
    struct stat st;
    bool good = fsync(fd) == 0 && fstat(fd, &st) == 0;
    if (!good) err = errno;
    if (close(fd) != 0 && good) good = false, err = errno;
    if (good) {
        int moved = no_replace ? renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
                               : rename(tmp.c_str(), target.c_str());
        if (moved != 0 && no_replace && (errno == EINVAL || errno == ENOSYS)) moved = rename(tmp.c_str(), target.c_str());
        if (moved != 0) good = false, err = errno;
    }
    if (!good) {
        unlink(tmp.c_str());
        return failure(err);
    }
    if (!sync_dir(dir, err)) return failure(err);
    save_result r;
    r.ok = true;
    r.written = identity_of(st);
    return r;
}

save_result write_new(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    int err = 0;
    std::string tmp, dir, base;
    split_path(name, dir, base);
    const int fd = write_temp(dir, base, data, size, tmp, err);
    if (fd < 0) return failure(err);
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        err = errno;
        close(fd);
        unlink(tmp.c_str());
        return failure(err);
    }
    return commit_temp(fd, tmp, name, dir, true);
}

}  // namespace

file_identity identify_file(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return {};
    return identity_of(st);
}

target_kind save_target(const std::string& name, file_identity& now)
{
    now = {};
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return target_kind::absent;
    if (S_ISLNK(st.st_mode) && stat(name.c_str(), &st) != 0) return target_kind::broken_link;
    if (S_ISDIR(st.st_mode)) return target_kind::directory;
    if (!S_ISREG(st.st_mode)) return target_kind::other;
    now = identity_of(st);
    return target_kind::regular;
}

save_result write_file_replacing(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    // Past a file size limit the system would end the program with SIGXFSZ in the middle of the
    // write; ignored, the write fails with EFBIG and is reported like any other failure.
    signal(SIGXFSZ, SIG_IGN);

    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) return failure(errno);
        return write_new(name, data, size);
    }
    std::string path = name;
    if (S_ISLNK(st.st_mode)) {
        // The link stays a link: its target is what gets replaced.
        char* real = realpath(name.c_str(), nullptr);
        if (!real) return errno == ENOENT ? failure("Broken symbolic link") : failure(errno);
        path = real;
        std::free(real);
        if (stat(path.c_str(), &st) != 0) return failure(errno);
    }
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return failure("Not a regular file");

    std::string dir, base;
    split_path(path, dir, base);
    // A rename would cut the other hard links off, and needs a directory that may be written.
    if (st.st_nlink != 1 || !may_write_dir(dir)) return overwrite_in_place(path, st, dir, base, data, size, {}, -1);

    int err = 0;
    std::string tmp;
    const int fd = write_temp(dir, base, data, size, tmp, err);
    if (fd < 0) return failure(err);
    // An owner, group or attribute that this user may not give: the copy, still 0600, becomes
    // the safe copy for an overwrite in place.
    if (!take_over(fd, path, st)) return overwrite_in_place(path, st, dir, base, data, size, tmp, fd);
    return commit_temp(fd, tmp, path, dir, false);
}

}  // namespace plat
