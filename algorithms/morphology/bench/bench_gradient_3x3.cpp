// 3x3 gradients of kinds 3 (Sobel), 7 (Volterra) and 8 (Prewitt) on random
// float images. With OpenCV found, kind 3 is timed against its Sobel
// derivatives and their magnitude on the same input (one thread): "ratio" =
// ours / theirs ("best_ratio" from the best times of both, taken in turns). Each round works in
// place on the last one's result (the cost does not depend on the values).
#include "algorithms/morphology/gradient_3x3.h"

#include "bench_image.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Args: size, kind.
void BM_gradient_3x3(benchmark::State &state) {
    const int n = int(state.range(0)), kind = int(state.range(1));
    float_store data = bench::random_image(n);
    const bool_store background = bench::random_mask(n, 0.0, 2);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    auto ours = [&] {
        gradient_3x3(data, background, roi, kind);
        benchmark::DoNotOptimize(data.data[0]);
    };
#ifdef VARNOK_HAVE_OPENCV
    if (kind == 3) {
        cv::setNumThreads(1);
        const cv::Mat src(n, n, CV_32F, data.data);
        cv::Mat gx, gy, out;
        auto peer = [&] {
            cv::Sobel(src, gx, CV_32F, 1, 0, 3);
            cv::Sobel(src, gy, CV_32F, 0, 1, 3);
            cv::magnitude(gx, gy, out);
            benchmark::DoNotOptimize(out.data);
        };
        bench::run_with_peer(state, ours, peer);
        state.counters["best_ratio"] = bench::best_ratio(ours, peer);
        return;
    }
#endif
    for (auto _ : state)
        ours();
}
BENCHMARK(BM_gradient_3x3)
    ->ArgNames({"n", "kind"})
    ->ArgsProduct({{512, 2048}, {3, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
