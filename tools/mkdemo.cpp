// Writes a demo directory of sample ROM images: kevo-mkdemo DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/romgen.h"

namespace {

bool write(const std::filesystem::path& p, const romgen::bytes& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}

romgen::options rom(bool hirom, bool copier, std::size_t bytes, const char* name,
                    std::uint8_t rom_size, std::uint8_t version) {
    romgen::options o;
    o.hirom = hirom;
    o.copier = copier;
    o.rom_bytes = bytes;
    o.name = name;
    o.rom_size = rom_size;
    o.version = version;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kevo-mkdemo DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "kevo-mkdemo: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }

    struct sample {
        const char* file;
        romgen::bytes data;
    };
    std::vector<sample> samples = {
        // The size bytes say what the files hold (2^n KiB), as the panel's details check.
        {"LOROM.SFC", romgen::make_image(rom(false, false, 0x40000, "KEVO LOROM DEMO", 0x08, 0))},
        {"LOROM.SMC", romgen::make_image(rom(false, true, 0x80000, "KEVO LOROM COPIER", 0x09, 1))},
        {"HIROM.SFC", romgen::make_image(rom(true, false, 0x100000, "KEVO HIROM DEMO", 0x0A, 2))},
        {"HIROM.SMC", romgen::make_image(rom(true, true, 0x200000, "KEVO HIROM COPIER", 0x0B, 3))},
        {"SMALL.SFC", romgen::make_image(rom(false, false, 0xC000, "KEVO SMALL", 0x08, 0))},
        {"TINY64K.SFC", romgen::make_image(rom(true, false, 0x10000, "KEVO HIROM 64K", 0x08, 12))},
        // HiROM with an odd ROM-size byte, which the loader's rule takes for LoROM: it loads as
        // HiROM, the panel names the rule's answer, and F3 switches to it.
        {"ODDSIZE.SFC", romgen::make_image(rom(true, false, 0x80000, "KEVO ODD SIZE BYTE", 0x0F, 1))},
    };
    // A DOS program, which loads like any other file and classifies as a LoROM guess.
    romgen::bytes mz(0x9000, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    samples.push_back({"PROGRAM.EXE", mz});
    const std::string note = "Sample images written by kevo-mkdemo.\r\n";
    samples.push_back({"README.TXT", romgen::bytes(note.begin(), note.end())});

    for (const auto& s : samples) {
        if (!write(dir / s.file, s.data)) {
            std::fprintf(stderr, "kevo-mkdemo: cannot write %s\n", (dir / s.file).c_str());
            return 1;
        }
    }
    return 0;
}
