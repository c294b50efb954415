// Marker centres for 1000 markers on a 2048 x 2048 spot image.

#include "algorithms/markers/revise_marker_centers.h"

#include "../tests/spot_images.h"

#include <benchmark/benchmark.h>

namespace {

// range(0): marker size R.
void BM_revise_marker_centers(benchmark::State &state) {
    samples::spot_recipe r;
    r.nx = r.ny = 2048;
    r.count = 1000;
    r.size = 1.2;
    r.separation = 40;
    const samples::spot_image s = samples::make_spot_image(r);
    const qor::markersArray start = samples::markers_at_spots(s, 0.3, -0.3);
    for (auto _ : state) {
        // Each pass starts from a new copy, since the call works on m itself; reusing one list
        // would feed later passes already revised centres. The copying falls inside the timing.
        qor::markersArray m = start;
        revise_marker_centers(s.data, s.bkgr, s.roi, m, 1, double(state.range(0)));
        benchmark::DoNotOptimize(m.markers.data());
    }
    // Counts the spots of the image, not the entries left in a revised list.
    state.counters["markers"] = double(s.cx.size());
}

BENCHMARK(BM_revise_marker_centers)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
