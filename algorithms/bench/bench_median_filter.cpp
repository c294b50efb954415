/*
 * Times two median filters, chosen by template argument, on a random image beside the peer's
 * median blur. Background is false and ROI true everywhere, so no pixel is left out by a mask.
 */
#include "algorithms/median_filter.h"

#include "bench_image.h"
#include "median_peer.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed, window size 5; the peer's window is the 5 x 5 square.
template <void (*Filter)(float_store &, const bool_store &, const bool_store &, int, int)>
void BM_median(benchmark::State &state) {
    const int n = int(state.range(0));
    float_store data = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    auto ours = [&] {
        Filter(data, bkgr, roi, 1, 5);
        benchmark::DoNotOptimize(data.data);
    };
    // The same default seed gives the peer the pixels that data started with. The temporary lives
    // until this call returns, as the peer reads its memory directly.
    bench::run_beside_median_5(state, ours, bench::random_image(n));
}

BENCHMARK(BM_median<median_filter>)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_median<median_filter_whole>)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
