// Alignment by triangles, the triangulation drawing and the marker shift by
// correlation on 2048 x 2048 images. No peer: no library performs these
// operations in this form.
#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/align_by_triangles.h"
#include "algorithms/markers/marker_shift_cc.h"
#include "algorithms/markers/marker_triangulation.h"
#include "bench_image.h"

#include "daxo/messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The alignment benchmark turns its markers about 1024, half of this side; the two have to change
// together.
constexpr int side = 2048;

struct point {
    double x, y;
};

// n markers on a jittered grid inside the image.
std::vector<point> grid_points(int n, unsigned seed) {
    // For n = 1000 this gives 32 a side, and the loop below stops at the thousandth point. At
    // least 2 a side are needed, or the step divides by 0.
    const int per_side = int(std::lround(std::sqrt(double(n))));
    const double step = (side - 200.0) / (per_side - 1);
    std::mt19937 rng(seed);
    // A shift of at most 0.15 step each way leaves neighbours in a row or column at least 0.7 step
    // apart along it.
    std::uniform_real_distribution<double> jitter(-0.15 * step, 0.15 * step);
    std::vector<point> p;
    for (int j = 0; j < per_side; ++j)
        for (int i = 0; i < per_side && int(p.size()) < n; ++i)
            p.push_back({100 + i * step + jitter(rng), 100 + j * step + jitter(rng)});
    return p;
}

// n markers at random, at least 1400 / sqrt(n) px apart (60 px at most).
std::vector<point> spread_points(int n, unsigned seed) {
    std::mt19937 rng(seed);
    // Both 100 and 400 points get the full 60 px. Above about 544 the spacing shrinks, so that
    // n·spacing² stays within 1400², well below the 1848² px open to the points; the loop below
    // ends only when n have been placed.
    const double spacing = std::min(60.0, 1400.0 / std::sqrt(double(n)));
    std::uniform_real_distribution<double> pos(100, side - 100);
    std::vector<point> p;
    while (int(p.size()) < n) {
        const point q{pos(rng), pos(rng)};
        bool free = true;
        // Each candidate is measured against all accepted points until one is too near, so the
        // cost grows with n², outside the timed part.
        for (std::size_t k = 0; k < p.size() && free; ++k)
            free = std::hypot(p[k].x - q.x, p[k].y - q.y) >= spacing;
        if (free)
            p.push_back(q);
    }
    return p;
}

qor::markersArray list_of(const std::vector<point> &p) {
    qor::markersArray m;
    for (const point &q : p)
        m.add_xy(q.x, q.y, true, 0);
    return m;
}

void silence() {
    qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
}

void BM_align_by_triangles(benchmark::State &state) {
    silence();
    const int n = int(state.range(0));
    const std::vector<point> ref = spread_points(n, 3);
    // The image: the reference markers turned by a degree, shifted and shoved
    // a little each.
    std::vector<point> img;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> shove(-2.0, 2.0);
    const double a = 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    for (const point &p : ref) {
        // The turn is about the image centre, then comes the shift of (7, -4): a marker at (1024,
        // 1024) lands at (1031, 1020), give or take 2 px on each axis. The order of the reference
        // list is kept.
        const double x = p.x - 1024, y = p.y - 1024;
        img.push_back(
            {1024 + c * x - s * y + 7 + shove(rng), 1024 + s * x + c * y - 4 + shove(rng)});
    }
    const float_store source = bench::random_image(side, 7);
    const float_store ref_data = bench::random_image(side, 8);
    const bool_store no_bkgr = bench::random_mask(side, 0.0, 1),
                     all_roi = bench::random_mask(side, 1.0, 2);
    for (auto _ : state) {
        // Image, masks and both marker lists are made anew with the clock stopped, so an iteration
        // never starts from what an earlier one left.
        state.PauseTiming();
        float_store data;
        bool_store bkgr, roi;
        data = source;
        bkgr = no_bkgr;
        roi = all_roi;
        qor::markersArray markers = list_of(img), ref_markers = list_of(ref);
        state.ResumeTiming();
        int terminated = 0;
        benchmark::DoNotOptimize(align_by_triangles(data, bkgr, roi, markers, ref_data, no_bkgr,
                                                    all_roi, ref_markers, 12, &terminated, "image",
                                                    "reference", 0));
    }
}
// With one iteration the reported time is that of a single call, not a mean.
BENCHMARK(BM_align_by_triangles)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_draw_triangulation(benchmark::State &state) {
    silence();
    const qor::markersArray markers = list_of(grid_points(int(state.range(0)), 9));
    const float_store source = bench::random_image(side, 11);
    for (auto _ : state) {
        state.PauseTiming();
        // The drawing goes into data, so each iteration starts from a clean copy; the markers are
        // const and shared.
        float_store data;
        data = source;
        state.ResumeTiming();
        draw_triangulation(data, markers);
        benchmark::DoNotOptimize(data.data);
    }
}
BENCHMARK(BM_draw_triangulation)->Arg(1000)->Unit(benchmark::kMillisecond);

// Bright Gaussian spots of sigma diameter / 6 at the given centres.
float_store spot_image(const std::vector<point> &c, double dx, double dy, int diameter) {
    float_store d(side, side);
    d.fill(100.0f);
    const double sigma = diameter / 6.0;
    // At 4 sigma a spot has fallen to 80·exp(-8), about 0.03 on a ground of 100, so the cut leaves
    // no visible edge. Diameter 16 gives a reach of 11 px, 64 one of 43.
    const int reach = int(std::ceil(4 * sigma));
    for (const point &p : c) {
        const double cx = p.x + dx, cy = p.y + dy;
        // There is no clipping, so each centre must lie further than reach from the edges. The
        // grid used here keeps its points more than 75 px inside, enough for a reach of 43.
        for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
            for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // Adding, not assigning, lets the tails of neighbouring spots sum.
                d(x, y) += float(80.0 * std::exp(-r2 / (2 * sigma * sigma)));
            }
    }
    return d;
}

// Each marker converges in two passes (a shift of 1.3, -0.7 px), so the
// routine makes 2 correlations per marker; the share is the time of as many
// correlations of w x w windows over the routine's time.
void BM_marker_shift_cc(benchmark::State &state) {
    silence();
    const int n = 200, diameter = int(state.range(0));
    const std::vector<point> centres = grid_points(n, 13);
    // Only the spots of the active image are shifted; both marker lists start at the unshifted
    // centres, so the routine has the full (1.3, -0.7) to find.
    const float_store active = spot_image(centres, 1.3, -0.7, diameter);
    const float_store pattern = spot_image(centres, 0.0, 0.0, diameter);
    const bool_store bkgr = bench::random_mask(side, 0.0, 1),
                     roi = bench::random_mask(side, 1.0, 2);
    const qor::markersArray pattern_markers = list_of(centres);
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        qor::markersArray markers = list_of(centres);
        state.ResumeTiming();
        // A clock of its own runs beside the benchmark's, because the share below needs the
        // routine's time as a number within this function.
        const auto t0 = std::chrono::steady_clock::now();
        MARKERSHIFTCC(active, bkgr, roi, markers, pattern, bkgr, roi, pattern_markers, 1, diameter);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The window width comes from the routine's own helper, so the bare correlations keep the same
    // size if that rule changes.
    const int w = algo::detail::marker_shift_window(diameter).w;
    float_store a(w, w), b(w, w), surface(w, w);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::uint64_t k = 0; k < a.count; ++k) {
        a.data[k] = u(rng);
        b.data[k] = u(rng);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 2 * n; ++k) {
        int ix = 0, iy = 0;
        CrossCorrelation(a, b, surface, false, true, false, false, ix, iy);
    }
    const double correlations =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The correlations ran once as a batch while total covers all iterations, hence the division:
    // 30 ms of correlations against a mean of 40 ms per call gives 0.75.
    state.counters["cc_share"] = correlations / (total / double(state.iterations()));
}
BENCHMARK(BM_marker_shift_cc)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
