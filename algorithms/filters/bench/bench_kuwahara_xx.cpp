/*
 * Times KuwaharaFilterXX on a 512 x 512 image once for each of the models 0, 1 and 2.
 */
#include "algorithms/filters/kuwahara_xx.h"

#include "filter_input.h"

#include "daxo/messages.h"

#include <benchmark/benchmark.h>

namespace {

// NL 15, NM 7 in the model given; the geometry reports are answered silently.
void BM_kuwahara_xx(benchmark::State &state) {
    qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
    bench::filter_input in(512);
    const int model = int(state.range(0));
    for (auto _ : state)
        in.run([model](auto &d, auto &b, auto &r) { KuwaharaFilterXX(d, b, r, 15, 7, 1, model); });
    // Removes the hook, which would otherwise go on answering messages for benchmarks run later in
    // the same process.
    qor::set_message_hook(nullptr);
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

BENCHMARK(BM_kuwahara_xx)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
