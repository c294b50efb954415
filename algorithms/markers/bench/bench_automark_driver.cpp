// The automatic marker search on synthetic spot images beside a blob detector.

#include "algorithms/markers/automark_driver.h"

#include "blob_peer.h"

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
    bench::run_with_blob_peer(state, s, 200, ours, markers, true);
}

BENCHMARK(BM_automark_driver)
    ->ArgsProduct({{512, 2048}, {100, 1000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
