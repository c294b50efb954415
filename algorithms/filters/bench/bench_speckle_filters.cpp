/*
 * Times speckle_cell_filter at one diameter on a small and a large image, reporting pixels as
 * items so that the two rates can be compared directly.
 */
#include "algorithms/filters/speckle_filters.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed; arguments: side, diameter.
void BM_speckle_cell_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    const float diameter = float(state.range(1));
    bench::filter_input in(n);
    for (auto _ : state)
        in.run([&](auto &d, auto &b, auto &r) { speckle_cell_filter(d, b, r, diameter, 1); });
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_speckle_cell_filter)->Args({512, 31})->Args({2048, 31})->Unit(benchmark::kMillisecond);

} // namespace
