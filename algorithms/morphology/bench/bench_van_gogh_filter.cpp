// van_gogh_filter on float images of 512 and 2048 pixels square, curved
// strokes in the adaptive mode with locator 5, for the stroke length / thickness
// pairs 5 / 3 and 31 / 7 (and 91 / 31 on 512 only), without and with alpha
// trimming (ratio 0.5). The longest strokes run a single round.
#include "algorithms/morphology/van_gogh_filter.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

// Args: size, L, T0, trimming.
void BM_van_gogh_filter(benchmark::State &state) {
    const int n = int(state.range(0)), L = int(state.range(1)), T0 = int(state.range(2));
    const bool trim = state.range(3) != 0;
    bench::filter_input in(n);
    for (auto _ : state)
        in.run([&](float_store &d, const bool_store &b, const bool_store &r) {
            van_gogh_filter(d, b, r, L, 0, 5, 0, T0, trim, 0.5f);
        });
}
BENCHMARK(BM_van_gogh_filter)
    ->ArgNames({"n", "L", "T0", "trim"})
    ->ArgsProduct({{512}, {5}, {3}, {0, 1}})
    ->ArgsProduct({{512}, {31}, {7}, {0, 1}})
    ->ArgsProduct({{2048}, {5}, {3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_van_gogh_filter)
    ->ArgNames({"n", "L", "T0", "trim"})
    ->ArgsProduct({{2048}, {31}, {7}, {0, 1}})
    ->ArgsProduct({{512}, {91}, {31}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
