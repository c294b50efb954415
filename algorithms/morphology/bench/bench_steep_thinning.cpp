// Thinning of steep regions on a random float image with a blurred disc edge
// (values 0 to 1000), threshold 0.2 and power 2.
#include "algorithms/morphology/steep_thinning.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Args: size, diameter.
void BM_steep_thinning(benchmark::State &state) {
    const int n = int(state.range(0)), d = int(state.range(1));
    float_store data = bench::random_image(n);
    const bool_store background = bench::random_mask(n, 0.0, 2);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    // A bright disc whose edge rises over about 20 pixels, with 2 % noise.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float r = std::hypot(float(x - n / 2), float(y - n / 2)) - float(n) / 3;
            data(x, y) = 980.0f / (1.0f + std::exp(r / 5.0f)) + 0.02f * data(x, y);
        }
    float_store work;
    for (auto _ : state) {
        state.PauseTiming();
        work = data;
        state.ResumeTiming();
        steep_thinning(work, background, roi, d, 0.2f, 2.0f);
        benchmark::DoNotOptimize(work.data[0]);
    }
}
BENCHMARK(BM_steep_thinning)
    ->ArgNames({"n", "d"})
    ->ArgsProduct({{512, 2048}, {5, 49}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
