// The sub-pixel peak of a Gaussian spot on a 64 × 64 image.
#include "algorithms/core/subpixel_peak.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

float_store spot() {
    float_store s(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            s(x, y) = std::exp(-((x - 31.3f) * (x - 31.3f) + (y - 32.6f) * (y - 32.6f)) / 8.0f);
    return s;
}

void BM_subpixel_peak(benchmark::State &state,
                      void (*find)(const float_store &, int, int, float &, float &)) {
    const float_store image = spot();
    float x = 0, y = 0;
    for (auto _ : state) {
        // The search starts from the brightest pixel, the one nearest the centre: (31, 33) is 0.5
        // pixels away and holds exp(-0.25 / 8), about 0.97.
        find(image, 31, 33, x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}

void BM_BiCubic100(benchmark::State &state) {
    BM_subpixel_peak(state, BiCubic100);
}

void BM_BiCubic1000(benchmark::State &state) {
    BM_subpixel_peak(state, BiCubic1000);
}

} // namespace

BENCHMARK(BM_BiCubic100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiCubic1000)->Unit(benchmark::kMillisecond);
