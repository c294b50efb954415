/*
 * Times image statistics on square test images. The sliding-window one runs alone over several
 * window sizes; the whole-image ones go through with_limit, which runs each beside a plain copy of
 * the same data as a yardstick for memory speed.
 */
#include "bench_image.h"

#include "peer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

void local_range(benchmark::State& state) {
    const int n = int(state.range(0)), w = int(state.range(1));
    auto im = bench_image(n);
    int x, y;
    double largest, mean;
    for (auto _ : state) {
        im->local_range(w, w, x, y, largest, mean);
        benchmark::DoNotOptimize(mean);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

// A statistic with the ratio to a memcpy of the image: values and both masks.
template <class Statistic>
void with_limit(benchmark::State& state, Statistic statistic) {
    const int n = int(state.range(0));
    auto im = bench_image(n);
    const std::size_t pixels = std::size_t(n) * std::size_t(n);
    // Allocated and filled before timing, so the copy does not pay for fresh pages. A pixel takes
    // 4 bytes of value and 2 of masks, about 25 MB at n = 2048.
    std::vector<float> values(pixels);
    std::vector<char> masks(2 * pixels);
    bench::run_with_peer(
        state, [&] { benchmark::DoNotOptimize(statistic(*im)); },
        [&] {
            std::memcpy(values.data(), im->data_const().data, pixels * sizeof(float));
            std::memcpy(masks.data(), im->bkgr_const().data, pixels);
            std::memcpy(masks.data() + pixels, im->roi_mask().data, pixels);
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(pixels));
}

void min_max(benchmark::State& state) {
    with_limit(state, [](const qor::image& im) {
        double lo, hi;
        im.min_max(lo, hi);
        // Returning the difference makes both results count, so neither can be optimised away.
        return hi - lo;
    });
}

void mean_value(benchmark::State& state) {
    with_limit(state, [](const qor::image& im) { return im.mean_value(); });
}

void std_deviation(benchmark::State& state) {
    with_limit(state, [](const qor::image& im) { return im.std_deviation(); });
}

} // namespace

// Every size is paired with every window, six runs in all, which shows whether the time grows with
// the window.
BENCHMARK(local_range)
    ->ArgNames({"n", "window"})
    ->ArgsProduct({{1024, 2048}, {3, 15, 31}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(min_max)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(mean_value)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(std_deviation)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
