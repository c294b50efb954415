// Grey-level morphology with a disc element on random float images, all
// pixels processed or 30 % in the background. With OpenCV found, the same
// program times its dilation and morphology operations with an elliptic
// element of the same size on the same input (one thread) and reports
// "ratio" = ours / theirs ("best_ratio" from the best times of both, taken in
// turns). The cost does not depend on the values, so each
// round filters the result of the last one in place.
#include "algorithms/morphology/morph_filter_set.h"

#include "bench_image.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Args: size, code, diameter, masked. Code 15 is open_close_filter.
void BM_morph_filter_set(benchmark::State &state) {
    const int n = int(state.range(0)), code = int(state.range(1)), d = int(state.range(2));
    float_store data = bench::random_image(n);
    const bool_store background = bench::random_mask(n, state.range(3) != 0 ? 0.3 : 0.0, 2);
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    auto ours = [&] {
        if (code == 15)
            open_close_filter(data, background, roi, float(d));
        else
            morph_filter_set(data, background, roi, float(d), code);
        benchmark::DoNotOptimize(data.data[0]);
    };
#ifdef VARNOK_HAVE_OPENCV
    // both sides on all threads
    const cv::Mat src(n, n, CV_32F, data.data);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(d, d));
    cv::Mat out, tmp;
    auto peer = [&] {
        switch (code) {
        case 1:
            cv::dilate(src, out, element);
            break;
        case 7:
            cv::morphologyEx(src, out, cv::MORPH_GRADIENT, element);
            break;
        case 11:
            cv::morphologyEx(src, out, cv::MORPH_TOPHAT, element);
            break;
        default: // erosion of the dilation, then dilation of the erosion
            cv::morphologyEx(src, tmp, cv::MORPH_CLOSE, element);
            cv::morphologyEx(tmp, out, cv::MORPH_OPEN, element);
        }
        benchmark::DoNotOptimize(out.data);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
#else
    for (auto _ : state)
        ours();
#endif
}
BENCHMARK(BM_morph_filter_set)
    ->ArgNames({"n", "code", "d", "masked"})
    ->ArgsProduct({{512, 2048}, {1, 7, 11}, {3, 11, 51}, {0, 1}})
    ->ArgsProduct({{512, 2048}, {15}, {11}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
