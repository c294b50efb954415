// The automatic marker search on synthetic spot images beside a blob detector.

#include "algorithms/automark_driver.h"

#include "../tests/spot_images.h"
#include "best_ratio.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#ifdef VARNOK_HAVE_OPENCV_FEATURES2D
#include <opencv2/features2d.hpp>
#endif

namespace {

// range(0): side; range(1): spot count (size 5: Gaussian spots of sigma 1.25).
void BM_automark_driver(benchmark::State &state) {
    samples::spot_recipe r;
    r.nx = r.ny = int(state.range(0));
    r.count = int(state.range(1));
    r.size = 1.25;
    r.ground = 200;
    const samples::spot_image s = samples::make_spot_image(r);
    qor::markersArray markers;
    auto ours = [&] {
        automark_driver(s.data, s.bkgr, s.roi, markers, 5.0f, 1, 0, 0.1f, 1, 0, 1000);
    };
    // Both detectors go through the same score against the same image s; who prefixes the counter
    // names, so the two results stand side by side in one row.
    auto score = [&](const std::vector<double> &x, const std::vector<double> &y, const char *who) {
        const samples::spot_score sc = samples::score_positions(s, x, y);
        state.counters[std::string(who) + "_found"] = sc.found_rate(s);
        state.counters[std::string(who) + "_mean_err"] = sc.mean_error;
    };
#ifdef VARNOK_HAVE_OPENCV_FEATURES2D
    // The peer sees the image scaled to 8 bits, made outside the timing.
    float lo = 1e30f, hi = -1e30f;
    // The scaling below divides by hi - lo, so the image must hold at least two different values.
    // With lo = 200 and hi = 1200, a pixel of 700 becomes 127.5 and is cut to 127.
    for (std::uint64_t k = 0; k < s.data.count; ++k) {
        lo = std::min(lo, s.data.data[k]);
        hi = std::max(hi, s.data.data[k]);
    }
    cv::Mat eight(r.ny, r.nx, CV_8U);
    for (int y = 0; y < r.ny; ++y)
        for (int x = 0; x < r.nx; ++x)
            eight.at<unsigned char>(y, x) =
                (unsigned char)std::clamp((s.data(x, y) - lo) * 255.0f / (hi - lo), 0.0f, 255.0f);
    // The detector's defaults look for dark blobs of at least 25 pixels, which would pass over
    // small bright spots; hence the colour 255 and the area range from 3 to 200.
    cv::SimpleBlobDetector::Params p;
    p.filterByColor = true;
    p.blobColor = 255;
    p.filterByArea = true;
    p.minArea = 3;
    p.maxArea = 200;
    p.filterByCircularity = false;
    p.filterByInertia = false;
    p.filterByConvexity = false;
    p.minThreshold = 10;
    p.maxThreshold = 250;
    cv::Ptr<cv::SimpleBlobDetector> detector = cv::SimpleBlobDetector::create(p);
    std::vector<cv::KeyPoint> keys;
    auto peer = [&] { detector->detect(eight, keys); };
    // The benchmark loop runs in here, and a state allows only one such loop. best_ratio therefore
    // keeps its own clock: 4 turns of one warm-up and 3 timed calls, 16 calls for each side.
    bench::run_with_peer(state, ours, peer);
    // The machine is shared: best times taken in turns.
    state.counters["best_ratio"] = bench::best_ratio(ours, peer);
    std::vector<double> px, py;
    for (const cv::KeyPoint &k : keys) {
        px.push_back(k.pt.x);
        py.push_back(k.pt.y);
    }
    score(px, py, "peer");
#else
    for (auto _ : state)
        ours();
#endif
    std::vector<double> x, y;
    for (const marker &m : markers.markers) {
        x.push_back(m.x);
        y.push_back(m.y);
    }
    score(x, y, "ours");
}

// At side 512, 1000 spots leave about 262 pixels for each; at side 2048, about 4194.
BENCHMARK(BM_automark_driver)
    ->ArgsProduct({{512, 2048}, {100, 1000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
