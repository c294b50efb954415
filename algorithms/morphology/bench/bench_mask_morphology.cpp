// Boolean mask morphology on 2048 x 2048 masks: a disc whose outside is true,
// 0.1 % of the pixels flipped. Every round starts from the same mask and only
// the routine is timed. With OpenCV found, the same program runs its
// dilation, closing and opening with a rectangle of 2R + 1 on the same mask
// as 8-bit (one thread) and reports "ratio" = ours / theirs from the best
// times of both, taken in turns, and "agrees" = 1 when the masks match.
// wipe_closed_regions runs on a 512 x 512 mask of small true blobs.
#include "algorithms/morphology/mask_morphology.h"

#include "bench_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

double seconds(const std::function<void()> &f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times `op` on a fresh copy of `start` per round.
void run(benchmark::State &state, const bool_store &start,
         const std::function<void(bool_store &)> &op, bool_store &m) {
    for (auto _ : state) {
        m = start;
        state.SetIterationTime(seconds([&] { op(m); }));
        benchmark::DoNotOptimize(m.data[0]);
    }
}

#ifdef VARNOK_HAVE_OPENCV
// Ours on fresh copies against the peer, best times in turns.
void compare(benchmark::State &state, const bool_store &start,
             const std::function<void(bool_store &)> &op,
             const std::function<void(cv::Mat &)> &peer) {
    cv::setNumThreads(1);
    const int n = start.size[0];
    bool_store m;
    cv::Mat theirs;
    double ours_best = 1e300, peer_best = 1e300;
    for (int turn = 0; turn < 5; ++turn) {
        for (int k = 0; k < 3; ++k) {
            m = start;
            ours_best = std::min(ours_best, seconds([&] { op(m); }));
            peer_best = std::min(peer_best, seconds([&] { peer(theirs); }));
        }
    }
    state.counters["ratio"] = ours_best / peer_best;
    bool same = theirs.rows == n && theirs.cols == n;
    for (int y = 0; same && y < n; ++y)
        same = std::memcmp(theirs.ptr(y), m.row(y), std::size_t(n)) == 0;
    state.counters["agrees"] = same;
}
#endif

// Args: R and the operation: 0 mask_dilate of the true pixels, 1
// mask_open_close kind 0 (a closing), 2 kind 1 (an opening).
void BM_mask_growth(benchmark::State &state) {
    const int r = int(state.range(0)), op = int(state.range(1));
    const bool_store start = bench::noisy_disc(2048, 0.001);
    auto ours = [&](bool_store &m) {
        if (op == 0)
            mask_dilate(m, true, 8, 1, 2 * r + 1);
        else
            mask_open_close(m, op - 1, 8, 1, 2 * r + 1);
    };
    bool_store m;
    run(state, start, ours, m);
#ifdef VARNOK_HAVE_OPENCV
    const cv::Mat src(2048, 2048, CV_8U, start.data);
    const cv::Mat element =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    const int how = op == 0 ? cv::MORPH_DILATE : op == 1 ? cv::MORPH_CLOSE : cv::MORPH_OPEN;
    compare(state, start, ours, [&](cv::Mat &out) { cv::morphologyEx(src, out, how, element); });
#endif
}
BENCHMARK(BM_mask_growth)
    ->ArgNames({"R", "op"})
    ->ArgsProduct({{1, 5, 25}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_mask_majority_filter(benchmark::State &state) {
    const int r = int(state.range(0));
    const bool_store start = bench::noisy_disc(2048, 0.001);
    bool_store m;
    run(
        state, start, [&](bool_store &m) { mask_majority_filter(m, 8, 1, 2 * r + 1); }, m);
}
BENCHMARK(BM_mask_majority_filter)
    ->ArgNames({"R"})
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// False with true discs of radius 1 to 4, about one per 16 x 16 pixels.
bool_store blobs(int n) {
    bool_store m(n, n);
    m.fill(false);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> at(0, n - 1), radius(1, 4);
    for (int k = 0; k < n * n / 256; ++k) {
        const int cx = at(rng), cy = at(rng), r = radius(rng);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, n - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, n - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m(x, y) = true;
    }
    return m;
}

void BM_wipe_closed_regions(benchmark::State &state) {
    const int r = int(state.range(0));
    const bool_store start = blobs(512);
    bool_store m;
    run(
        state, start, [&](bool_store &m) { wipe_closed_regions(m, true, 1, 2 * r + 1); }, m);
}
BENCHMARK(BM_wipe_closed_regions)
    ->ArgNames({"R"})
    ->Arg(49)
    ->Arg(499)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
