/*
 * Times three queries that send the same ray through a large wavy surface: all intersections, the
 * field value at the hit and the nearest node. Each benchmark builds its mesh once, outside the
 * timed loop, and reports nodes per second.
 */
#include "api/field_pick.h"
#include "daxo/field_data.h"
#include "field_meshes.h"

#include <benchmark/benchmark.h>

namespace {

using field_bench::master_t;
using V = qor::xyzVec<double>;

// Arguments: 0 a visible structured block of 1000 x 1000 nodes, 1 two million
// triangles. The ray falls through the middle of the surface.
master_t make(const benchmark::State& state) {
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    master_t m = state.range(0) == 0 ? field_bench::structured(1000) : field_bench::triangles(1001);
    m.compute_normals();
    return m;
}

const qor::Line3 ray(V(0.5003, 0.5007, 1), V(0.5003, 0.5007, -1));

void intersect_ray(benchmark::State& state) {
    master_t m = make(state);
    std::vector<int> blocks;
    std::vector<double> t;
    for (auto _ : state) {
        // Clearing keeps the vectors' capacity, so later rounds need not allocate again.
        blocks.clear();
        t.clear();
        benchmark::DoNotOptimize(m.intersect_ray(ray, blocks, t));
    }
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
}
BENCHMARK(intersect_ray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void pick_value(benchmark::State& state) {
    master_t m = make(state);
    V point;
    double value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.pick_value("p", ray, 0, point, value, true));
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
}
BENCHMARK(pick_value)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void nearest_node(benchmark::State& state) {
    master_t m = make(state);
    int block = 0, node = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.nearest_node(0.01, ray, block, node, true));
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
}
BENCHMARK(nearest_node)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
