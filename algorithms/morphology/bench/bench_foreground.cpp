// Foreground expansion (16 steps) and thinning (depth 64) of a disc of
// radius n / 3 whose outside is background, clean or with 1 % of the pixels
// flipped (holes and specks, which make most of the outside move at once).
// Each round starts from the same masks and data.
#include "algorithms/morphology/foreground.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Args: size, mode, smoothing, noisy.
void BM_foreground_expansion(benchmark::State &state) {
    const int n = int(state.range(0)), mode = int(state.range(1)), smoothing = int(state.range(2));
    const float_store start = bench::random_image(n);
    const bool_store disc = bench::noisy_disc(n, state.range(3) != 0 ? 0.01 : 0.0);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    float_store data;
    bool_store background;
    for (auto _ : state) {
        state.PauseTiming();
        data = start;
        background = disc;
        state.ResumeTiming();
        foreground_expansion(data, background, roi, 16, mode, smoothing);
        benchmark::DoNotOptimize(data.data[0]);
    }
}
BENCHMARK(BM_foreground_expansion)
    ->ArgNames({"n", "mode", "smoothing", "noisy"})
    ->ArgsProduct({{512, 2048}, {0, 1}, {0, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: size, noisy.
void BM_foreground_thinning(benchmark::State &state) {
    const int n = int(state.range(0));
    const float_store data = bench::random_image(n);
    const bool_store disc = bench::noisy_disc(n, state.range(1) != 0 ? 0.01 : 0.0);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    bool_store background;
    for (auto _ : state) {
        state.PauseTiming();
        background = disc;
        state.ResumeTiming();
        foreground_thinning(data, background, roi, 64);
        benchmark::DoNotOptimize(background.data[0]);
    }
}
BENCHMARK(BM_foreground_thinning)
    ->ArgNames({"n", "noisy"})
    ->ArgsProduct({{512, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
