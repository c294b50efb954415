#include "algorithms/core/median_filter.h"

#include "bench_image.h"
#include "median_peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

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
    bench::run_beside_median_5(state, ours, bench::random_image(n));
}

BENCHMARK(BM_median<median_filter>)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_median<median_filter_whole>)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// One whole-square pass into another store of a 2048 x 2048 image, as the
// background of Auto Mark and of the marker revision. range(0): size (6 takes
// a selection network, 8 to 14 the ranked tiles in vector lanes, 20 the ranked
// tiles past them); range(1): 1 for only the pixels in discs of radius 15
// around 500 points. The pass runs on all row workers.
void BM_median_whole_into(benchmark::State &state) {
    const int n = 2048, size = int(state.range(0));
    const float_store in = bench::random_image(n);
    bool_store wanted = bench::random_mask(n, 0.0, 4);
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) {
        const int cx = int(rng() % n), cy = int(rng() % n);
        for (int y = std::max(cy - 15, 0); y <= std::min(cy + 15, n - 1); ++y)
            for (int x = std::max(cx - 15, 0); x <= std::min(cx + 15, n - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 15 * 15)
                    wanted(x, y) = true;
    }
    float_store out(n, n);
    for (auto _ : state) {
        algo::detail::median_whole_into(in, out, state.range(1) ? &wanted : nullptr, size);
        benchmark::DoNotOptimize(out.data);
    }
}

BENCHMARK(BM_median_whole_into)
    ->Args({10, 0})
    ->Args({6, 0})
    ->Args({10, 1})
    ->Args({8, 0})
    ->Args({14, 0})
    ->Args({20, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
