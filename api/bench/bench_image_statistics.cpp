#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

void local_range(benchmark::State& state) {
    const int n = int(state.range(0)), w = int(state.range(1));
    auto im = bench_image(n);
    int x, y;
    double largest, mean;
    for (auto _ : state) {
        im->local_range(w, w, x, y, largest, mean);
        benchmark::DoNotOptimize(mean);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

void min_max(benchmark::State& state) {
    const int n = int(state.range(0));
    auto im = bench_image(n);
    double lo, hi;
    for (auto _ : state) {
        im->min_max(lo, hi);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

void std_deviation(benchmark::State& state) {
    const int n = int(state.range(0));
    auto im = bench_image(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(im->std_deviation());
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

} // namespace

BENCHMARK(local_range)
    ->ArgNames({"n", "window"})
    ->ArgsProduct({{1024, 2048}, {3, 15, 31}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(min_max)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(std_deviation)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
