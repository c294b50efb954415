/*
 * Times AdaptiveCWM on a 512 x 512 image at weight 0.5 for a small and a large nl; counting pixels
 * as items makes their rates comparable.
 */
#include "algorithms/filters/adaptive_cwm.h"

#include "filter_input.h"

#include <benchmark/benchmark.h>

namespace {

void BM_adaptive_cwm(benchmark::State &state) {
    bench::filter_input in(512);
    const int nl = int(state.range(0));
    for (auto _ : state)
        in.run([nl](auto &d, auto &b, auto &r) { AdaptiveCWM(d, b, r, nl, 0.5f); });
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

BENCHMARK(BM_adaptive_cwm)->Arg(7)->Arg(35)->Unit(benchmark::kMillisecond);

} // namespace
