// correct_lens_distortion on 2048 x 2048, beside a cubic remap over a map built beforehand,
// and alone with a given number of row workers (how it scales).
#include "../../algorithms/bench/peer.h"
#include "algorithms/row_workers.h"
#include "api/camera_features.h"
#include "api/image.h"
#include "qor/lens_distortion.h"

#include <benchmark/benchmark.h>
#include <cmath>
#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int n = 2048;

// A smooth image and a mild (a2 only) or strong (a2 and a4, corners off the image) lens.
struct lens_case {
    qor::image source{n, n};
    qor::image target{n, n};
    qor::cameraFeatures cam;

    explicit lens_case(bool strong) {
        source.recreate(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                source.data()(x, y) = float(100 * std::sin(x / 17.0) * std::cos(y / 23.0));
        target = source;
        cam.cx = 1010.5;
        cam.cy = 1030.25;
        cam.a2 = strong ? 1e-7 : 1e-8;
        cam.a4 = strong ? 1e-13 : 0.0;
    }
};

void BM_correct_lens_distortion(benchmark::State& state) {
    lens_case c(state.range(0) != 0);
    auto ours = [&] { correct_lens_distortion(c.source, c.target, c.cam); };
#ifdef VARNOK_HAVE_OPENCV
    const qor::cameraFeatures& cam = c.cam;
    cv::Mat src(n, n, CV_32F, c.source.data().data), dst;
    cv::Mat mx(n, n, CV_32F), my(n, n, CV_32F);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double r2 = (x - cam.cx) * (x - cam.cx) + (y - cam.cy) * (y - cam.cy);
            const double t = 1 + cam.a2 * r2 + cam.a4 * r2 * r2;
            mx.at<float>(y, x) = float(cam.cx + t * (x - cam.cx));
            my.at<float>(y, x) = float(cam.cy + t * (y - cam.cy));
        }
    bench::run_with_peer(state, ours, [&] { cv::remap(src, dst, mx, my, cv::INTER_CUBIC); });
#else
    for (auto _ : state)
        ours();
#endif
}
BENCHMARK(BM_correct_lens_distortion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arguments: strong, row workers.
void BM_correct_lens_distortion_workers(benchmark::State& state) {
    lens_case c(state.range(0) != 0);
    algo::detail::force_row_workers(int(state.range(1)));
    for (auto _ : state)
        correct_lens_distortion(c.source, c.target, c.cam);
    algo::detail::force_row_workers(0);
}
BENCHMARK(BM_correct_lens_distortion_workers)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
