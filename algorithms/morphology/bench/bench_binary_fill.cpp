// Growing and mending a background mask on 512 x 512 and 2048 x 2048: a disc
// of non-background pixels with 0.1 % of the pixels flipped, the ROI full.
// Every call starts from a fresh copy of the mask. With OpenCV found, the same
// program dilates the non-background pixels of the same mask as 8-bit (one
// thread): an ellipse of 2R + 1 for the filling, a 3 x 3 rectangle ten times
// for the spreading, and reports "ratio" = ours / theirs ("best_ratio" from
// the best times of both, taken in turns) and, for the spreading, "agrees" = 1
// when the masks match.
#include "algorithms/morphology/binary_fill.h"

#include "bench_image.h"
#include "best_ratio.h"

#include <benchmark/benchmark.h>

#include <functional>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Ours on a fresh copy per call, against the peer when there is one.
void time_mask(benchmark::State &state, int n, const std::function<void(bool_store &)> &op,
               [[maybe_unused]] int peer_kind, [[maybe_unused]] int peer_size) {
    const bool_store start = bench::noisy_disc(n, 0.001);
    bool_store m;
    auto ours = [&] {
        m = start;
        op(m);
        benchmark::DoNotOptimize(m.data);
    };
#ifdef VARNOK_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat src(n, n, CV_8U), out;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            src.at<unsigned char>(y, x) = start(x, y) ? 0 : 1;
    const cv::Mat element = cv::getStructuringElement(
        peer_kind == 0 ? cv::MORPH_ELLIPSE : cv::MORPH_RECT, cv::Size(peer_size, peer_size));
    const int times = peer_kind == 0 ? 1 : 10;
    auto peer = [&] {
        cv::dilate(src, out, element, cv::Point(-1, -1), times);
        benchmark::DoNotOptimize(out.data);
    };
    bench::run_with_peer(state, ours, peer);
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
    if (peer_kind == 1) {
        bool same = true;
        for (int y = 0; same && y < n; ++y)
            for (int x = 0; same && x < n; ++x)
                same = (out.at<unsigned char>(y, x) != 0) == !m(x, y);
        state.counters["agrees"] = same;
    }
#else
    for (auto _ : state)
        ours();
#endif
}

// Args: size, R.
void BM_binary_fill_4conn(benchmark::State &state) {
    const int n = int(state.range(0)), r = int(state.range(1));
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    time_mask(
        state, n, [&](bool_store &m) { binary_fill_4conn(m, roi, float(r)); }, 0, 2 * r + 1);
}
BENCHMARK(BM_binary_fill_4conn)
    ->ArgNames({"n", "R"})
    ->ArgsProduct({{512, 2048}, {5, 49}})
    ->Unit(benchmark::kMillisecond);

// Args: size; radius 10, connectivity 8.
void BM_binary_spreading(benchmark::State &state) {
    const int n = int(state.range(0));
    const bool_store roi = bench::random_mask(n, 1.0, 4);
    time_mask(
        state, n, [&](bool_store &m) { binary_spreading(m, roi, 10, 8); }, 1, 3);
}
BENCHMARK(BM_binary_spreading)->ArgNames({"n"})->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// Args: size; length 9, 5 iterations.
void BM_binary_mending(benchmark::State &state) {
    const int n = int(state.range(0));
    const bool_store start = bench::noisy_disc(n, 0.05);
    bool_store m;
    for (auto _ : state) {
        m = start;
        binary_mending(m, 9, 5);
        benchmark::DoNotOptimize(m.data);
    }
}
BENCHMARK(BM_binary_mending)->ArgNames({"n"})->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
