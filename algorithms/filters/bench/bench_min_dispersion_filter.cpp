/*
 * Times min_dispersion_filter at two image sides with the same segment length and direction step,
 * which shows how the cost grows with the pixel count.
 */
#include "algorithms/filters/min_dispersion_filter.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed; arguments: side, segment length, direction step.
void BM_min_dispersion_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    bench::filter_input in(n);
    for (auto _ : state)
        in.run([&](auto &d, auto &b, auto &r) {
            min_dispersion_filter(d, b, r, 1, int(state.range(1)), int(state.range(2)));
        });
    // The 64-bit iteration count comes first, so the whole product is formed in 64 bits.
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_min_dispersion_filter)
    ->Args({512, 15, 10})
    ->Args({2048, 15, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
