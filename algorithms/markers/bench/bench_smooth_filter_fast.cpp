// Large-scale smoothing by reduction on a 2048 x 2048 image.

#include "algorithms/markers/smooth_filter_fast.h"

#include "bench_image.h"

namespace {

// range(0): window.
void BM_smooth_filter_fast(benchmark::State &state) {
    bench::on_fresh_copies(state, 2048, [&](float_store &d, bool_store &b, bool_store &r) {
        smooth_filter_fast(d, b, r, int(state.range(0)));
    });
}

BENCHMARK(BM_smooth_filter_fast)->Arg(33)->Arg(99)->Unit(benchmark::kMillisecond);

} // namespace
