// SPE images read through read_image and written through write_image, each
// with the ratio to its limit: a plain read of the file and the conversion of
// its counts to floats, or the conversion of floats to counts and a plain
// write of the same bytes.
#include "../../frame/bench/file_bench.h"

namespace {

constexpr std::size_t header = 4100;

void spe_read(benchmark::State& state) { file_bench::counts_read(state, "spe", header); }
void spe_write(benchmark::State& state) { file_bench::counts_write(state, "spe", header); }

} // namespace

BENCHMARK(spe_read)
    ->ArgName("n")
    ->Arg(512)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(spe_write)->ArgName("n")->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
