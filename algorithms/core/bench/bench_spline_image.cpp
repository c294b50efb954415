// A B-spline image filled from a float image and evaluated once per pixel at
// shifted positions: one interpolated_value per pixel, or the grid form with
// weights and mirrored indexes formed once per column and row.
#include "algorithms/core/spline_image.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double shift_x = 0.37, shift_y = -1.61;

void BM_spline_plain(benchmark::State &state) {
    const int n = int(state.range(0)), degree = int(state.range(1));
    const float_store image = bench::random_image(n);
    qor::arrayStore<double, 2> out(n, n);
    spline_image s;
    for (auto _ : state) {
        s.assign(image, degree);
        for (int y = 0; y < n; ++y) {
            double *o = out.row(y);
            for (int x = 0; x < n; ++x)
                o[x] = s.interpolated_value(x + shift_x, y + shift_y);
        }
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

void BM_spline_grid(benchmark::State &state) {
    const int n = int(state.range(0)), degree = int(state.range(1));
    const float_store image = bench::random_image(n);
    qor::arrayStore<double, 2> out(n, n);
    spline_image::line xs(n), ys(n);
    for (int k = 0; k < n; ++k) {
        xs.data[k] = k + shift_x;
        ys.data[k] = k + shift_y;
    }
    spline_image s;
    for (auto _ : state) {
        s.assign(image, degree);
        s.grid_values(xs, ys, out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

// The fill alone, for the share of the prefilter in the figures above.
void BM_spline_assign(benchmark::State &state) {
    const int n = int(state.range(0)), degree = int(state.range(1));
    const float_store image = bench::random_image(n);
    spline_image s;
    for (auto _ : state) {
        s.assign(image, degree);
        benchmark::DoNotOptimize(s.data);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

} // namespace

BENCHMARK(BM_spline_plain)
    ->ArgsProduct({{512, 2048}, {2, 3}})
    ->ArgNames({"n", "degree"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spline_grid)
    ->ArgsProduct({{512, 2048}, {2, 3}})
    ->ArgNames({"n", "degree"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spline_assign)
    ->ArgsProduct({{512, 2048}, {2, 3}})
    ->ArgNames({"n", "degree"})
    ->Unit(benchmark::kMillisecond);
