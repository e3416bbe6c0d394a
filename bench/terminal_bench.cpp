// What a flush to the terminal costs: a whole frame (start, resize, resume) and the common
// case of one changed row, in both colour modes. Bytes per flush are reported as a counter;
// the bytes go to /dev/null so that the time includes the write.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/term_output.h"

namespace {

// The backdrop-like worst case: a different character and attribute in every cell.
void fill_busy_frame()
{
    for (int i = 0; i < plat::screen_cells; ++i) {
        plat::screen[i].ch = static_cast<std::uint8_t>(0xB0 + (i * 7) % 0x30);
        plat::screen[i].attr = static_cast<std::uint8_t>((i * 13 + i / 80) & 0xFF);
    }
}

void flush_to_null(benchmark::State& state, bool whole)
{
    const int null_fd = ::open("/dev/null", O_WRONLY);
    plat::screen_writer w;
    w.set_truecolor(state.range(0) != 0);
    fill_busy_frame();
    std::string out;
    w.render(plat::screen, out);
    std::size_t bytes = 0;
    long flushes = 0;
    int flip = 0;
    for (auto _ : state) {
        if (whole) {
            w.invalidate();
        } else {
            // One row of the listing changes: 80 cells of new text in one attribute.
            flip ^= 1;
            for (int x = 0; x < plat::screen_cols; ++x)
                plat::screen[10 * plat::screen_cols + x] = {static_cast<std::uint8_t>('A' + (x + flip) % 26), 0x1F};
        }
        out.clear();
        w.render(plat::screen, out);
        benchmark::DoNotOptimize(::write(null_fd, out.data(), out.size()));
        bytes += out.size();
        ++flushes;
    }
    state.counters["bytes_per_flush"] = static_cast<double>(bytes) / static_cast<double>(flushes);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    ::close(null_fd);
}

void BM_FullScreenFlush(benchmark::State& state) { flush_to_null(state, true); }
void BM_OneRowChangeFlush(benchmark::State& state) { flush_to_null(state, false); }

BENCHMARK(BM_FullScreenFlush)->ArgName("truecolor")->Arg(0)->Arg(1);
BENCHMARK(BM_OneRowChangeFlush)->ArgName("truecolor")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
