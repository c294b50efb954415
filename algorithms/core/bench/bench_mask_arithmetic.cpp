/*
 * Times the masked minimum/maximum and the masked mean on one fixed image size, using the same
 * mask fractions and seeds for both.
 */
#include "algorithms/core/mask_arithmetic.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

const int side = 2048;

void BM_masked_min_max(benchmark::State& state) {
    const float_store data = bench::random_image(side);
    const bool_store bkgr = bench::random_mask(side, 0.2, 5),
                     roi = bench::random_mask(side, 0.8, 6);
    for (auto _ : state) {
        // Fresh results for each pass; handing both to DoNotOptimize keeps the compiler from
        // dropping the call.
        float lo = 0, hi = 0;
        masked_min_max(data, bkgr, roi, lo, hi);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    // Counts the whole image, masked pixels included.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_masked_mean(benchmark::State& state) {
    const float_store data = bench::random_image(side);
    const bool_store bkgr = bench::random_mask(side, 0.2, 5),
                     roi = bench::random_mask(side, 0.8, 6);
    for (auto _ : state)
        benchmark::DoNotOptimize(masked_mean(data, bkgr, roi));
    state.SetItemsProcessed(state.iterations() * side * side);
}

BENCHMARK(BM_masked_min_max)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_masked_mean)->Unit(benchmark::kMillisecond);

} // namespace
