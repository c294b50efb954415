// Alignment to the standard markers with a cubic map, beside a bicubic remap
// through the same map (built outside the timed loop).
#include "../src/match_internal.h"
#include "algorithms/camera/align_image_to_standard.h"

#include "peer.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

void warp(double k, double j, double &u, double &v) {
    u = 3 + 1.002 * k + 0.01 * j + 1e-6 * k * k;
    v = -2 + 0.005 * k + 0.998 * j + 1e-6 * j * j;
}

void BM_align_image_to_standard(benchmark::State &state) {
    const int n = int(state.range(0));
    qor::image base(n, n);
    base.fill_background(false);
    base.fill_roi(true);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            base.data()(x, y) = float(std::sin(x * 0.05) + std::cos(y * 0.07));
    base.data().name = "bench";
    qor::markersArray standard;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            const double x = n * (0.1 + 0.15 * i) + (i * 7 + j * 3) % 5,
                         y = n * (0.1 + 0.15 * j) + (i * 2 + j * 5) % 7;
            standard.add_xy(x, y, true, 0);
            double u, v;
            warp(x, y, u, v);
            base.markers.add_xy(u, v, true, 0);
        }
    qor::connect_options opt;
    opt.alignment_order = 3;
    // The copy of the input is made outside the timed call; each call matches
    // afresh, as the first alignment of a conversion does.
    qor::image img;
    auto prepare = [&] {
        img = base;
        img.data().name = "bench";
        matching::detail::forget_kept_matches();
    };
    auto ours = [&] { align_image_to_standard(img, standard, opt, false); };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F), dst, mx(n, n, CV_32F), my(n, n, CV_32F);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            src.at<float>(y, x) = base.data()(x, y);
            double u, v;
            warp(x, y, u, v);
            mx.at<float>(y, x) = float(u);
            my.at<float>(y, x) = float(v);
        }
    bench::run_with_peer(
        state, ours, [&] { cv::remap(src, dst, mx, my, cv::INTER_CUBIC); }, prepare);
#else
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        ours();
    }
#endif
}

} // namespace

BENCHMARK(BM_align_image_to_standard)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
