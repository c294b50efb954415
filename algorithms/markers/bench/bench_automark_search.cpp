// The marker-likeness map on 2048 x 2048 and 1000 x 700 images, and its
// correlation step apart beside bare FFTW plans of the same three transforms
// ("ratio"; "best_ratio" from the best times of both).

#include "algorithms/core/spectral_products.h"
#include "algorithms/markers/automark_search.h"

#include "bare_fft.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

float_store random_image(int nx, int ny) {
    float_store s(nx, ny);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> v(0.0f, 1000.0f);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] = v(rng);
    return s;
}

// range(0), range(1): columns and rows.
void BM_automark_search(benchmark::State &state) {
    const float_store image = random_image(int(state.range(0)), int(state.range(1)));
    float_store d;
    for (auto _ : state) {
        state.PauseTiming();
        d = image;
        state.ResumeTiming();
        automark_search(d, 7.5f, 1);
    }
}

void BM_automark_search_correlation(benchmark::State &state) {
    float_store d = random_image(int(state.range(0)), int(state.range(1))), canvas, kernel;
    algo::detail::automark_canvas(d, 7.5f, 1, canvas, kernel);
    const int n = canvas.size[0];
    bench::bare_fft bare(canvas, kernel);
    // The correlation runs in place; its timing does not depend on the values.
    auto ours = [&] { phase_only_correlation(canvas, kernel, n); };
    auto peer = [&] { bare.correlation(); };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
}

} // namespace

BENCHMARK(BM_automark_search)->Args({2048, 2048})->Args({1000, 700})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_automark_search_correlation)
    ->Args({2048, 2048})
    ->Args({1000, 700})
    ->Unit(benchmark::kMillisecond);
