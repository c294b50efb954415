// Resizing a random float image to half and to double its size with the
// bilinear type; the peer resizes the same input bilinearly.
#include "algorithms/markers/image_resize.h"

#include "bench_image.h"
#include "best_ratio.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// range(0): source side; range(1): 0 halves, 1 doubles.
void BM_image_resize(benchmark::State &state) {
    const int n = int(state.range(0)), n1 = state.range(1) ? 2 * n : n / 2;
    const float_store source = bench::random_image(n);
    const bool_store bkgr = bench::random_mask(n, 0.0, 2), roi = bench::random_mask(n, 1.0, 3);
    qor::markersArray markers, out_markers;
    float_store out(n1, n1);
    bool_store out_bkgr, out_roi;
    auto ours = [&] {
        ImageResize(source, bkgr, roi, markers, out, out_bkgr, out_roi, out_markers, 1);
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F, source.data), dst;
    auto peer = [&] { cv::resize(src, dst, cv::Size(n1, n1), 0, 0, cv::INTER_LINEAR); };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * std::int64_t(n1) * n1);
}

BENCHMARK(BM_image_resize)
    ->ArgsProduct({{512, 2048}, {0, 1}})
    ->ArgNames({"n", "double"})
    ->Unit(benchmark::kMillisecond);

} // namespace
