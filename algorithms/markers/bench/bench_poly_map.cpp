// Warps through the polynomial maps: the bilinear warp and the three sampling
// modes of the spline warp under a mild 3- and 10-term map, the blend of fits
// near 500 markers, and a whole alignment by 200 markers. The peer samples
// the same maps bilinearly (warpAffine for 3 terms, remap for 10 with its map
// built outside the timing); beside mode 2 it is remap's bicubic sampling of
// the same map, for either term count.
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/markers/image_alignment.h"
#include "algorithms/markers/poly_map.h"

#include "bench_image.h"
#include "best_ratio.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A turn of one degree with a shift, plus small quadratic and cubic terms
// about the middle of an n x n image.
poly_map2d mild_map(int n, int terms) {
    const double a = 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    poly_map2d m{};
    m.cx[0] = 2.3, m.cx[1] = c, m.cx[2] = -s;
    m.cy[0] = -1.7, m.cy[1] = s, m.cy[2] = c;
    if (terms == 10) {
        const double q = 2.0 / n, k = 1.0 / (double(n) * n);
        m.cx[3] = 0.5 * q, m.cx[4] = -0.3 * q, m.cy[5] = 0.4 * q;
        m.cx[6] = k, m.cy[9] = -k, m.cx[8] = 0.5 * k;
    }
    return m;
}

struct warp_input {
    int n;
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers;
    explicit warp_input(int size)
        : n(size), data(bench::random_image(size)), bkgr(size, size), roi(size, size) {
        for (std::uint64_t k = 0; k < roi.count; ++k)
            bkgr.data[k] = false, roi.data[k] = true;
    }
};

// kind: -1 the bilinear warp, 0..2 the spline warp's mode. Warped in place
// again and again: the map is mild, so the work per call stays the same.
void BM_poly_map(benchmark::State &state) {
    const int n = int(state.range(0)), kind = int(state.range(1)), terms = int(state.range(2));
    warp_input in(n);
    forward_map = inverse_map = mild_map(n, terms);
    map_term_count = terms;
    auto ours = [&] {
        if (kind < 0)
            apply_poly_map(in.data, in.bkgr, in.roi, in.markers, false);
        else
            apply_poly_map_spline(in.data, in.bkgr, in.roi, in.markers, false, kind);
    };
#ifdef VARNOK_HAVE_OPENCV
    // The peer reads a copy: the warp gives the image new buffers.
    const cv::Mat src = cv::Mat(n, n, CV_32F, in.data.data).clone();
    cv::Mat dst(n, n, CV_32F);
    cv::Mat map_x(n, n, CV_32F), map_y(n, n, CV_32F);
    const poly_map2d &m = forward_map;
    const cv::Matx23d affine(m.cx[1], m.cx[2], m.cx[0], m.cy[1], m.cy[2], m.cy[0]);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sx = x, sy = y;
            poly_map_eval(terms, x, y, sx, sy);
            map_x.at<float>(y, x) = float(sx);
            map_y.at<float>(y, x) = float(sy);
        }
    auto peer = [&] {
        if (kind == 2)
            cv::remap(src, dst, map_x, map_y, cv::INTER_CUBIC);
        else if (terms == 3)
            cv::warpAffine(src, dst, affine, dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
        else
            cv::remap(src, dst, map_x, map_y, cv::INTER_LINEAR);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
    state.counters["peer_ms"] = 1e3 * bench::seconds_per_call(peer);
    if (kind == 2) // the far one: its ratio also call by call
        state.counters["paired_ratio"] = bench::ratios_in_turns(ours, peer, 16).paired;
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_poly_map)
    ->ArgsProduct({{512, 2048}, {-1, 0, 1, 2}, {3, 10}})
    ->ArgNames({"n", "mode", "terms"})
    ->Unit(benchmark::kMillisecond);

// The spline warp on one thread each side (our row workers and the peer's
// threads both held to one), each call on a fresh copy of the random image
// made outside the timing: warped in place again and again, the image grows
// smoother, and mode 2 then damps fewer chords than on the first call.
// best_ratio is the best of our calls over the best of the peer's, both taken
// in turns, one call each, after the benchmark's own calls; paired_ratio the
// median of the turns' ratios.
void BM_poly_map_fresh_one_thread(benchmark::State &state) {
    const int n = int(state.range(0)), kind = int(state.range(1)), terms = int(state.range(2));
    const warp_input original(n);
    warp_input in(n);
    forward_map = inverse_map = mild_map(n, terms);
    map_term_count = terms;
    const auto fresh = [&] {
        in.data = original.data, in.bkgr = original.bkgr, in.roi = original.roi;
    };
    const auto ours = [&] {
        apply_poly_map_spline(in.data, in.bkgr, in.roi, in.markers, false, kind);
    };
    algo::detail::force_row_workers(1);
    double best_ours = 1e300;
    for (auto _ : state) {
        state.PauseTiming();
        fresh();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        best_ours =
            std::min(best_ours,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["ours_ms"] = 1e3 * best_ours;
#ifdef VARNOK_HAVE_OPENCV
    const int peer_threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat src = cv::Mat(n, n, CV_32F, original.data.data).clone();
    cv::Mat dst(n, n, CV_32F), map_x(n, n, CV_32F), map_y(n, n, CV_32F);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sx = x, sy = y;
            poly_map_eval(terms, x, y, sx, sy);
            map_x.at<float>(y, x) = float(sx);
            map_y.at<float>(y, x) = float(sy);
        }
    const int interpolation = kind == 2 ? cv::INTER_CUBIC : cv::INTER_LINEAR;
    const bench::turn_ratios r = bench::ratios_in_turns(
        ours, [&] { cv::remap(src, dst, map_x, map_y, interpolation); }, 12, fresh);
    cv::setNumThreads(peer_threads);
    state.counters["peer_ms"] = 1e3 * r.peer;
    state.counters["best_ratio"] = r.best;
    state.counters["paired_ratio"] = r.paired;
#endif
    algo::detail::force_row_workers(0);
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_poly_map_fresh_one_thread)
    ->ArgsProduct({{2048}, {2}, {3, 10}})
    ->ArgNames({"n", "mode", "terms"})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// n markers jittered about the cells of a grid over the image.
qor::markersArray grid_markers(int count, int n, unsigned seed) {
    std::mt19937 rng(seed);
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double cell = (n - 80.0) / side;
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    qor::markersArray list;
    for (int k = 0; k < count; ++k)
        list.add_xy(40 + cell * (k % side + 0.5 + jitter(rng)),
                    40 + cell * (k / side + 0.5 + jitter(rng)), true, k + 1);
    return list;
}

// The blend of the cubic, quadratic and affine fits by the distance to the
// nearest of 500 markers.
void BM_poly_map_blend(benchmark::State &state) {
    const int n = int(state.range(0));
    warp_input in(n);
    forward_map = inverse_map = cubic_fit = mild_map(n, 10);
    quadratic_fit = affine_fit = mild_map(n, 3);
    map_term_count = 10;
    const qor::markersArray markers = grid_markers(500, n, 3);
    for (auto _ : state) {
        state.PauseTiming();
        in.markers = markers; // they move with every warp
        state.ResumeTiming();
        apply_poly_map(in.data, in.bkgr, in.roi, in.markers, true);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_poly_map_blend)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// Pairing by LINK, both 10-term fits and the warp, 200 markers on 2048 x 2048.
void BM_align_images(benchmark::State &state) {
    const int n = 2048;
    const warp_input original(n);
    const qor::markersArray ref = grid_markers(200, n, 5);
    qor::markersArray moved = ref;
    const poly_map2d to_image = mild_map(n, 10);
    for (marker &m : moved.markers) {
        double x = m.x, y = m.y;
        to_image.eval(10, m.x, m.y, x, y);
        m.x = x, m.y = y;
    }
    const float_store ref_data(1, 1);
    const bool_store ref_mask(1, 1);
    algo::quiet_guard quiet;
    bool warped = true;
    for (auto _ : state) {
        state.PauseTiming();
        warp_input in(1);
        in.data = original.data, in.bkgr = original.bkgr, in.roi = original.roi;
        in.markers = moved;
        state.ResumeTiming();
        warped = warped &&
                 align_images(in.data, in.bkgr, in.roi, in.markers, ref_data, ref_mask, ref_mask,
                              ref, 0, 1, 6, 10, 0, 0, nullptr, "image", "reference", false);
    }
    if (!warped)
        state.SkipWithError("the alignment was refused");
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_align_images)->Unit(benchmark::kMillisecond);

} // namespace
