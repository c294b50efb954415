// The field filter: mesh mode on a 1000 x 1000 structured block (N max 10,
// Flat and Gauss), radius mode across 100 blocks of 10,000 nodes with about 10
// neighbours a node, and both against the plain form at 10,000 nodes.
#include "orvex/field_filter.h"
#include "orvex/field_filter_plain.h"

#include "peer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using V = qor::xyzVec<double>;

// tiles x tiles blocks of n x n nodes, side by side on a gently waving sheet
// with unit spacing, "Cp" a ripple with noise, normals from the grid.
filter_master sheet(int n, int tiles) {
    filter_master m;
    m.add_double_field()->set_name("Cp");
    auto *cp = static_cast<qor::Field<double, V> *>(m.fields[0]);
    unsigned noise = 12345;
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx) {
            const int b = m.blocks_number();
            m.set_nodes_number(b, n * n);
            m.set_topology(b, new qor::StructMesh(n, n));
            m.allocate_field_block(0, b);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const double x = tx * n + i, y = ty * n + j;
                    m.nodes[b].data[i + j * n] = V(x, y, 2 * std::sin(x / 50) * std::cos(y / 70));
                    noise = noise * 1103515245u + 12345u;
                    cp->value_at(b, i + j * n) =
                        std::sin(x / 20) + std::cos(y / 30) + double(noise >> 16) / 65536.0;
                }
        }
    m.compute_normals();
    return m;
}

FilterParams mesh_params(int method) {
    FilterParams p;
    p.maxNeighbours = 10;
    p.radius = 3;
    p.method = method;
    p.cosAngle = 0.9;
    return p;
}

// About 10 nodes of unit spacing lie closer than 1.8.
FilterParams radius_params() {
    FilterParams p;
    p.maxNeighbours = 10;
    p.radius = 1.8;
    p.cosAngle = 0.9;
    p.acrossBlocks = true;
    return p;
}

void run_fast(benchmark::State &state, filter_master &m, const FilterParams &p) {
    const int k = m.field_index("Cp");
    filter_master start;
    start.assign(m);
    for (auto _ : state) {
        state.PauseTiming();
        m.assign(start);
        state.ResumeTiming();
        filter_field(m, k, p, -1);
    }
    int64_t nodes = 0;
    for (int b = 0; b < m.blocks_number(); ++b)
        nodes += m.nodes[b].size;
    state.counters["nodes"] = double(nodes);
}

void BM_MeshMode1000x1000(benchmark::State &state) {
    filter_master m = sheet(1000, 1);
    run_fast(state, m, mesh_params(int(state.range(0))));
}

void BM_RadiusMode100Blocks(benchmark::State &state) {
    filter_master m = sheet(100, 10);
    run_fast(state, m, radius_params());
}

// ratio = fast / plain at 10,000 nodes.
void against_plain(benchmark::State &state, filter_master &m, const FilterParams &p) {
    const int k = m.field_index("Cp");
    filter_master start, plain;
    start.assign(m);
    plain.assign(m);
    bench::run_with_peer(
        state, [&] { filter_field(m, k, p, -1); },
        [&] { filter_plain::filter_field(plain, k, p, -1); }, [&] { m.assign(start); });
}

void BM_MeshModeAgainstPlain(benchmark::State &state) {
    filter_master m = sheet(100, 1);
    against_plain(state, m, mesh_params(int(state.range(0))));
}

void BM_RadiusModeAgainstPlain(benchmark::State &state) {
    filter_master m = sheet(50, 2);
    against_plain(state, m, radius_params());
}

// Arg: 0 Flat, 1 Gauss.
BENCHMARK(BM_MeshMode1000x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RadiusMode100Blocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeshModeAgainstPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RadiusModeAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
