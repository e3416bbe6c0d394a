// One step of the listing as the workspace takes it on Down: the step, the listing page drawn
// into windows 0 and 1, and the flush, plus the bytes that a terminal would be sent for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/listing.h"
#include "disasm/page.h"
#include "platform/term_output.h"
#include "platform/virtual.h"
#include "core/image.h"
#include "core/layout.h"
#include "rom/rom.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"
#include "workspace/workspace.h"

namespace {

// 128 KiB of LoROM code with instructions of every length, the reset vector at $8000.
void load_code_image()
{
    static const std::uint8_t code[] = {0x78, 0xA9, 0x01, 0x8D, 0x00, 0x21, 0x22, 0x56, 0x34, 0x12,
                                        0xD0, 0xFE, 0xB5, 0x10, 0x5C, 0x00, 0x80, 0x00, 0x80, 0x05};
    fbuffer.assign(0x20000, 0);
    for (std::size_t k = 0; k < fbuffer.size(); ++k) fbuffer[k] = code[k % sizeof code];
    fbuffer[115] = 1;   // no copier header
    fbuffer[0x7FFC] = 0x00;
    fbuffer[0x7FFD] = 0x80;
    flen = static_cast<std::int32_t>(fbuffer.size());
    image_loaded = true;
    detect_mapping();
}

void open_listing()
{
    build_windows();
    get_window(0, 0, win_listing);
    get_window(0, 12, win_hexedit);
    create_phantom(1, 2, 0x1F, 40, 2, win_listing);
    oldbase = headr;
    buildtable();
    asmpage();
}

void step()
{
    // The table covers 8192 instructions; start over before the listing runs out of them.
    if (n_dis >= opsize_filled - 16 || asmbase > flen - 64) buildtable();
    listing_down();
    asmpage();
}

void BM_ListingDown(benchmark::State& state)
{
    plat::virtual_backend vb;
    plat::use(&vb);
    load_code_image();
    open_listing();
    plat::poll();

    // What one step changes on the screen, measured before the timing.
    plat::cell before[plat::screen_cells];
    long changed = 0;
    constexpr int sample = 1000;
    for (int k = 0; k < sample; ++k) {
        std::memcpy(before, plat::screen, sizeof before);
        step();
        for (int i = 0; i < plat::screen_cells; ++i) changed += !(before[i] == plat::screen[i]);
    }

    plat::screen_writer writer;
    std::string out;
    writer.render(plat::screen, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        step();
        plat::poll();
        out.clear();
        writer.render(plat::screen, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells_changed"] = static_cast<double>(changed) / sample;
    state.counters["bytes_written"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ListingDown);
BENCHMARK_MAIN();
