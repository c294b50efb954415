// The signal adaptive median filter with the dialog's defaults (maximal
// diameter 11, threshold 0.6, initial diameter 3, scale 0.5, power 1, no
// fade, levels preset to the data's range) on a noisy slope with a bright
// disc and 2 % impulses, every pixel processed; each call filters a fresh copy.
#include "algorithms/morphology/msam_filter.h"

#include "bench_image.h"
#include "scene_image.h"

#include <benchmark/benchmark.h>

namespace {

// Args: size, kind (0 halves, 1 grown windows), maximal diameter.
void BM_msam_filter(benchmark::State &state) {
    const int n = int(state.range(0)), kind = int(state.range(1));
    const int maximal = int(state.range(2));
    const float_store start = bench::scene_image(n, 0.02);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1), roi = bench::random_mask(n, 1.0, 2);
    float pepper = 0, salt = 0;
    masked_min_max(start, bkgr, roi, pepper, salt);
    float_store data;
    for (auto _ : state) {
        data = start;
        msam_filter(data, bkgr, roi, pepper, salt, maximal, 0.6f, 3, 0.5f, 1.0f, kind, 0);
        benchmark::DoNotOptimize(data.data);
    }
}
BENCHMARK(BM_msam_filter)
    ->ArgNames({"n", "kind", "max_d"})
    ->ArgsProduct({{512, 2048}, {0, 1}, {11}})
    ->Args({512, 0, 99})
    ->Args({512, 1, 99})
    ->Unit(benchmark::kMillisecond);

} // namespace
