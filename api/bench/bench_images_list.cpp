#include "bench_image.h"

#include "api/images_list.h"

#include <benchmark/benchmark.h>

namespace {

// What every image operation costs the undo history: a copy of the image, and
// the image program's trim to 20 records before each command.
void record_change_and_trim(benchmark::State& state) {
    const int n = int(state.range(0));
    qor::imagesList list(true);
    list.add(bench_image(n).release(), false);
    for (int k = 0; k < 20; ++k)
        list.record_change(true, "");
    for (auto _ : state) {
        list.record_change(true, "");
        list.trim_undo(20);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(list.current()->memory_size()));
}

} // namespace

BENCHMARK(record_change_and_trim)->ArgName("n")->Arg(2048)->Unit(benchmark::kMillisecond);
