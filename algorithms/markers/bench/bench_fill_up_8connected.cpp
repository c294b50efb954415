// Filling a 1024 x 1024 region of a 2048 x 2048 image along eight rays.

#include "algorithms/markers/fill_up_8connected.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

void BM_fill_up_8connected(benchmark::State &state) {
    const int n = 2048;
    const float_store image = bench::random_image(n);
    bool_store roi(n, n);
    roi.fill(false);
    // The region is the central square, columns and rows 512 to 1535, with 512 px outside it on
    // every side.
    for (int y = 512; y < 1536; ++y)
        for (int x = 512; x < 1536; ++x)
            roi(x, y) = true;
    float_store d(n, n);
    bool_store bk(n, n);
    for (auto _ : state) {
        // Image and background mask are both reset off the clock, so no iteration meets a region
        // that is already filled.
        state.PauseTiming();
        d = image;
        bk.fill(false);
        state.ResumeTiming();
        fill_up_8connected(d, bk, roi, 0, 0, 1);
    }
}

BENCHMARK(BM_fill_up_8connected)->Unit(benchmark::kMillisecond);

} // namespace
