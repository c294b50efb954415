// noise_composer on 512^2 and 2048^2 float images with all four noises, 10
// degrees of freedom and every processed pixel replaced. Each iteration
// restores the input first.
#include "algorithms/core/noise_composer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

void BM_noise_composer(benchmark::State &state) {
    const int n = int(state.range(0));
    float_store input(n, n), data(n, n);
    bool_store bkgr(n, n), roi(n, n);
    std::mt19937 rng(5);
    for (std::uint64_t i = 0; i < input.count; ++i)
        input.data[i] = float(rng() % 4096);
    bkgr.fill(false);
    roi.fill(true);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        std::copy_n(input.data, input.count, data.data);
        noise_composer(data, bkgr, roi, 5.0f, 0.01f, 5.0f, 0.01f, 10, 0.5f, 0.001f, 1.0f, 0.01f,
                       1.0f, 0.0f, seed++);
        benchmark::DoNotOptimize(data.data);
    }
}

BENCHMARK(BM_noise_composer)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
