// MyCannyWQ on float images of 512 and 2048 pixels square, NL 3 and 5, with
// every switch off and with every switch on. With OpenCV found, NL 3 with the
// switches off is timed against its Canny detector (aperture 3, one thread) on
// the image converted to 8 bits beforehand: "ratio" = ours / theirs
// ("best_ratio" from the best times of both, taken in turns).
#include "algorithms/morphology/canny_contour.h"

#include "bench_image.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Soft shapes under mild noise, 0 ... 255: edges along outlines, not everywhere.
float_store scene(int n) {
    float_store s = bench::random_image(n, 5);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / float(n), v = float(y) / float(n);
            float t = 100.0f + 60.0f * std::sin(9.0f * u) * std::cos(7.0f * v);
            if ((int(u * 8) + int(v * 8)) % 2 == 0)
                t += 50.0f;
            s(x, y) = t + 0.02f * s(x, y);
        }
    return s;
}

// Args: size, NL, switches (0 all off, 1 all on).
void BM_MyCannyWQ(benchmark::State &state) {
    const int n = int(state.range(0)), NL = int(state.range(1));
    const bool on = state.range(2) != 0;
    const float_store input = scene(n);
    float_store data(n, n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 1), roi = bench::random_mask(n, 1.0, 2);
    auto ours = [&] {
        data = input;
        MyCannyWQ(data, bkgr, roi, NL, on, on, on, 1.0f, on, on);
        benchmark::DoNotOptimize(data.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    if (NL == 3 && !on) {
        cv::setNumThreads(1);
        cv::Mat bytes;
        cv::Mat(n, n, CV_32F, input.data).convertTo(bytes, CV_8U);
        cv::Mat edges;
        auto peer = [&] {
            cv::Canny(bytes, edges, 20.0, 50.0, 3);
            benchmark::DoNotOptimize(edges.data);
        };
        bench::run_with_peer(state, ours, peer);
        state.counters["best_ratio"] = bench::best_ratio(ours, peer);
        return;
    }
#endif
    for (auto _ : state)
        ours();
}
BENCHMARK(BM_MyCannyWQ)
    ->ArgNames({"n", "NL", "on"})
    ->ArgsProduct({{512, 2048}, {3, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
