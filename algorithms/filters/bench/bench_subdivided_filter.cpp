/*
 * Times subdivided_filter with a fixed number of iterations, so the work does not depend on
 * convergence.
 */
#include "algorithms/filters/subdivided_filter.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// Every pixel processed, no stop test; arguments: side, diameter, iterations.
void BM_subdivided_filter(benchmark::State &state) {
    const int n = int(state.range(0));
    bench::filter_input in(n);
    for (auto _ : state)
        in.run([&](auto &d, auto &b, auto &r) {
            // The filter takes iterations before diameter, the reverse of the argument list: {512,
            // 5, 3} means diameter 5 and 3 iterations.
            subdivided_filter(d, b, r, int(state.range(2)), float(state.range(1)), 0, 0.0f);
        });
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_subdivided_filter)
    ->Args({512, 5, 3})
    ->Args({2048, 5, 3})
    ->Unit(benchmark::kMillisecond);

} // namespace
