/*
 * Times background_smooth on a noisy disc mask of 512 or 2048 pixels a side. Each iteration starts
 * from a fresh copy of the same disc, made with the clock paused, so an already smoothed mask is
 * never the input.
 */
#include "algorithms/core/mask_smoothing.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

void BM_background_smooth(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool_store disc = bench::noisy_disc(n, 0.05);
    const bool_store roi = bench::random_mask(n, 1.0, 1);
    bool_store bkgr;
    for (auto _ : state) {
        state.PauseTiming();
        bkgr = disc;
        state.ResumeTiming();
        background_smooth(bkgr, roi);
        benchmark::DoNotOptimize(bkgr.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_background_smooth)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
