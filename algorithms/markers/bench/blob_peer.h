#pragma once
// The marker searches' peer: the blob detector of the features module (when
// the benchmark links it) on the spot image scaled to 8 bits outside the
// timing. Records "ratio" and the found rates and mean centre errors of both.

#include "../tests/spot_images.h"
#include "api/markers.h"
#include "best_ratio.h"
#include "peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

#ifdef VARNOK_HAVE_OPENCV_FEATURES2D
#include <opencv2/features2d.hpp>
#endif

namespace bench {

// The detector takes an image-sized buffer per threshold level. Left to the C
// library's default, each may be mapped and faulted in afresh, and its time
// then swings tenfold from run to run on this machine; buffers kept on the
// heap time it at its best.
inline const bool blob_peer_heap = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

// Times ours (which fills `markers`) beside the detector looking for bright
// blobs of 3 to max_area pixels. with_best_ratio: also the best times taken
// in turns, since the machine is shared.
inline void run_with_blob_peer(benchmark::State &state, const samples::spot_image &s,
                               float max_area, const std::function<void()> &ours,
                               const qor::markersArray &markers, bool with_best_ratio = false) {
#ifdef VARNOK_HAVE_OPENCV_FEATURES2D
    const int nx = s.data.size[0], ny = s.data.size[1];
    float lo = 1e30f, hi = -1e30f;
    for (std::uint64_t k = 0; k < s.data.count; ++k) {
        lo = std::min(lo, s.data.data[k]);
        hi = std::max(hi, s.data.data[k]);
    }
    cv::Mat eight(ny, nx, CV_8U);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            eight.at<unsigned char>(y, x) =
                (unsigned char)std::clamp((s.data(x, y) - lo) * 255.0f / (hi - lo), 0.0f, 255.0f);
    cv::SimpleBlobDetector::Params p;
    p.filterByColor = true;
    p.blobColor = 255;
    p.filterByArea = true;
    p.minArea = 3;
    p.maxArea = max_area;
    p.filterByCircularity = false;
    p.filterByInertia = false;
    p.filterByConvexity = false;
    p.minThreshold = 10;
    p.maxThreshold = 250;
    cv::Ptr<cv::SimpleBlobDetector> detector = cv::SimpleBlobDetector::create(p);
    std::vector<cv::KeyPoint> keys;
    auto peer = [&] { detector->detect(eight, keys); };
    run_with_peer(state, ours, peer);
    if (with_best_ratio)
        state.counters["best_ratio"] = best_ratio(ours, peer);
    std::vector<double> px, py;
    for (const cv::KeyPoint &k : keys) {
        px.push_back(k.pt.x);
        py.push_back(k.pt.y);
    }
    const samples::spot_score theirs = samples::score_positions(s, px, py);
    state.counters["peer_found"] = theirs.found_rate(s);
    state.counters["peer_mean_err"] = theirs.mean_error;
#else
    (void)max_area;
    (void)with_best_ratio;
    for (auto _ : state)
        ours();
#endif
    const samples::spot_score sc = samples::score_markers(s, markers);
    state.counters["ours_found"] = sc.found_rate(s);
    state.counters["ours_mean_err"] = sc.mean_error;
}

} // namespace bench
