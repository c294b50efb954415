/*
 * Times DIP1Enhancement and, where OpenCV is present, a chain of library calls doing comparable
 * work on the same input. The peer is compiled conditionally, so without it only the filter's own
 * time is reported.
 */
#include "algorithms/filters/dip1_enhancement.h"

#include "best_ratio.h"
#include "filter_input.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Flat Laplacian, weights smoothed by a Gaussian of diameter 5; the peer runs
// the same chain: 3 x 3 Laplacian, Sobel x and y, magnitude, Gaussian,
// multiply-add.
void BM_dip1_flat_smoothed(benchmark::State &state) {
    const int n = int(state.range(0));
    bench::filter_input in(n);
    auto ours = [&] { in.run([](auto &d, auto &b, auto &r) { DIP1Enhancement(d, b, r, 1, 5, 5, 100.0f, 10.0f); }); };
#ifdef VARNOK_HAVE_OPENCV
    // The Mat wraps the input's memory without copying, so the input must outlive it and stay
    // unchanged.
    cv::Mat src(n, n, CV_32F, in.input.data), lap, gx, gy, mag, out;
    // The weights sum to 8 - 8 = 0, so flat areas get no enhancement.
    const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    const auto peer = [&] {
        cv::filter2D(src, lap, CV_32F, k);
        cv::Sobel(src, gx, CV_32F, 1, 0);
        cv::Sobel(src, gy, CV_32F, 0, 1);
        cv::magnitude(gx, gy, mag);
        cv::GaussianBlur(mag, mag, cv::Size(5, 5), 0);
        // Gives src + 0.1 * (lap * mag), the product taken pixel by pixel.
        cv::scaleAdd(lap.mul(mag), 0.1, src, out);
        benchmark::DoNotOptimize(out.data);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer, 3);
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_dip1_flat_smoothed)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
