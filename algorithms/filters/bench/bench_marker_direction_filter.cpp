/*
 * Times a directional filter whose direction comes from two markers and, where OpenCV is present,
 * a rotate, blur and rotate back chain on the same image. Both start from the unfiltered input on
 * each pass.
 */
#include "algorithms/filters/marker_direction_filter.h"

#include "filter_input.h"
#include "best_ratio.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A Gaussian of diameter 15 along a 30 degree marker pair; the peer turns the
// image, blurs along its rows and turns it back.
void BM_directional_gauss_30(benchmark::State &state) {
    const int n = int(state.range(0));
    bench::filter_input in(n);
    qor::markersArray pair;
    pair.add_xy(n * 0.25, n * 0.5, true, 1);
    // The second marker lies 100 pixels from the first at pi / 6, an offset of about (86.6, 50),
    // which sets the 30 degrees.
    pair.add_xy(n * 0.25 + 100 * std::cos(M_PI / 6), n * 0.5 + 100 * std::sin(M_PI / 6), true, 2);
    auto ours = [&] {
        in.data = in.input;
        directional_filter(in.data, in.bkgr, in.roi, pair, 0, 0, 15.0f, 0.0f, 1);
        benchmark::DoNotOptimize(in.data.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F, in.input.data), turned, blurred, back;
    const cv::Point2f centre(n / 2.0f, n / 2.0f);
    // Opposite angles about one centre cancel out. Corners turned out of the frame are lost and
    // come back as border values, which does not matter for timing.
    const cv::Mat there = cv::getRotationMatrix2D(centre, 30, 1.0),
                  home = cv::getRotationMatrix2D(centre, -30, 1.0);
    const auto peer = [&] {
        cv::warpAffine(src, turned, there, src.size(), cv::INTER_LINEAR);
        // A height of 1 limits the blur to the rows; with sigma 0 OpenCV derives it from the width
        // 15.
        cv::GaussianBlur(turned, blurred, cv::Size(15, 1), 0);
        cv::warpAffine(blurred, back, home, src.size(), cv::INTER_LINEAR);
        benchmark::DoNotOptimize(back.data);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer, 2);
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_directional_gauss_30)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
