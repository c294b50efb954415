/*
 * Times deblur_1d on square images, with messages answered by a hook for the duration of the run.
 */
#include "algorithms/filters/deblur_1d.h"

#include "filter_input.h"

#include "daxo/messages.h"

#include <benchmark/benchmark.h>

namespace {

// Smear scale 5, 10 iterations along the rows.
void BM_deblur_1d(benchmark::State &state) {
    qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
    const int n = int(state.range(0));
    bench::filter_input in(n);
    for (auto _ : state) {
        // Every pass needs the unfiltered image again, or it would deblur its own result; this
        // copy is part of the measured time.
        in.data = in.input;
        deblur_1d(in.data, in.bkgr, in.roi, qor::markersArray{}, 5, 10);
        benchmark::DoNotOptimize(in.data.data);
    }
    qor::set_message_hook(nullptr);
    state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_deblur_1d)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
