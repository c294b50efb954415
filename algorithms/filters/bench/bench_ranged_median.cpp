/*
 * Times RangedMedian with fixed parameters at two image sides; a rate that drops at 2048 points to
 * memory rather than to the window's work.
 */
#include "algorithms/filters/ranged_median.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// NL 7 with scale 1: 618 weighted samples per full window.
void BM_ranged_median(benchmark::State &state) {
    bench::filter_input in(int(state.range(0)));
    for (auto _ : state)
        in.run([](auto &d, auto &b, auto &r) { RangedMedian(d, b, r, 7, 1, 1.0f); });
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

BENCHMARK(BM_ranged_median)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
