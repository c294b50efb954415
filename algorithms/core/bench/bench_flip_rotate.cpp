#include "algorithms/core/flip_rotate.h"

#include "bench_image.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// The float image with both masks, rotated or flipped in place by ours; the
// peer rotates or flips the same three planes into buffers of its own.
void BM_flip_rotate(benchmark::State& state) {
    const int n = int(state.range(0)), regime = int(state.range(1));
    float_store data = bench::random_image(n);
    bool_store bkgr = bench::random_mask(n, 0.2, 7), roi = bench::random_mask(n, 0.8, 8);
    qor::markersArray markers;
    for (int k = 0; k < 100; ++k)
        markers.add_xy(k, 2 * k, true, k + 1);
    auto ours = [&] { flip_rotate(data, bkgr, roi, markers, regime); };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat d(n, n, CV_32F, data.data), b(n, n, CV_8U, bkgr.data), r(n, n, CV_8U, roi.data);
    cv::Mat d2(n, n, CV_32F), b2(n, n, CV_8U), r2(n, n, CV_8U);
    auto peer = [&] {
        for (auto [src, dst] : {std::pair{&d, &d2}, {&b, &b2}, {&r, &r2}}) {
            if (regime == 1)
                cv::rotate(*src, *dst, cv::ROTATE_90_CLOCKWISE); // row 0 on top
            else
                cv::flip(*src, *dst, regime == 0 ? -1 : 1);
        }
    };
    bench::run_with_peer(state, ours, peer);
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_flip_rotate)
    ->ArgsProduct({{512, 2048}, {0, 1, 3}})
    ->ArgNames({"n", "regime"})
    ->Unit(benchmark::kMillisecond);

} // namespace
