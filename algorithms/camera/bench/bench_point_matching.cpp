// The marker correspondence search's shift grid: 19 x 19 trials of
// match_nearest_points, against the same trials done by a plain scan.
#include "algorithms/camera/point_matching.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The fixed seed gives both benchmarks the same markers for the same n. Each image point is its
// reference point moved by (-6, +4) with up to 0.5 of noise per axis, so the trial shift (6, -4)
// brings the pairs back together.
struct marker_sets {
    std::vector<double> x, y, rx, ry;
    explicit marker_sets(int n) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> pos(0, 2048), noise(-0.5, 0.5);
        for (int k = 0; k < n; ++k) {
            rx.push_back(pos(rng));
            ry.push_back(pos(rng));
            x.push_back(rx.back() - 6 + noise(rng));
            y.push_back(ry.back() + 4 + noise(rng));
        }
    }
};

// Greedy in point order: a point whose nearest reference marker is already taken is dropped, not
// given its second nearest. The limit is compared with a squared distance, so 9 means a radius of
// 3.
void plain_trial(double limit, double sx, double sy, const marker_sets &s,
                 std::vector<unsigned char> &taken, double &sum) {
    const std::size_t n = s.x.size(), m = s.rx.size();
    taken.assign(m, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const double px = s.x[k] + sx, py = s.y[k] + sy;
        double best = 1e10;
        std::size_t near = m;
        for (std::size_t j = 0; j < m; ++j) {
            const double dx = px - s.rx[j], dy = py - s.ry[j];
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                near = j;
            }
        }
        // near is still m when there is no reference marker or none is closer than the starting
        // best, so this test must come before taken[near] is read.
        if (near == m || taken[near] || best > limit)
            continue;
        taken[near] = 1;
        sum += best * best;
    }
}

void BM_match_shift_grid(benchmark::State &state) {
    const int n = int(state.range(0));
    const marker_sets s(n);
    match_workspace work;
    std::vector<int> pi(n), ri(n);
    for (auto _ : state) {
        int count = 0;
        double best = 0, mean = 0;
        // The shifts run from -16 to 20 in steps of 2; i = 11, j = 6 gives (6, -4), which undoes
        // the offset of the marker sets.
        for (int i = 0; i < 19; ++i)
            for (int j = 0; j < 19; ++j)
                match_nearest_points(9, 2 * (i - 8), 2 * (j - 8), n, s.x, s.y, n, s.rx, s.ry, count,
                                     pi, ri, mean, best, work);
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * 361);
}
BENCHMARK(BM_match_shift_grid)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_match_shift_grid_plain_scan(benchmark::State &state) {
    const int n = int(state.range(0));
    const marker_sets s(n);
    std::vector<unsigned char> taken;
    for (auto _ : state) {
        // Accumulates over all 361 trials, so the compiler cannot discard the work of any of them.
        double sum = 0;
        for (int i = 0; i < 19; ++i)
            for (int j = 0; j < 19; ++j)
                plain_trial(9, 2 * (i - 8), 2 * (j - 8), s, taken, sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 361);
}
BENCHMARK(BM_match_shift_grid_plain_scan)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
