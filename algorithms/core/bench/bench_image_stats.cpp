/*
 * Times image_summary_statistics on random square images and reports the rate in pixels.
 */
#include "algorithms/core/image_stats.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Mode 1, the advanced statistics, every pixel processed.
void BM_image_summary_statistics(benchmark::State &state) {
    const int n = int(state.range(0));
    const float_store data = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    image_stats stats;
    for (auto _ : state) {
        // The statistics are cleared for each pass, so no pass builds on the last one's results;
        // the clearing is part of the measured time.
        image_summary_statistics(data, bkgr, roi, clear_image_stats(stats), 1);
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_image_summary_statistics)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
