// Counting the closed reference regions, beside a 4-connected labelling of the
// same mask.
#include "tarnis/pipeline/single_paint_references.h"

#include "peer.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct mask {
    float_store data;
    bool_store bkgr, roi;
    explicit mask(int n) : data(n, n), bkgr(n, n), roi(n, n) {
        std::fill_n(data.data, data.count, 0.0f);
        std::fill_n(bkgr.data, bkgr.count, false);
        std::fill_n(roi.data, roi.count, false);
    }
};

// 11 round blobs of a tenth of the side across.
void blobs(mask &m, int n) {
    const int r = n / 20;
    for (int k = 0; k < 11; ++k) {
        const int cx = (k % 4) * n / 4 + n / 8, cy = (k / 4) * n / 3 + n / 6;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m.roi(x, y) = true;
    }
}

// One path down a column and up the next, the columns joined alternately at
// the bottom and the top.
void serpentine(mask &m, int n) {
    for (int x = 1; x < n - 1; ++x)
        for (int y = 1; y < n - 1; ++y)
            m.roi(x, y) = x % 2 == 1 || (x % 4 == 2 ? y == n - 2 : y == 1);
}

void count(benchmark::State &state, void (*shape)(mask &, int)) {
    const int n = int(state.range(0));
    mask m(n);
    shape(m, n);
    int result = 0;
    auto ours = [&] { result = count_closed_regions(m.data, m.bkgr, m.roi); };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat image(n, n, CV_8U), labels;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image.at<unsigned char>(y, x) = m.roi(x, y) ? 1 : 0;
    auto peer = [&] { benchmark::DoNotOptimize(cv::connectedComponents(image, labels, 4)); };
    bench::run_with_peer(state, ours, peer);
#else
    for (auto _ : state)
        ours();
#endif
    state.counters["regions"] = result;
}

void blob_mask(benchmark::State &state) {
    count(state, blobs);
}
void serpentine_mask(benchmark::State &state) {
    count(state, serpentine);
}
BENCHMARK(blob_mask)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(serpentine_mask)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
