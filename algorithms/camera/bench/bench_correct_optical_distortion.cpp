#include "algorithms/camera/correct_optical_distortion.h"

#include "api/markers.h"
#include "bench_image.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#ifdef VARNOK_HAVE_OPENCV
#include <cmath>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Arguments: side, coefficient a2 in 1e-9 per px² (a4 = a2² / 10).
void BM_correct_optical_distortion(benchmark::State &state) {
    const int n = int(state.range(0));
    const double a2 = double(state.range(1)) * 1e-9, a4 = a2 * a2 / 10, c = n / 2.0 - 0.3;
    const float_store input = bench::random_image(n);
    float_store data(n, n);
    bool_store bkgr(n, n), roi(n, n);
    qor::markersArray markers;
    // The routine works in place: the input comes back before each timed call.
    auto restore = [&] {
        std::copy_n(input.data, input.count, data.data);
        bkgr.fill(false);
        roi.fill(true);
    };
    auto ours = [&] {
        correct_optical_distortion(data, bkgr, roi, markers, c, c, a2, a4);
        benchmark::DoNotOptimize(data.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    // The same source positions, computed once outside the timed calls.
    cv::Mat mx(n, n, CV_32F), my(n, n, CV_32F);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x - c, dy = y - c;
            double M = 1;
            for (int i = 0; i < 50; ++i) {
                const double s = M * M * (dx * dx + dy * dy);
                M = 1 + a2 * s + a4 * s * s;
            }
            mx.at<float>(y, x) = float(c + M * dx);
            my.at<float>(y, x) = float(c + M * dy);
        }
    cv::Mat src(n, n, CV_32F, input.data), dst(n, n, CV_32F);
    bench::run_with_peer(state, ours, [&] {
        cv::remap(src, dst, mx, my, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(dst.data);
    }, restore);
#else
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        ours();
    }
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

// Mild: about 3 px at the corners; strong: about 100 px.
BENCHMARK(BM_correct_optical_distortion)
    ->Args({2048, 1})
    ->Args({2048, 30})
    ->Unit(benchmark::kMillisecond);

} // namespace
