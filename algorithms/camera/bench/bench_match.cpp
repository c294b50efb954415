// Marker matching by search and by triangles (f = 0) on well-spaced sets,
// the image set shifted and rotated.
#include "algorithms/camera/match.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Fills r with a jittered square grid and i with the same points moved, in the same order, so the
// true partner of marker k is marker k. The fixed seed repeats the sets for both methods.
void sets(int n, qor::markersArray &r, qor::markersArray &i) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> j(-8, 8);
    // Rounded up so that the grid holds all n points: 1000 gives a side of 32. With a spacing of
    // 60 and a jitter of up to 8, neighbours in a row stay at least 44 apart in x.
    const int side = int(std::ceil(std::sqrt(n)));
    const double c = std::cos(0.05), s = std::sin(0.05), mid = 100 + 30.0 * side;
    for (int k = 0; k < n; ++k) {
        const double x = 100 + (k % side) * 60 + j(rng), y = 100 + (k / side) * 60 + j(rng);
        r.add_xy(x, y, true, 0);
        // Rotation by 0.05 radians about (mid, mid), then a shift of (7, -4).
        i.add_xy(mid + c * (x - mid) - s * (y - mid) + 7, mid + s * (x - mid) + c * (y - mid) - 4,
                 true, 0);
    }
}

void match(benchmark::State &state, int method) {
    qor::markersArray r, i, o;
    sets(int(state.range(0)), r, i);
    qor::connect_options opt;
    opt.connect_method = method;
    opt.fix_first = 0;
    opt.alignment_order = 2;
    matching::match_result res;
    for (auto _ : state)
        benchmark::DoNotOptimize(matching::match_markers(r, i, opt, o, res));
    state.counters["pairs"] = res.pairs;
}

void BM_match_by_search(benchmark::State &state) { match(state, 0); }
void BM_match_by_triangles(benchmark::State &state) { match(state, 1); }

} // namespace

// One iteration, so the reported time is that of a single matching call.
BENCHMARK(BM_match_by_search)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_match_by_triangles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
