#pragma once
// A median benchmark beside the peer's 5 x 5 median blur of the same n x n
// input ("ratio" ours over the peer's); ours alone where the peer is absent.
// n * n items per call.

#include "algorithms/core/mask_arithmetic.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <functional>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace bench {

inline void run_beside_median_5(benchmark::State &state, const std::function<void()> &ours,
                                const float_store &input) {
    const int n = input.size[0];
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F, input.data), dst(n, n, CV_32F);
    run_with_peer(state, ours, [&] {
        cv::medianBlur(src, dst, 5);
        benchmark::DoNotOptimize(dst.data);
    });
#else
    for (auto _ : state)
        ours();
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

} // namespace bench
