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
    // With the debug information (out.dbg) that ld65 writes for debuggers and emulators.
    const std::string cmd = "cd '" + d + "' && ca65 -g -o src.o src.s > log.txt 2>&1 && "
                            "ld65 -C link.cfg --dbgfile out.dbg -o out.bin src.o >> log.txt 2>&1";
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

// The labels of a debug file that ld65 wrote: `sym` records of type `lab`, name to value.
inline std::map<std::string, long> labels(const std::vector<std::uint8_t>& dbg)
{
    std::map<std::string, long> out;
    const std::string text(dbg.begin(), dbg.end());
    std::size_t at = 0;
    while ((at = text.find("\nsym\t", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 5, end - at - 5);
        at = end;
        auto field = [&](const std::string& key) -> std::string {
            const std::size_t k = line.find(key + "=");
            if (k == std::string::npos) return {};
            const std::size_t from = k + key.size() + 1;
            return line.substr(from, line.find(',', from) - from);
        };
        if (field("type") != "lab") continue;
        std::string name = field("name");
        if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
        out[name] = std::stol(field("val"), nullptr, 0);
    }
    return out;
}

}  // namespace ca65
