/*
 * Compares TriAngleSearch with a plain search on one set of 100 or 1000 random markers. Both get
 * the same tolerance argument and fill the same triangle list, so each empties it before
 * searching.
 */
#include "algorithms/core/triangle_search.h"

#include "../tests/plain_triangles.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Markers spread over a 2048 x 2048 image; "ratio" is the indexed search's
// time over the plain steps' on the same markers.
void BM_TriAngleSearch(benchmark::State &state) {
    const int n = int(state.range(0));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> c(0.0, 2048.0);
    std::vector<xyVec<double>> markers;
    for (int k = 0; k < n; ++k)
        markers.emplace_back(c(rng), c(rng));
    std::vector<xyPolygon<double>> triangles;
    auto ours = [&] {
        // Clearing keeps the vector's capacity, so after the first passes the list seldom has to
        // grow inside the timing.
        triangles.clear();
        TriAngleSearch(markers, 1e-10, triangles);
        benchmark::DoNotOptimize(triangles.data());
    };
    auto plain = [&] {
        triangles.clear();
        plain_triangles::search(markers, 1e-10, triangles);
        benchmark::DoNotOptimize(triangles.data());
    };
    bench::run_with_peer(state, ours, plain);
    // Read after both searches have run, so the count belongs to whichever filled the shared list
    // last.
    state.counters["triangles"] = double(triangles.size());
}

BENCHMARK(BM_TriAngleSearch)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("markers")
    ->Unit(benchmark::kMillisecond);

} // namespace
