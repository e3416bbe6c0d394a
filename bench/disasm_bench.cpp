// The engine's two hot paths: a rebuild of the instruction-size table (8192 instructions, done on
// every code-base key press) and one listing page with its flush to the screen (done on every
// key repeat while scrolling).
#include <benchmark/benchmark.h>

#include <random>

#include "core/listing.h"
#include "disasm/page.h"
#include "platform/virtual.h"
#include "core/image.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

// 256 KiB of random bytes as a LoROM image with a copier header: every opcode and every length.
void random_image()
{
    std::mt19937 rng(816);
    fbuffer.resize(0x40200);
    for (auto& b : fbuffer) b = static_cast<std::uint8_t>(rng());
    flen = static_cast<std::int32_t>(fbuffer.size());
    headr = 512;
    sendmode = 0;
}

void BM_buildtable(benchmark::State& state)
{
    random_image();
    p_m = static_cast<std::int32_t>(state.range(0) >> 1);
    p_x = static_cast<std::int32_t>(state.range(0) & 1);
    oldbase = 0x1234;
    for (auto _ : state) {
        buildtable();
        benchmark::DoNotOptimize(opsize);
        benchmark::ClobberMemory();
    }
    if (opsize_count != opsize_filled) state.SkipWithError("the table did not fill");
    state.SetItemsProcessed(state.iterations() * opsize_count);
}
BENCHMARK(BM_buildtable)->DenseRange(0, 3)->ArgName("mx");

// The same in follow mode, where every REP, SEP and SEC XCE of the random bytes changes the
// widths of what follows.
void BM_buildtable_follow(benchmark::State& state)
{
    random_image();
    p_m = p_x = 0;
    p_follow = 1;
    oldbase = 0x1234;
    for (auto _ : state) {
        buildtable();
        benchmark::DoNotOptimize(opsize);
        benchmark::DoNotOptimize(opwidth);
        benchmark::ClobberMemory();
    }
    p_follow = 0;
    if (opsize_count != opsize_filled) state.SkipWithError("the table did not fill");
    state.SetItemsProcessed(state.iterations() * opsize_count);
}
BENCHMARK(BM_buildtable_follow);

void BM_asmpage(benchmark::State& state)
{
    plat::virtual_backend vb;
    plat::use(&vb);
    random_image();
    build_windows();
    get_window(0, 0, win_listing);
    get_window(0, 12, win_hexedit);
    create_phantom(1, 2, 0x1F, 40, 2, win_listing);
    oldbase = 0x8000;
    dat_base = headr;
    buildtable();
    for (auto _ : state) {
        // A step forward or back each time, as a held scroll key does, so every flush has changes.
        if (n_dis == 0)
            asmbase += opsize[n_dis++];
        else
            asmbase -= opsize[--n_dis];
        asmpage();
        vb.pause(0);   // the flush of the changed cells
    }
    state.counters["frames"] = static_cast<double>(vb.frames());
}
BENCHMARK(BM_asmpage);

}  // namespace

BENCHMARK_MAIN();
