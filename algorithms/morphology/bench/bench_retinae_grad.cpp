// RetinaeGrad on float images of 512 and 2048 pixels square with the radii
// 1 / 2 and 48 / 49, and its disc ranges alone (both extrema for both radii).
// With OpenCV found, the disc ranges are timed against its erosion and
// dilation with elliptic kernels of 2R + 1 for both radii (one thread):
// "ratio" = ours / theirs ("best_ratio" from the best times, taken in turns).
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/retinae_grad.h"

#include "bench_image.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#include <utility>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Sizes 512 and 2048 with the radii 1 / 2 and 48 / 49.
void radii(benchmark::internal::Benchmark *b) {
    b->ArgNames({"n", "rs", "rb"});
    for (int n : {512, 2048})
        for (auto [rs, rb] : {std::pair{1, 2}, std::pair{48, 49}})
            b->Args({n, rs, rb});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Args: size, small radius, big radius.
void BM_RetinaeGrad(benchmark::State &state) {
    const int n = int(state.range(0)), rs = int(state.range(1)), rb = int(state.range(2));
    const float_store input = bench::random_image(n);
    float_store data(n, n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1), roi = bench::random_mask(n, 1.0, 2);
    algo::quiet_guard quiet;
    for (auto _ : state) {
        data = input;
        RetinaeGrad(data, bkgr, roi, rs, rb, 1.0f, 1.0f);
        benchmark::DoNotOptimize(data.data);
    }
}
BENCHMARK(BM_RetinaeGrad)->Apply(radii);

void BM_retinae_disc_ranges(benchmark::State &state) {
    const int n = int(state.range(0)), rs = int(state.range(1)), rb = int(state.range(2));
    const float_store work = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1), roi = bench::random_mask(n, 1.0, 2);
    float_store slo(n, n), shi(n, n), blo(n, n), bhi(n, n);
    auto ours = [&] {
        algo::detail::retinae_disc_ranges(work, bkgr, roi, rs, slo, shi);
        algo::detail::retinae_disc_ranges(work, bkgr, roi, rb, blo, bhi);
        benchmark::DoNotOptimize(bhi.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::setNumThreads(1);
    const cv::Mat src(n, n, CV_32F, work.data);
    const cv::Mat ks =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * rs + 1, 2 * rs + 1));
    const cv::Mat kb =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * rb + 1, 2 * rb + 1));
    cv::Mat a, b, c, d;
    auto peer = [&] {
        cv::erode(src, a, ks);
        cv::dilate(src, b, ks);
        cv::erode(src, c, kb);
        cv::dilate(src, d, kb);
        benchmark::DoNotOptimize(d.data);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
#else
    for (auto _ : state)
        ours();
#endif
}
BENCHMARK(BM_retinae_disc_ranges)->Apply(radii);

} // namespace
