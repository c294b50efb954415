#include "api/field_section.h"
#include "daxo/field_data.h"
#include "field_meshes.h"

#include <benchmark/benchmark.h>

namespace {

using field_bench::master_t;
using V = qor::xyzVec<double>;

// Arguments: 0 a visible structured block of 1000 x 1000 nodes, 1 two million
// triangles, each with normals. The cut runs across the middle of the surface.
void section(benchmark::State& state) {
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    master_t m = state.range(0) == 0 ? field_bench::structured(1000) : field_bench::triangles(1001);
    m.compute_normals();
    const qor::Quad3 cut = qor::quad_from_points(V(0.5003, -1, -1), V(0.5003, 2, -1),
                                                 V(0.5003, 2, 1), V(0.5003, -1, 1));
    std::vector<qor::FieldPolyline> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.section("p", cut, 0, out, true));
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
    state.counters["polylines"] = double(out.size());
}
BENCHMARK(section)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
