// FFT correlations against the bare plans of the three transforms they run (two
// forward, one backward) on preallocated buffers ("ratio"; "best_ratio" from the
// best times of both).
#include "algorithms/core/spectral_products.h"
#include "bare_fft.h"
#include "best_ratio.h"

#include <random>

namespace {

float_store random_image(int n, unsigned seed) {
    float_store img(n, n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img(x, y) = u(rng);
    return img;
}

void correlation_against_bare_plans(benchmark::State& state,
                                    void (*run)(float_store&, const float_store&, int)) {
    const int n = int(state.range(0));
    const float_store b = random_image(n, 2);
    float_store a = random_image(n, 1);

    bench::bare_fft bare(a, b);
    auto ours = [&] { run(a, b, n); };
    auto peer = [&] { bare.correlation(); };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
}

void BM_fft_cross_correlation(benchmark::State& state) {
    correlation_against_bare_plans(state, fft_cross_correlation);
}

void BM_phase_only_correlation(benchmark::State& state) {
    correlation_against_bare_plans(state, phase_only_correlation);
}

} // namespace

BENCHMARK(BM_fft_cross_correlation)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_phase_only_correlation)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
