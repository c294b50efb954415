// detect_markers on a 2048 x 2048 image of dark dots, beside a blob detector.
#include "../../algorithms/bench/peer.h"
#include "api/image.h"
#include "qor/marker_detection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#ifdef VARNOK_HAVE_OPENCV
#include <opencv2/features2d.hpp>
#endif

namespace {

// Dark Gaussian dots (sigma 1 px) every 40 px on a noisy, sloping level.
qor::image dots(int n) {
    qor::image img(n, n);
    img.recreate(n, n);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The centre lies at (20.3, 19.6) of each 40-pixel cell, off the pixel grid, so the
            // centroids have a fractional part to recover. With n = 2048 there are 51 whole cells
            // each way, hence 2601 dots; the last 8 columns and rows hold no centre.
            const double dx = (x % 40) - 20.3, dy = (y % 40) - 19.6;
            // The level climbs from 100 to about 120 across the width, while each dot is up to 60
            // deep.
            img.data()(x, y) = float(100 + 0.01 * x - 60 * std::exp(-(dx * dx + dy * dy) / 2)) + noise(rng);
        }
    return img;
}

void BM_detect_markers(benchmark::State& state) {
    const int n = 2048;
    const qor::image source = dots(n);
    // Detection writes markers into its image, so it works on a copy and source stays as drawn for
    // the peer's input.
    qor::image img(source);
    qor::automark_options o;
    o.markers_width = int(state.range(0));
    int found = 0;
    auto ours = [&] { found = detect_markers(img, o); };
#ifdef VARNOK_HAVE_OPENCV
    cv::Mat gray(n, n, CV_8U);
    // Doubling spreads the values over the 8-bit range: the level of 100 to 120 becomes 200 to
    // 240, still below the clamp at 255.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            gray.at<unsigned char>(y, x) = (unsigned char)std::clamp(source.data_const()(x, y) * 2.0f, 0.0f, 255.0f);
    cv::SimpleBlobDetector::Params p;
    p.filterByColor = true;
    p.blobColor = 0;
    p.filterByArea = true;
    p.minArea = 2;
    // The area limit grows with the marker width: 144 for width 6 and 2304 for width 24.
    p.maxArea = float(4 * o.markers_width * o.markers_width);
    p.filterByCircularity = p.filterByInertia = p.filterByConvexity = false;
    cv::Ptr<cv::SimpleBlobDetector> detector = cv::SimpleBlobDetector::create(p);
    std::vector<cv::KeyPoint> keys;
    bench::run_with_peer(state, ours, [&] { detector->detect(gray, keys); });
    state.counters["peer_found"] = double(keys.size());
#else
    for (auto _ : state)
        ours();
#endif
    state.counters["found"] = found;
}
BENCHMARK(BM_detect_markers)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
