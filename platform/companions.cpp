// The files beside an image that carry its labels.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/platform.h"

namespace plat {

namespace {

// Ignores case, so "MLB" matches "mlb". Equal sizes are checked first because the loop indexes
// both strings by the length of `a`. The casts matter: tolower is undefined for negative char
// values.
bool same_letters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

std::vector<std::string> companion_files(const std::string& image, const std::vector<std::string>& extensions)
{
    std::vector<std::string> found;
    std::string dir, name;
    split_path(image, dir, name);
    // Results keep the form of the image's path: "game.smc" gives no prefix, "/game.smc" gives
    // "/", and "roms/game.smc" gives "roms/".
    const std::string prefix = image.find('/') == std::string::npos ? "" : dir == "/" ? "/" : dir + "/";
    const std::size_t dot = name.rfind('.');
    // "game.smc" has the stem "game"; a name whose only dot comes first is its own stem.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);

    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (const dirent* e = readdir(d)) {
        const std::string candidate = e->d_name;
        // The length test guarantees a dot and at least one character after the stem. The stem
        // itself must match in case.
        if (candidate.size() <= stem.size() + 1 || candidate.compare(0, stem.size(), stem) != 0 ||
            candidate[stem.size()] != '.')
            continue;
        const std::string ext = candidate.substr(stem.size() + 1);
        bool wanted = false;
        for (const std::string& x : extensions) wanted = wanted || same_letters(ext, x);
        if (!wanted) continue;
        struct stat st;
        // A FIFO or a directory of that name is no label file; stat follows symbolic links.
        if (stat((prefix + candidate).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(prefix + candidate);
    }
    closedir(d);
    return found;
}

bool read_whole(const std::string& name, std::vector<std::uint8_t>& out)
{
    const read_result r = read_file(name, [&](std::size_t size) { return room_in(out, size); });
    return r.status == read_status::ok;
}

bool file_exists(const std::string& name)
{
    struct stat st;
    // lstat doesn't follow links, so a dangling symbolic link counts as existing.
    return lstat(name.c_str(), &st) == 0;
}

}  // namespace plat
