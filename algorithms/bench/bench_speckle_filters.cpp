/*
 * Times the speckle cell filter on a random image whose masks exclude no pixel. Each pass refills
 * data from input, and that copy counts in the time.
 */
#include "algorithms/speckle_filters.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed; arguments: side, diameter.
void BM_speckle_cell_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    // Benchmark arguments are integers, so the diameter is converted here; 31 becomes 31.0f.
    const float diameter = float(state.range(1));
    const float_store input = bench::random_image(n);
    float_store data(n, n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    for (auto _ : state) {
        data = input;
        speckle_cell_filter(data, bkgr, roi, diameter, 1);
        benchmark::DoNotOptimize(data.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_speckle_cell_filter)->Args({512, 31})->Args({2048, 31})->Unit(benchmark::kMillisecond);

} // namespace
