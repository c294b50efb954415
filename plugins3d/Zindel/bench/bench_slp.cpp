// The SLP benchmarks of surface_bench.h: two facets a cell at precision 6
// fixed.
#include "surface_bench.h"
#include "zindel/io_zindel.h"

namespace {

const surface_bench::format slp = {write_slp, read_slp, surface_bench::scratch("slp"), 6, false};

void write_grid(benchmark::State &state) {
    surface_bench::write_grid(state, slp);
}
void read_grid(benchmark::State &state) {
    surface_bench::read_grid(state, slp);
}

} // namespace

BENCHMARK(write_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Unit(benchmark::kMillisecond);
