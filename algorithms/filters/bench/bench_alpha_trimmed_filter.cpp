#include "algorithms/filters/alpha_trimmed_filter.h"

#include "filter_input.h"
#include "median_peer.h"

#include <benchmark/benchmark.h>

namespace {

using filter_fn = void (*)(float_store &, const bool_store &, const bool_store &, float, float,
                           int);

// Diameter 15, alpha 0.5: Gauss-weighted trimmed means of 177 values.
template <filter_fn Filter> void BM_alpha_trimmed(benchmark::State &state) {
    bench::filter_input in(int(state.range(0)));
    for (auto _ : state)
        in.run([](auto &d, auto &b, auto &r) { Filter(d, b, r, 0.5f, 15.0f, 1); });
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// Alpha 0 at diameter 5: the median of the 21-value disc, in place as the
// median filter's benchmark runs; the peer's window is the 5 x 5 square.
void BM_alpha_trimmed_median(benchmark::State &state) {
    const int n = int(state.range(0));
    bench::filter_input in(n);
    in.data = in.input;
    auto ours = [&] {
        alpha_trimmed_filter(in.data, in.bkgr, in.roi, 0.0f, 5.0f, 1);
        benchmark::DoNotOptimize(in.data.data);
    };
    bench::run_beside_median_5(state, ours, in.input);
}

BENCHMARK(BM_alpha_trimmed<alpha_trimmed_filter>)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_alpha_trimmed<alpha_trimmed_filter_alt>)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_alpha_trimmed_median)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
