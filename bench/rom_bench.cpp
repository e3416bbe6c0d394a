// The directory scan on a full table, and the load of a 4 MiB and a 64 MiB image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/virtual.h"
#include "core/image.h"
#include "rom/rom.h"
#include "screen/layouts.h"
#include "tools/romgen.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory that becomes the current one for the benchmark's life.
struct bench_dir {
    fs::path path, old;
    bench_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "kevo-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
        old = fs::current_path();
        fs::current_path(path);
    }
    ~bench_dir()
    {
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Pauses cost nothing on the virtual back end driven without a session.
plat::virtual_backend backend;

void BM_ReadDirFullTable(benchmark::State& state)
{
    bench_dir dir;
    for (int i = 0; i < fres_size; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "G%04d.SMC", (i * 7919) % 10000);   // unsorted order
        std::ofstream(name) << i;
    }
    plat::use(&backend);
    build_windows();
    for (auto _ : state) {
        read_dir();
        benchmark::DoNotOptimize(fres[0].ff_name[0]);
    }
    state.counters["entries"] = static_cast<double>(dir_count());
}
BENCHMARK(BM_ReadDirFullTable)->Unit(benchmark::kMillisecond);

// Loading an image of `state.range(0)` MiB: the read, the layout rule and the second opinion
// with its checksums over the whole image.
void BM_Load(benchmark::State& state)
{
    bench_dir dir;
    romgen::options o;
    o.hirom = true;
    o.copier = true;
    o.rom_bytes = static_cast<std::size_t>(state.range(0)) << 20;
    o.rom_size = 0x0D;
    const romgen::bytes image = romgen::make_image(o);
    std::ofstream("BIG.SMC", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    plat::use(&backend);
    ffblk entry{};
    std::snprintf(entry.ff_name, sizeof entry.ff_name, "BIG.SMC");
    std::string why;
    for (auto _ : state) {
        if (!load_rom(entry, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(base);
    }
    if (sendmode != 1 || headr != 512) state.SkipWithError("not classified as HiROM with copier header");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * flen);
}
BENCHMARK(BM_Load)->ArgName("MiB")->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
