// The quick filter on one 1000 x 1000 structured block with a 5 x 5 and a
// 101 x 101 window, flat and Gauss, and beside the node-by-node walk
// (ratio = row-wise sums / plain walk; the 101 x 101 window on a 200 x 200
// block to keep the walk short).
#include "../tests/quick_filter_plain.h"

#include "orvex/quick_filter.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;

// Values in [-1, 1] with about one hole in ten.
master_t block(int n) {
    master_t m;
    m.set_nodes_number(0, n * n);
    m.set_topology(0, new qor::StructMesh(n, n));
    m.add_double_field()->set_name("Cp");
    m.allocate_field_block(0, 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-1, 1);
    auto *f = static_cast<scalar_field *>(m.fields[0]);
    for (int i = 0; i < n * n; ++i)
        f->value_at(0, i) = rng() % 10 == 0 ? 0 : value(rng);
    return m;
}

QuickFilterParams window(int side, int method) {
    QuickFilterParams p;
    p.windowX = p.windowY = side;
    p.minValue = -0.9;
    p.maxValue = 0.9;
    p.darningPercent = 50;
    p.method = method;
    return p;
}

// args: block side, window side, method.
void BM_QuickFilter(benchmark::State &state) {
    const master_t source = block(int(state.range(0)));
    master_t m = source;
    const QuickFilterParams p = window(int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        m.assign(source);
        state.ResumeTiming();
        quick_filter(m, 0, p);
    }
    state.counters["nodes"] = double(state.range(0)) * double(state.range(0));
}

void BM_QuickFilterAgainstPlainWalk(benchmark::State &state) {
    const master_t source = block(int(state.range(0)));
    master_t m = source;
    const QuickFilterParams p = window(int(state.range(1)), int(state.range(2)));
    bench::run_with_peer(
        state, [&] { quick_filter(m, 0, p); },
        // The walk's time hardly depends on the values: it filters in place.
        [&] { orvex_test::quick_filter_plain(m, 0, p); }, [&] { m.assign(source); });
}

BENCHMARK(BM_QuickFilter)
    ->Args({1000, 5, 0})
    ->Args({1000, 5, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFilter)
    ->Args({1000, 101, 0})
    ->Args({1000, 101, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QuickFilterAgainstPlainWalk)
    ->Args({1000, 5, 0})
    ->Args({1000, 5, 1})
    ->Args({200, 101, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
