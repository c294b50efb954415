// The large-window median by reduction on a 2048 x 2048 image.

#include "algorithms/median_filter_fast.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// range(0): window.
void BM_median_filter_fast(benchmark::State &state) {
    const int n = 2048;
    const float_store image = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 2), roi = bench::random_mask(n, 1.0, 3);
    float_store d(n, n);
    bool_store b(n, n), r(n, n);
    for (auto _ : state) {
        // All three stores are refilled from the const originals, since the filter rewrites them.
        // The pause keeps this copying, 16 MiB for the floats alone, out of the reported time.
        state.PauseTiming();
        d = image;
        b = bkgr;
        r = roi;
        state.ResumeTiming();
        median_filter_fast(d, b, r, 1, int(state.range(0)));
    }
}

// Both windows are odd, so each has a centre pixel.
BENCHMARK(BM_median_filter_fast)->Arg(33)->Arg(99)->Unit(benchmark::kMillisecond);

} // namespace
