/*
 * Times OverSmart with one fixed set of parameters; only the image side comes from the benchmark's
 * argument, and the rate is given in pixels.
 */
#include "algorithms/filters/over_smart.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// NL 15, Gauss weights, windows shrinking by contrast.
void BM_over_smart_shrinking(benchmark::State &state) {
    bench::filter_input in(int(state.range(0)));
    for (auto _ : state)
        in.run([](auto &d, auto &b, auto &r) { OverSmart(d, b, r, 15, false, 3, 0.5f, false, 1, 1, 40.0f, 1); });
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

BENCHMARK(BM_over_smart_shrinking)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
