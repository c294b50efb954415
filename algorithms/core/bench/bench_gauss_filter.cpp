/*
 * Times gauss_filter on random square images and, when OpenCV is available, runs cv::GaussianBlur
 * beside it as the peer.
 */
#include "algorithms/core/gauss_filter.h"

#include "bench_image.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Every pixel processed; arguments: side, diameter in thousandths, kernel side.
void BM_gauss_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    const float diameter = float(state.range(1)) / 1000.0f;
    float_store data = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1);
    const bool_store roi = bench::random_mask(n, 1.0, 2);
    auto ours = [&] {
        // Filters in place, so each call starts from the previous result, whereas the peer reads
        // an unchanged source and writes to a buffer of its own.
        gauss_filter(data, bkgr, roi, 1, diameter);
        benchmark::DoNotOptimize(data.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    const int side = int(state.range(2));
    // Turns the diameter into the peer's sigma: 5.001 gives about 1.77 and 31 about 10.96.
    const double sigma = diameter / 2.0 / std::sqrt(2.0);
    const float_store input = bench::random_image(n);
    cv::Mat src(n, n, CV_32F, input.data), dst(n, n, CV_32F);
    bench::run_with_peer(state, ours, [&] {
        cv::GaussianBlur(src, dst, cv::Size(side, side), sigma, sigma);
        benchmark::DoNotOptimize(dst.data);
    });
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

// Arguments are integers, hence thousandths: 5001 means 5.001.
BENCHMARK(BM_gauss_filter)
    ->Args({512, 5001, 11})
    ->Args({512, 31000, 31})
    ->Args({2048, 5001, 11})
    ->Args({2048, 31000, 31})
    ->Unit(benchmark::kMillisecond);

} // namespace
