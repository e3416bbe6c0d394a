// Loading: a file of the directory read whole into the image.
#include <string>

#include "core/image.h"
#include "platform/platform.h"
#include "rom/rom.h"

char title[25];
ffblk curf;
loaded_file curf_loaded;

namespace {

[[noreturn]] void cannot_open(const char* name)
{
    plat::fatal(std::string("Couldn't open file ") + name, 1);
}

[[noreturn]] void no_memory(std::uint32_t size)
{
    plat::fatal("Error! \n Not enough memory to hold file. SIZE: " + std::to_string(size), 1);
}

}  // namespace

void load_rom(const ffblk& entry)
{
    // The old image is gone from here on, whatever happens next.
    fbuffer.clear();
    fbuffer.shrink_to_fit();
    flen = 0;
    f = entry;
    curf = f;
    curf_loaded = {plat::identify_file(f.ff_name), curf_loaded.serial + 1};

    std::vector<std::uint8_t> bytes;
    switch (plat::read_file(f.ff_name, bytes)) {
    case plat::read_status::ok:
        break;
    case plat::read_status::cannot_open:
    case plat::read_status::short_read:   // unread bytes would pass for ROM data
        cannot_open(f.ff_name);
    case plat::read_status::too_large:    // beyond what the signed 32-bit length can hold
    case plat::read_status::no_memory:
        no_memory(f.ff_fsize);
    }
    install_image(std::move(bytes));
    load_symbols(f.ff_name);
}

std::string image_stem()
{
    const std::string name = curf.ff_name;
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
