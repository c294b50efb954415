// Border preserving smoothing, one iteration, on a noisy slope with a bright
// disc, every pixel processed; each call filters a fresh copy.
#include "algorithms/morphology/morph_border_preserving.h"

#include "bench_image.h"
#include "scene_image.h"

#include <benchmark/benchmark.h>

namespace {

// Args: size, kind (1 median, 2 Gauss), diameter.
void BM_morph_border_preserving(benchmark::State &state) {
    const int n = int(state.range(0)), kind = int(state.range(1)), d = int(state.range(2));
    const float_store start = bench::scene_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1), roi = bench::random_mask(n, 1.0, 2);
    float_store data;
    for (auto _ : state) {
        data = start;
        morph_border_preserving(data, bkgr, roi, kind, false, false, 1, d);
        benchmark::DoNotOptimize(data.data);
    }
}
BENCHMARK(BM_morph_border_preserving)
    ->ArgNames({"n", "kind", "d"})
    ->ArgsProduct({{512, 2048}, {1, 2}, {5, 15}})
    ->Unit(benchmark::kMillisecond);

} // namespace
