#include "algorithms/camera/filter_image.h"

#include "api/image.h"
#include "bench_image.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Every pixel good and inside the ROI; arguments: side, method, window.
void BM_filter_image(benchmark::State &state) {
    const int n = int(state.range(0)), method = int(state.range(1)), w = int(state.range(2));
    const float_store input = bench::random_image(n);
    qor::image img(n, n);
    img.fill_background(false);
    img.fill_roi(true);
    qor::filter_options o;
    o.method_id = method;
    o.dx = o.dy = w;
    // The input restored before each call: outside the timed part where a peer
    // runs beside (the peer writes another image).
    auto restore = [&] { std::copy_n(input.data, input.count, img.data().data); };
    auto ours = [&] {
        filter_image(img, o);
        benchmark::DoNotOptimize(img.data().data);
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat src(n, n, CV_32F, input.data), dst(n, n, CV_32F);
    // Median of floats only up to 5 x 5 in the peer.
    const int side = method == 4 ? std::min(w, 5) : w;
    bench::run_with_peer(
        state, ours,
        [&] {
            if (method == 4)
                cv::medianBlur(src, dst, side);
            else if (method == 1)
                cv::blur(src, dst, cv::Size(side, side));
            else
                cv::GaussianBlur(src, dst, cv::Size(side, side), 0);
            benchmark::DoNotOptimize(dst.data);
        },
        restore);
#else
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        ours();
    }
#endif
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_filter_image)
    ->ArgsProduct({{512, 2048}, {1, 2, 3, 4}, {3, 9}})
    ->Unit(benchmark::kMillisecond);

} // namespace
