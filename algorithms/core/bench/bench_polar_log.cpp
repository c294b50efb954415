// polar_log_resample against OpenCV's logarithmic warpPolar with bilinear
// sampling on the same image, both on one thread ("ratio"; "best_ratio" from the
// best times of both).
#include "algorithms/core/polar_log.h"
#include "best_ratio.h"

#include <random>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

void BM_polar_log_resample(benchmark::State& state) {
    const int n = int(state.range(0));
    float_store img(n, n);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img(x, y) = u(rng);
    bool_store mask(n, n);
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F, img.data), dst;
    src = src.clone();
    cv::setNumThreads(1);
    const double radius = n / 2 - 1;
    auto ours = [&] { polar_log_resample(img, mask); };
    auto peer = [&] {
        cv::warpPolar(src, dst, cv::Size(n, n), cv::Point2f(float(n / 2), float(n / 2)), radius,
                      int(cv::INTER_LINEAR) | int(cv::WARP_POLAR_LOG));
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
#else
    for (auto _ : state)
        polar_log_resample(img, mask);
#endif
}

} // namespace

BENCHMARK(BM_polar_log_resample)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
