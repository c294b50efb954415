// The VRML benchmarks of surface_bench.h: two triangles a cell at precision 17
// scientific.
#include "surface_bench.h"
#include "wenlo/io_wenlo.h"

namespace {

const surface_bench::format vrml = {write_vrml, read_vrml, surface_bench::scratch("wrl"), 17, true};

void write_grid(benchmark::State &state) {
    surface_bench::write_grid(state, vrml);
}
void read_grid(benchmark::State &state) {
    surface_bench::read_grid(state, vrml);
}

} // namespace

BENCHMARK(write_grid)->Unit(benchmark::kMillisecond);
BENCHMARK(read_grid)->Unit(benchmark::kMillisecond);
