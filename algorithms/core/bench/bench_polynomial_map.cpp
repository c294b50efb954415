// A resampling loop's map evaluation: the cubic forward map at every pixel.
#include "algorithms/core/polynomial_map.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_poly_map_eval_cubic(benchmark::State &state) {
    const int size = int(state.range(0));
    // poly_map_eval is handed no coefficients, so they are set in forward_map before the loop.
    // Each row holds ten, the number of terms of a full cubic in two variables (1 + 2 + 3 + 4),
    // matching the 10 passed below.
    forward_map = {{1.5, 1.001, 0.002, 1e-7, -2e-7, 3e-7, 1e-11, -2e-11, 3e-11, 4e-11},
                   {-2.5, -0.001, 0.999, 2e-7, 1e-7, -1e-7, -1e-11, 2e-11, 1e-11, -3e-11}};
    std::vector<float> sx(std::size_t(size) * size), sy(sx.size());
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            float *rx = sx.data() + std::size_t(y) * size;
            float *ry = sy.data() + std::size_t(y) * size;
            for (int x = 0; x < size; ++x) {
                double nx = 0, ny = 0;
                poly_map_eval(10, x, y, nx, ny);
                rx[x] = float(nx);
                ry[x] = float(ny);
            }
        }
        // Both buffers are exposed so that the compiler cannot drop the evaluations as unused.
        benchmark::DoNotOptimize(sx.data());
        benchmark::DoNotOptimize(sy.data());
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_poly_map_eval_cubic)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
