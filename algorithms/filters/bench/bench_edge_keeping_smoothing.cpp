#include "algorithms/filters/edge_keeping_smoothing.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// IHSL 9, width 1, one pass: ring radii 4 down to 1, then the 3 x 3 median.
void BM_conservative_smoothing(benchmark::State &state) {
    bench::filter_input in(int(state.range(0)));
    for (auto _ : state)
        in.run([](auto &d, auto &b, auto &r) { ConservativeSmoothing(d, b, r, 9, 1, 1); });
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

BENCHMARK(BM_conservative_smoothing)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
