#include "algorithms/filters/round_gauss_filter.h"

#include "best_ratio.h"
#include "filter_input.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Every pixel processed; arguments: side, diameter, rational weight (0 or 1).
void BM_round_gauss_filter_3d(benchmark::State &state) {
    const int n = int(state.range(0));
    const float diameter = float(state.range(1));
    const bool rational = state.range(2) != 0;
    const float height = 50.0f;
    bench::filter_input in(n);
    auto ours = [&] {
        in.run([&](auto &d, auto &b, auto &r) {
            round_gauss_filter_3d(d, b, r, 1, diameter, height, rational);
        });
    };
#ifdef VARNOK_HAVE_OPENCV
    if (!rational) {
        // The same weights: exp(-(dx^2 + dy^2) / R^2) and exp(-(dv / height)^2).
        const int R = (int(diameter + 0.5) + 1) / 2;
        cv::Mat src(n, n, CV_32F, in.input.data), dst(n, n, CV_32F);
        auto peer = [&] {
            cv::bilateralFilter(src, dst, 2 * R + 1, height / std::sqrt(2.0), R / std::sqrt(2.0));
            benchmark::DoNotOptimize(dst.data);
        };
        for (auto _ : state)
            ours();
        // In turns with the peer, so that the machine's load counts alike.
        state.counters["ratio"] = bench::best_ratio(ours, peer, 3);
        state.SetItemsProcessed(state.iterations() * n * n);
        return;
    }
#endif
    for (auto _ : state)
        ours();
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_round_gauss_filter_3d)
    ->Args({512, 31, 1})
    ->Args({512, 31, 0})
    ->Args({2048, 31, 1})
    ->Args({2048, 31, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
