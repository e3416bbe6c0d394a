// Loading: a file of the directory read whole into the image.
#include <string>

#include "core/image.h"
#include "platform/platform.h"
#include "rom/rom.h"

char title[25];
ffblk curf;
loaded_file curf_loaded;

namespace {

std::string why_not(const plat::read_result& r)
{
    switch (r.status) {
    case plat::read_status::ok:
        break;
    case plat::read_status::cannot_open:
        return "Can't open: " + r.reason;
    case plat::read_status::too_large:   // beyond what the signed 32-bit length can hold
        return "File too large: " + std::to_string(r.size) + " bytes";
    case plat::read_status::no_memory:
        return "Not enough memory. SIZE: " + std::to_string(r.size);
    case plat::read_status::read_error:
        return "Can't read: " + r.reason;
    case plat::read_status::short_read:   // unread bytes would pass for ROM data
        return "Can't read: file ended early";
    }
    return "";
}

}  // namespace

bool load_rom(const ffblk& entry, std::string& why)
{
    // The file as it stands just before the read: a later save asks before replacing it once
    // it has changed since.
    const plat::file_identity disk = plat::identify_file(entry.ff_name);
    // The new image is read beside the old one, which stays, edits and all, until the read
    // has succeeded.
    image_bytes bytes;
    const plat::read_result r =
        plat::read_file(entry.ff_name, [&](std::size_t size) { return plat::room_in(bytes, size); });
    why = why_not(r);
    if (!why.empty()) return false;
    f = entry;
    curf = f;
    curf_loaded = {disk, curf_loaded.serial + 1};
    image_dir = plat::current_dir();
    install_image(std::move(bytes));
    load_symbols(f.ff_name);
    return true;
}

std::string image_dir;

std::string beside_image(const std::string& name)
{
    if (image_dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return image_dir == "/" ? "/" + name : image_dir + "/" + name;
}

std::string image_stem()
{
    const std::string name = curf.ff_name;
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
