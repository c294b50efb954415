// Precise positioning of 1000 markers on a 2048 x 2048 spot image.

#include "algorithms/markers/revise_markers.h"

#include "../tests/spot_images.h"

#include <benchmark/benchmark.h>

namespace {

// range(0): marker size R.
void BM_revise_markers(benchmark::State &state) {
    samples::spot_recipe r;
    r.nx = r.ny = 2048;
    r.count = 1000;
    r.size = 1.25;
    r.separation = 40;
    const samples::spot_image s = samples::make_spot_image(r);
    const qor::markersArray start = samples::markers_at_spots(s, 0.3, -0.3);
    for (auto _ : state) {
        // The copy keeps every iteration on the same start positions, so the timings stay
        // comparable; its cost is part of the measured time.
        qor::markersArray m = start;
        revise_markers(s.data, s.bkgr, s.roi, m, 1, double(state.range(0)));
        benchmark::DoNotOptimize(m.markers.data());
    }
}

// Two runs on the same recipe: R = 5, then 20, half the separation of 40.
BENCHMARK(BM_revise_markers)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
