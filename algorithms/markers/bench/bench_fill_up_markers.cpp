// Filling 1000 marker spots of a 2048 x 2048 image.

#include "algorithms/markers/fill_up_markers.h"

#include "../tests/spot_images.h"

#include <benchmark/benchmark.h>

namespace {

void BM_fill_up_markers(benchmark::State &state) {
    samples::spot_recipe r;
    r.nx = r.ny = 2048;
    r.count = 1000;
    r.shape = samples::spot_shape::disc;
    r.size = 2.5;
    const samples::spot_image s = samples::make_spot_image(r);
    // The markers come from the same spot list as the image, so each one sits on a disc.
    const qor::markersArray m = samples::markers_at_spots(s);
    float_store d(2048, 2048);
    for (auto _ : state) {
        state.PauseTiming();
        // Filling writes into d; without a fresh copy, later iterations would work on spots
        // already filled.
        d = s.data;
        state.ResumeTiming();
        fill_up_markers(d, s.bkgr, s.roi, m, 10);
    }
}

BENCHMARK(BM_fill_up_markers)->Unit(benchmark::kMillisecond);

} // namespace
