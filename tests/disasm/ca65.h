// ca65 and ld65 (cc65) as an assembler that owes nothing to our tables: a test writes 65C816
// source and a linker configuration, and reads back the files the linker wrote.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ca65 {

inline bool available()
{
    return std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") == 0;
}

struct result {
    bool ok = false;
    std::string log;   // what ca65 and ld65 said
    std::map<std::string, std::vector<std::uint8_t>> files;
};

// Assembles `source` as one file and links it with `config` in a fresh directory, which is
// removed again; `outputs` are the names of the files that the configuration writes.
inline result assemble(const std::string& source, const std::string& config,
                       const std::vector<std::string>& outputs)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kevo-ca65-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "src.s") << source;
    std::ofstream(dir / "link.cfg") << config;
    const std::string d = dir.string();
    const std::string cmd = "cd '" + d + "' && ca65 -o src.o src.s > log.txt 2>&1 && ld65 -C link.cfg -o out.bin src.o >> log.txt 2>&1";
    result r;
    r.ok = std::system(cmd.c_str()) == 0;
    {
        std::ifstream logf(dir / "log.txt");
        r.log.assign(std::istreambuf_iterator<char>(logf), {});
        for (const std::string& name : outputs) {
            std::ifstream in(dir / name, std::ios::binary);
            r.files[name].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

}  // namespace ca65
