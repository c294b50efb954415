/*
 * Times writing a mesh of about a million nodes with its field to an XML file, overwriting the
 * same path each round.
 */
#include "api/field_xml.h"
#include "field_meshes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Arguments: 0 a structured block of 1000 x 1000 nodes, 1 two million triangles.
void write_field_xml(benchmark::State& state) {
    field_bench::master_t m =
        state.range(0) == 0 ? field_bench::structured(1000) : field_bench::triangles(1001);
    m.compute_normals(); // internal: not written
    const qor::ambient_flow<double> ambient;
    const qor::mesh_features<double> features;
    // The process id keeps benchmarks running at the same time from writing to one file.
    const std::string path = "/tmp/bench_field_xml_" + std::to_string(getpid()) + ".xyz";
    for (auto _ : state)
        qor::write_field_xml(path, m, ambient, features, 6, std::ios::fixed);
    // Removed after the timed loop, so deletion is not measured.
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * m.nodes_number(0));
}
BENCHMARK(write_field_xml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
