// Speckle removal with 10 iterations on random float images, all pixels
// processed or 30 % in the background. The cost does not depend on the
// values much, so each round works on the result of the last one.
#include "algorithms/morphology/crimmins_speckle_removal.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

// Args: size, masked.
void BM_crimmins_speckle_removal(benchmark::State &state) {
    const int n = int(state.range(0));
    float_store data = bench::random_image(n);
    const bool_store background = bench::random_mask(n, state.range(1) != 0 ? 0.3 : 0.0, 2);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    for (auto _ : state) {
        crimmins_speckle_removal(data, background, roi, 10);
        benchmark::DoNotOptimize(data.data[0]);
    }
    state.SetItemsProcessed(state.iterations() * n * n * 10);
}
BENCHMARK(BM_crimmins_speckle_removal)
    ->ArgNames({"n", "masked"})
    ->ArgsProduct({{512, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
