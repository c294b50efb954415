// Region selection with only visible nodes over a wavy surface seen from above:
// the free-form outline and the rectangle over about 100,000 triangles, and the
// free-form outline against the plain triangle scan at 10,000 triangles.
#include "orvex/region_selection.h"

#include "api/field_data.h"
#include "api/field_selection.h"
#include "daxo/field_data.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// An n x n structured surface: 2 (n - 1)^2 triangles.
master_t surface(int n) {
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    master_t m;
    m.set_nodes_number(0, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = double(i) / (n - 1), y = double(j) / (n - 1);
            m.nodes[0].data[i + j * n] = V(x, y, 0.05 * std::sin(9 * x) * std::cos(7 * y));
        }
    m.set_topology(0, new qor::StructMesh(n, n));
    qor::add_cleared_selection(m);
    return m;
}

std::vector<qor::Line3> circle(int points) {
    std::vector<qor::Line3> rays;
    for (int k = 0; k < points; ++k) {
        const double a = 2 * M_PI * k / points;
        const double x = 0.5 + 0.3 * std::cos(a), y = 0.5 + 0.3 * std::sin(a);
        rays.push_back({V(x, y, 5), V(x, y, -5)});
    }
    return rays;
}

std::vector<qor::Line3> rectangle() {
    auto ray = [](double x, double y) { return qor::Line3{V(x, y, 5), V(x, y, -5)}; };
    return {ray(0.6, 0.6), ray(0.6, 0.9), ray(0.9, 0.9), ray(0.9, 0.6)};
}

// The free-form selection with every visibility answer from the plain scan.
void plain_free_form(master_t &m, const std::vector<qor::Line3> &rays) {
    const V u = (rays[1].p1 - rays[1].p0).normalized();
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int n = 0; n < m.nodes_number(b); ++n)
            if (region_contains(rays, m.nodes[b].data[n]) &&
                m.is_point_visible(-1, u, m.nodes[b].data[n], true))
                qor::select_node(m, b, n);
}

void BM_FreeFormOnlyVisible(benchmark::State &state) {
    master_t m = surface(int(state.range(0)));
    const auto rays = circle(40);
    for (auto _ : state)
        select_in_region(m, rays, region_shape::free_form, true, true, true);
    state.counters["triangles"] = 2.0 * (state.range(0) - 1) * (state.range(0) - 1);
}

void BM_RectangleOnlyVisible(benchmark::State &state) {
    master_t m = surface(int(state.range(0)));
    const auto rays = rectangle();
    for (auto _ : state)
        select_in_region(m, rays, region_shape::rectangle, true, true, true);
    state.counters["triangles"] = 2.0 * (state.range(0) - 1) * (state.range(0) - 1);
}

// ratio = hierarchy / plain scan.
void BM_FreeFormAgainstPlainScan(benchmark::State &state) {
    master_t m = surface(int(state.range(0)));
    const auto rays = circle(40);
    bench::run_with_peer(
        state, [&] { select_in_region(m, rays, region_shape::free_form, true, true, true); },
        [&] { plain_free_form(m, rays); });
    state.counters["triangles"] = 2.0 * (state.range(0) - 1) * (state.range(0) - 1);
}

// 225 x 225 nodes: 50,625 nodes, 100,352 triangles; 72 x 72: 10,082 triangles.
BENCHMARK(BM_FreeFormOnlyVisible)->Arg(225)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleOnlyVisible)->Arg(225)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeFormAgainstPlainScan)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
