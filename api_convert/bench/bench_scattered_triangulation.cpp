// The scattered-point triangulation of a gently curved cloud of random points.
#include "api_convert/scattered_triangulation.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

void triangulate(benchmark::State &state) {
    const int n = int(state.range(0));
    qor::FieldMaster<qor::xyzVec<double>> m;
    m.set_nodes_number(0, n);
    // The constant seed repeats the same cloud for a given n, so timings compare.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < n; ++i) {
        const double x = u(random), y = u(random);
        // Heights stay between 0 and 0.15 (0.1 + 0.05 towards x = y = 1), one shallow sheet over
        // the unit square.
        m.nodes[0].data[i] = qor::xyzVec<double>(x, y, 0.1 * x * x + 0.05 * y);
    }
    for (auto _ : state) {
        // Made anew in each pass because the call appends: a vector kept outside would grow.
        std::vector<qor::xyzVec<int>> triangles;
        benchmark::DoNotOptimize(triangulate_scattered_block(m, 0, triangles));
        benchmark::DoNotOptimize(triangles.data());
    }
}

} // namespace

BENCHMARK(triangulate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
