/*
 * Times the minimum dispersion filter on a random image, with masks that exclude no pixel. Each
 * pass starts from the same input and reports its speed in pixels.
 */
#include "algorithms/min_dispersion_filter.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed; arguments: side, segment length, direction step.
void BM_min_dispersion_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    const float_store input = bench::random_image(n);
    float_store data(n, n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    for (auto _ : state) {
        // This copy is inside the timed loop, so the reported time includes it along with the
        // filter.
        data = input;
        min_dispersion_filter(data, bkgr, roi, 1, int(state.range(1)), int(state.range(2)));
        benchmark::DoNotOptimize(data.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_min_dispersion_filter)
    ->Args({512, 15, 10})
    ->Args({2048, 15, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
