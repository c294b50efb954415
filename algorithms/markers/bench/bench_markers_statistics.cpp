// Markers statistics of 1000 markers on a 2048 x 2048 spot image (markers
// 40 px apart, so R is 20.48 and every large-window routine reduces).

#include "algorithms/markers/markers_statistics.h"

#include "../src/spot_peaks.h"
#include "../tests/spot_images.h"
#include "algorithms/core/ring_probes.h"

#include <algorithm>
#include <random>

#include <benchmark/benchmark.h>

namespace {

void BM_markers_statistics(benchmark::State &state) {
    samples::spot_recipe r;
    r.nx = r.ny = 2048;
    r.count = 1000;
    r.shape = samples::spot_shape::disc;
    r.size = 3;
    r.separation = 40;
    r.scales = {1.0f, 0.7f, 0.4f};
    const samples::spot_image s = samples::make_spot_image(r);
    const qor::markersArray m = samples::markers_at_spots(s);
    const int n = m.size();
    qor::arrayStore<int, 1> signs(n);
    qor::arrayStore<float, 1> intensities(n), diameters(n);
    int positive = 0, negative = 0;
    float min_d = 0, mean_d = 0, max_d = 0, mean_i = 0, min_i = 0;
    for (auto _ : state) {
        markers_statistics(s.data, s.bkgr, s.roi, m, signs, intensities, diameters, &positive,
                           &negative, &min_d, &mean_d, &max_d, &mean_i, &min_i);
        benchmark::DoNotOptimize(intensities.data);
    }
    state.counters["markers"] = double(n);
    state.counters["mean_diameter"] = mean_d;
}

BENCHMARK(BM_markers_statistics)->Unit(benchmark::kMillisecond);

// The peaks over the surrounding rings at R = 20.48 (rings 3, 5, ..., 19) on a
// 2048 x 2048 contrast image, processed where a random zone is set (70%):
// range(0) 1 from running extremes, 0 by ring_max_min at every pixel.
void BM_ring_peaks(benchmark::State &state) {
    const int n = 2048;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float_store K(n, n), G(n, n);
    bool_store bkgr(n, n), zone(n, n);
    for (std::uint64_t i = 0; i < K.count; ++i) {
        K.data[i] = u(rng);
        bkgr.data[i] = false;
        zone.data[i] = u(rng) < 0.7f;
    }
    for (auto _ : state) {
        if (state.range(0)) {
            algo::detail::spot_peaks(K, bkgr, zone, 3, 20, G);
        } else {
            G.fill(0.0f);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (zone(x, y) && K(x, y) >= 0.001f) {
                        float q = 0;
                        ring_max_min(K, x, y, 3, 20, q);
                        G(x, y) = std::max(0.0f, K(x, y) - q);
                    }
        }
        benchmark::DoNotOptimize(G.data);
    }
}

BENCHMARK(BM_ring_peaks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
