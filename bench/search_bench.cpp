// Searching a 64 MiB image for a pattern that is not in it, so that the whole image is read:
// hex with a wildcard, a single byte, and text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/image.h"
#include "core/search.h"

namespace {

void image_64mib()
{
    static bool made = false;
    if (made) return;
    std::mt19937 rng(64);
    std::vector<std::uint8_t> b(64u << 20);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % 251);   // no 0xFB..0xFF anywhere
    install_image(std::move(b));
    headr = 0;
    made = true;
}

void search(benchmark::State& state, const char* text)
{
    image_64mib();
    search_pattern p;
    std::string error;
    if (!parse_pattern(text, p, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(find_pattern(p, 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fbuffer.size()));
}

void BM_search_hex_wildcard(benchmark::State& state) { search(state, "A9 ?? 8D FD 21"); }
void BM_search_one_byte(benchmark::State& state) { search(state, "FE"); }
void BM_search_text(benchmark::State& state) { search(state, "\"SUPER\xFEMARIO\""); }
BENCHMARK(BM_search_hex_wildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_one_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
