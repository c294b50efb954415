// The marker searches that keep present markers, and the marker revision by
// local fit, on synthetic spot images. No peer: no library runs these
// searches as they stand here.

#include "algorithms/markers/automark_precise.h"
#include "algorithms/markers/automark_variants.h"
#include "algorithms/markers/revise_markers_fit.h"

#include "../tests/spot_images.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

samples::spot_image image(int side, int count, double sigma) {
    samples::spot_recipe r;
    r.nx = r.ny = side;
    r.count = count;
    r.size = sigma;
    r.ground = 200;
    r.separation = std::max(20.0, 5 * sigma);
    r.border = std::max(16.0, 3 * sigma + 4);
    return samples::make_spot_image(r);
}

void found_counters(benchmark::State &state, const samples::spot_image &s,
                    const qor::markersArray &m, std::size_t from = 0) {
    std::vector<double> x, y;
    for (std::size_t k = from; k < m.markers.size(); ++k) {
        x.push_back(m.markers[k].x);
        y.push_back(m.markers[k].y);
    }
    const samples::spot_score sc = samples::score_positions(s, x, y);
    state.counters["found"] = sc.found_rate(s);
    state.counters["extra"] = sc.extra;
    state.counters["mean_err"] = sc.mean_error;
}

// range(0): side; range(1): R. 100 Gaussian spots of sigma R / 2.
void BM_automark_precise(benchmark::State &state) {
    const int R = int(state.range(1));
    const samples::spot_image s = image(int(state.range(0)), 100, R / 2.0);
    qor::markersArray m;
    for (auto _ : state) {
        m.markers.clear();
        automark_precise(s.data, s.bkgr, s.roi, m, float(R), 4.0f, 1.0f, 1);
    }
    found_counters(state, s, m);
}
BENCHMARK(BM_automark_precise)
    ->Args({512, 5})
    ->Args({512, 20})
    ->Args({2048, 5})
    ->Args({2048, 20})
    ->Unit(benchmark::kMillisecond);

// 2048 x 2048, 1000 spots of sigma 1.25, J 5; each run on a fresh copy,
// since the drawing mode may write into the data.
template <class Search> void on_thousand_spots(benchmark::State &state, Search search) {
    const samples::spot_image s = image(2048, 1000, 1.25);
    qor::markersArray m;
    for (auto _ : state) {
        state.PauseTiming();
        float_store d;
        d = s.data;
        m.markers.clear();
        state.ResumeTiming();
        search(d, s, m);
    }
    found_counters(state, s, m);
}

void BM_automark_tophat(benchmark::State &state) {
    on_thousand_spots(state,
                      [](float_store &d, const samples::spot_image &s, qor::markersArray &m) {
                          automark_tophat(d, s.bkgr, s.roi, m, 5.0f, 4.0f, 1.0f, 1, 0);
                      });
}
BENCHMARK(BM_automark_tophat)->Unit(benchmark::kMillisecond);

void BM_automark_driver_8bit(benchmark::State &state) {
    on_thousand_spots(
        state, [](float_store &d, const samples::spot_image &s, qor::markersArray &m) {
            automark_driver_8bit(d, s.bkgr, s.roi, m, 5.0f, 1, 0, 0.1f, 1, 0, 0, 1000);
        });
}
BENCHMARK(BM_automark_driver_8bit)->Unit(benchmark::kMillisecond);

// range(0): mode (0, 1 fit; 2 the model search); range(1): R; range(2): markers.
// Markers start 0.3 px off their spots; the image is 512 x 512 (1024 for R 20).
void BM_revise_markers_fit(benchmark::State &state) {
    const int mode = int(state.range(0)), R = int(state.range(1)), count = int(state.range(2));
    const samples::spot_image s = image(R >= 20 ? 1024 : 512, count, R / 2.0);
    qor::markersArray start;
    for (std::size_t k = 0; k < s.cx.size(); ++k)
        start.add_xy(s.cx[k] - 0.3, s.cy[k], true, 0);
    qor::markersArray m;
    for (auto _ : state) {
        m = start;
        if (mode == 2)
            revise_markers_fit_alt(s.data, s.bkgr, s.roi, m, 1, R, 2);
        else
            revise_markers_fit(s.data, s.bkgr, s.roi, m, 1, R, mode);
    }
    found_counters(state, s, m);
}
BENCHMARK(BM_revise_markers_fit)
    ->Args({0, 5, 100})
    ->Args({0, 20, 100})
    ->Args({1, 5, 100})
    ->Args({1, 20, 100})
    ->Args({2, 5, 100})
    ->Args({2, 20, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
