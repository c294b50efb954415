/*
 * Times LocalContrastEnh on a 512 x 512 image for nl 9 and 35.
 */
#include "algorithms/filters/local_contrast.h"

#include "filter_input.h"

#include "daxo/messages.h"

#include <benchmark/benchmark.h>

namespace {

void BM_local_contrast(benchmark::State &state) {
    // Set before the loop and removed after it, so the hook covers all timed passes and nothing
    // beyond.
    qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
    bench::filter_input in(512);
    const int nl = int(state.range(0));
    for (auto _ : state)
        in.run([nl](auto &d, auto &b, auto &r) { LocalContrastEnh(d, b, r, nl, 3.0f, 1, 1.0f); });
    qor::set_message_hook(nullptr);
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

BENCHMARK(BM_local_contrast)->Arg(9)->Arg(35)->Unit(benchmark::kMillisecond);

} // namespace
