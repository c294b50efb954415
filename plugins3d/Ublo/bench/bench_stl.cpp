// The STL benchmarks of surface_bench.h: two facets a cell at precision 6
// fixed.
#include "surface_bench.h"
#include "ublo/io_ublo.h"

namespace {

const surface_bench::format stl = {write_stl, read_stl, surface_bench::scratch("stl"), 6, false};

void write_grid(benchmark::State &state) {
    surface_bench::write_grid(state, stl);
}
void read_grid(benchmark::State &state) {
    surface_bench::read_grid(state, stl);
}

} // namespace

BENCHMARK(write_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Unit(benchmark::kMillisecond);
