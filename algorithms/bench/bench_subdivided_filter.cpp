/*
 * Times the subdivided filter for a fixed setting on a random image, with each pass starting from
 * the same pixels. The refill of data is part of the measured time.
 */
#include "algorithms/subdivided_filter.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed, no stop test; arguments: side, diameter, iterations.
void BM_subdivided_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    const float_store input = bench::random_image(n);
    float_store data(n, n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    for (auto _ : state) {
        data = input;
        // The filter takes iterations before diameter, the reverse of the argument list: {512, 5,
        // 3} means 3 iterations with diameter 5.
        subdivided_filter(data, bkgr, roi, int(state.range(2)), float(state.range(1)), 0, 0.0f);
        benchmark::DoNotOptimize(data.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_subdivided_filter)
    ->Args({512, 5, 3})
    ->Args({2048, 5, 3})
    ->Unit(benchmark::kMillisecond);

} // namespace
