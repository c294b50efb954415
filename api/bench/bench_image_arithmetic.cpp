/*
 * Times adding one square test image to another; the target is not reset between rounds, so each
 * sum builds on the last.
 */
#include "bench_image.h"

#include <benchmark/benchmark.h>

namespace {

void add_image(benchmark::State& state) {
    const int n = int(state.range(0));
    auto target = bench_image(n), operand = bench_image(n);
    for (auto _ : state) {
        target->add_image(*operand);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n);
}

} // namespace

BENCHMARK(add_image)->ArgName("n")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
