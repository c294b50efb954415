// subtract_ring_mean on 512^2 and 2048^2 int stores, radius 5 and 20, about a
// tenth of the pixels masked. Each iteration restores the input first.
#include "algorithms/core/ring_mean.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

void BM_subtract_ring_mean(benchmark::State &state) {
    const int n = int(state.range(0)), r = int(state.range(1));
    qor::arrayStore<int, 2> input(n, n), s(n, n);
    bool_store mask(n, n);
    std::mt19937 rng(3);
    for (std::uint64_t i = 0; i < input.count; ++i) {
        input.data[i] = int(rng() % 4096);
        mask.data[i] = rng() % 10 == 0;
    }
    for (auto _ : state) {
        std::copy_n(input.data, input.count, s.data);
        subtract_ring_mean(s, mask, r);
        benchmark::DoNotOptimize(s.data);
    }
}

BENCHMARK(BM_subtract_ring_mean)
    ->Args({512, 5})
    ->Args({512, 20})
    ->Args({2048, 5})
    ->Args({2048, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace
