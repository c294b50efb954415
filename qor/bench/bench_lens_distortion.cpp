// correct_lens_distortion on 2048 x 2048, beside a cubic remap over a map built beforehand.
#include "../../algorithms/bench/peer.h"
#include "api/camera_features.h"
#include "api/image.h"
#include "qor/lens_distortion.h"

#include <benchmark/benchmark.h>
#include <cmath>
#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The argument picks the strength of the distortion. At the far corner r2 is about 2.14e6, so the
// weak case scales the offset from the centre by about 1.02 and the strong one by 1 + 0.214 +
// 0.456, about 1.67.
void BM_correct_lens_distortion(benchmark::State& state) {
    const int n = 2048;
    qor::image source(n, n);
    source.recreate(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            source.data()(x, y) = float(100 * std::sin(x / 17.0) * std::cos(y / 23.0));
    qor::image target(source);
    qor::cameraFeatures cam;
    cam.cx = 1010.5;
    cam.cy = 1030.25;
    const bool strong = state.range(0) != 0;
    cam.a2 = strong ? 1e-7 : 1e-8;
    cam.a4 = strong ? 1e-13 : 0.0;
    auto ours = [&] { correct_lens_distortion(source, target, cam); };
#ifdef VARNOK_HAVE_OPENCV
    // The matrix wraps the pixels of source without copying them, so source has to stay alive and
    // unmoved during the run.
    cv::Mat src(n, n, CV_32F, source.data().data), dst;
    cv::Mat mx(n, n, CV_32F), my(n, n, CV_32F);
    // The map is filled outside the timed calls, so the peer is timed on the remap alone.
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

} // namespace
