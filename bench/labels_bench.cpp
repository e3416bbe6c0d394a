// Symbol files at the sizes that big projects give: 100,000 labels, and a 50 MB file (a million
// labels with long names), parsed and indexed; and the look-ups that every listing row makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/image.h"
#include "core/labels.h"

namespace {

std::string wla_file(int count)
{
    std::string text = "[labels]\n";
    char line[64];
    for (int k = 0; k < count; ++k) {
        std::snprintf(line, sizeof line, "%02X:%04X label_%d\n", (k >> 15) & 0x3F, 0x8000 | (k & 0x7FFF), k);
        text += line;
    }
    return text;
}

// About 50 bytes a line: a million lines make 50 MB.
std::string big_mlb_file()
{
    std::string text;
    text.reserve(52'000'000);
    char line[96];
    for (int k = 0; text.size() < 50'000'000; ++k) {
        std::snprintf(line, sizeof line, "SnesPrgRom:%06X:a_rather_long_label_name_number_%08d\n", k & 0x3FFFFF, k);
        text += line;
    }
    return text;
}

void image()
{
    install_image(std::vector<std::uint8_t>(0x400000, 0xEA));
    headr = 0;
    sendmode = 0;
}

void BM_load_100k_labels(benchmark::State& state)
{
    image();
    const std::string text = wla_file(100'000);
    for (auto _ : state) {
        clear_labels();
        parse_labels(text, symbol_format::wla, 0, labels);
        benchmark::DoNotOptimize(label_at(0x008000));   // the index is built at the first look-up
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_load_100k_labels)->Unit(benchmark::kMillisecond);

void BM_load_50mb_file(benchmark::State& state)
{
    image();
    const std::string text = big_mlb_file();
    for (auto _ : state) {
        clear_labels();
        parse_labels(text, symbol_format::mlb, 0, labels);
        benchmark::DoNotOptimize(label_at(0x008000));
    }
    state.counters["labels"] = static_cast<double>(labels.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_load_50mb_file)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_label_lookup(benchmark::State& state)
{
    image();
    clear_labels();
    parse_labels(wla_file(100'000), symbol_format::wla, 0, labels);
    std::mt19937 rng(7);
    for (auto _ : state) {
        const std::uint32_t a = (rng() & 0x3F0000) | 0x8000 | (rng() & 0x7FFF);
        benchmark::DoNotOptimize(label_at(a));
    }
}
BENCHMARK(BM_label_lookup);

}  // namespace
BENCHMARK_MAIN();
