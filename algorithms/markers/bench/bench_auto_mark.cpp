// Auto Mark on synthetic spot images beside a blob detector.

#include "algorithms/markers/auto_mark.h"

#include "blob_peer.h"

namespace {

// range(0): side; range(1): spot count; range(2): marker size. Gaussian spots
// of sigma size / 5, at least 2 size + 2 apart (fewer when they do not fit) and
// 2 size from the edges: nearer, the revision's search reaches the band where
// the whole-image median leaves the background at 0, and takes that edge for
// the spot.
void BM_auto_mark(benchmark::State &state) {
    const double size = double(state.range(2));
    samples::spot_recipe r;
    r.nx = r.ny = int(state.range(0));
    r.count = int(state.range(1));
    r.size = size / 5;
    r.ground = 100;
    r.contrast = 100;
    r.separation = 2 * size + 2;
    r.border = 2 * size;
    const samples::spot_image s = samples::make_spot_image(r);
    state.counters["spots"] = double(s.cx.size());
    qor::markersArray markers;
    auto ours = [&] { auto_mark(s.data, s.bkgr, s.roi, markers, 1, size, 0.5f); };
    bench::run_with_blob_peer(state, s, float(4 * size * size), ours, markers, true);
}

BENCHMARK(BM_auto_mark)
    ->Args({512, 100, 10})
    ->Args({512, 500, 10})
    ->Args({2048, 100, 10})
    ->Args({2048, 500, 10})
    ->Args({2048, 100, 30})
    ->Unit(benchmark::kMillisecond);

} // namespace
