// The triangle search on markers found separately on each image, as a
// conversion finds them (a third unpaired, residuals of a pixel or two, a few
// outliers), beside the plain loop over every triangle where that is short.
#include "../src/match_internal.h"
#include "algorithms/camera/match.h"
#include "algorithms/core/row_workers.h"

#include "../tests/found_separately.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace matching;

struct found_sets {
    point_list ref, image;
    point2 p1, p2, p3;
    triangle_limits limits;
};

// The matcher's test sets: each image keeps about two thirds of a spaced set
// and a few strays.
found_sets found_separately(int markers, unsigned seed) {
    found_sets f;
    ::found_separately(markers, seed, f.ref, f.image, f.p1, f.p2, f.p3);
    const triangle_shape_t t = triangle_shape(f.p1, f.p2, f.p3);
    f.limits = {std::min({t.c1, t.c2, t.c3}) / 2, t.perimeter / 2, 2 * t.perimeter, t.orientation};
    return f;
}

constexpr double limit = 529; // 23 px, the conversion's

// Every triangle scored by refine_match with no bar.
void plain_loop(const found_sets &f, best_pairing &best) {
    pairing_work work;
    const int ni = f.image.size();
    for (int i1 = 0; i1 < ni; ++i1)
        for (int i2 = 0; i2 < ni; ++i2)
            for (int i3 = 0; i3 < ni; ++i3)
                if (i1 != i2 && i2 != i3 && i1 != i3)
                    triangle_matches(f.p1, f.p2, f.p3, f.limits, f.ref, f.image, limit, i1, i2, i3,
                                     best, work);
}

double plain_ms = 0;

void BM_triangles_plain_loop(benchmark::State &state) {
    const found_sets f = found_separately(int(state.range(0)), 7);
    best_pairing best;
    algo::detail::force_row_workers(1);
    for (auto _ : state) {
        best.reset(std::max(f.ref.size(), f.image.size()));
        const auto t0 = std::chrono::steady_clock::now();
        plain_loop(f, best);
        plain_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
    }
    algo::detail::force_row_workers(0);
    state.counters["pairs"] = best.count;
    state.counters["score"] = best.score;
}

void search(benchmark::State &state, int workers) {
    const found_sets f = found_separately(int(state.range(0)), 7);
    best_pairing best, plain;
    if (state.range(1)) {
        plain.reset(std::max(f.ref.size(), f.image.size()));
        plain_loop(f, plain);
    }
    algo::detail::force_row_workers(workers);
    double ms = 0;
    for (auto _ : state) {
        best.reset(std::max(f.ref.size(), f.image.size()));
        const auto t0 = std::chrono::steady_clock::now();
        search_triangles(f.p1, f.p2, f.p3, f.limits, f.ref, f.image, limit, 0, best);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                 .count();
    }
    algo::detail::force_row_workers(0);
    state.counters["ref"] = f.ref.size();
    state.counters["image"] = f.image.size();
    state.counters["pairs"] = best.count;
    if (state.range(1)) {
        bool same = best.count == plain.count && best.score == plain.score;
        for (int k = 0; same && k < best.count; ++k)
            same = best.source[k] == plain.source[k] && best.target[k] == plain.target[k];
        state.counters["same"] = same;
        if (plain_ms > 0 && workers == 1)
            std::printf("found_separately/%d: search / plain loop = %.4f\n", int(state.range(0)),
                        ms / plain_ms);
    }
}

void BM_triangles_search_one_core(benchmark::State &state) {
    search(state, 1);
}
void BM_triangles_search(benchmark::State &state) {
    search(state, 0);
}

} // namespace

// Args: true markers (about 0.75 of them on each image), whether to check
// against the plain loop.
BENCHMARK(BM_triangles_plain_loop)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_triangles_search_one_core)
    ->Args({64, 1})
    ->Args({265, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_triangles_search)->Args({265, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// A marker pairing saved from a run, named by VARNOK_MATCH_SET: a line
// "reference_count image_count method box fix_first order", then
// "x y z f active id" per marker, the reference's first. The kept answers
// are forgotten before each pairing. Arg: workers (0: the automatic choice).
void BM_match_saved_set(benchmark::State &state) {
    const char *path = std::getenv("VARNOK_MATCH_SET");
    std::FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        state.SkipWithError("VARNOK_MATCH_SET names no readable file");
        return;
    }
    int n = 0, m = 0;
    qor::connect_options options;
    bool ok =
        std::fscanf(f, "%d %d %d %d %d %d", &n, &m, &options.connect_method,
                    &options.connect_box_size, &options.fix_first, &options.alignment_order) == 6 &&
        n > 0 && n <= 100000 && m > 0 && m <= 100000;
    qor::markersArray reference, image;
    for (int k = 0; ok && k < n + m; ++k) {
        marker p;
        int active = 0;
        ok = std::fscanf(f, "%lf %lf %lf %lf %d %d", &p.x, &p.y, &p.z, &p.f, &active, &p.id) == 6;
        p.active = active != 0;
        (k < n ? reference : image).markers.push_back(p);
    }
    std::fclose(f);
    if (!ok) {
        state.SkipWithError("the saved set is not in the expected form");
        return;
    }
    algo::detail::force_row_workers(int(state.range(0)));
    qor::markersArray matched;
    match_result result;
    bool found = false;
    for (auto _ : state) {
        detail::forget_kept_matches();
        found = match_markers(reference, image, options, matched, result);
    }
    algo::detail::force_row_workers(0);
    state.counters["found"] = found;
    state.counters["pairs"] = result.pairs;
    state.counters["rms"] = result.rms;
}

} // namespace

BENCHMARK(BM_match_saved_set)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
