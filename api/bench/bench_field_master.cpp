/*
 * Times computing normals on a FieldMaster and assigning one to another, for a structured and a
 * triangle mesh of about a million nodes each. Rates are in nodes, not triangles.
 */
#include "field_meshes.h"

#include <benchmark/benchmark.h>

namespace {

using field_bench::master_t;

// Arguments: 0 a structured block of 1000 x 1000 nodes, 1 two million triangles.
master_t make(const benchmark::State& state) {
    return state.range(0) == 0 ? field_bench::structured(1000) : field_bench::triangles(1001);
}

void compute_normals(benchmark::State& state) {
    master_t m = make(state);
    // One untimed call first, so that first-time work stays out of the measurement.
    m.compute_normals();
    for (auto _ : state) {
        m.compute_normals();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
}
BENCHMARK(compute_normals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FieldMaster_assign(benchmark::State& state) {
    master_t source = make(state);
    source.compute_normals();
    // Kept across rounds, so only the first assign meets an empty target.
    master_t copy;
    for (auto _ : state) {
        copy.assign(source);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * source.nodes_number(0));
}
BENCHMARK(FieldMaster_assign)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
