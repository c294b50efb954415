// Calculate's two passes over a 1000 x 1000 structured block and over 2,000,000
// triangles, and the pressure-port correction with 100 three-coordinate markers
// on a surface of 1,000,000 triangles; each time over the time it may take
// ("ratio": 0.1 s for the loads, 1 s for the correction); the loads also
// element by element on one thread.
#include "tools/loads.h"
#include "tools/pressure_port.h"

#include "daxo/field_data.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

using V = qor::xyzVec<double>;
using tools::master_t;

void show_all() {
    qor::get_field_data().families.clear();
    qor::get_field_data().families[qor::base_family_name()].shown = true;
}

// A wavy n x n sheet with "Cp" and normals up; as triangles when asked.
master_t sheet(int n, bool triangles) {
    master_t m;
    m.set_nodes_number(0, n * n);
    for (int k = 0; k < n * n; ++k) {
        const double x = k % n, y = k / n;
        m.nodes[0].data[k] = V(x, y, 0.1 * std::sin(0.01 * x) * std::cos(0.013 * y));
    }
    if (triangles) {
        auto *t = new qor::UnstructMeshElement<3>(0, -1);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int a = i + j * n;
                t->elements.push_back({a, a + 1, a + n + 1});
                t->elements.push_back({a, a + n + 1, a + n});
            }
        m.set_topology(0, t);
    } else {
        m.set_topology(0, new qor::StructMesh(n, n));
    }
    m.add_double_field()->set_name("Cp");
    m.allocate_field_block(0, 0);
    auto *cp = static_cast<qor::Field<double, V> *>(m.fields[0]);
    for (int k = 0; k < n * n; ++k)
        cp->blocks[0].data[k] = 0.001 * (k % 997);
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(1, 0);
    auto *normals = static_cast<qor::Field<V, V> *>(m.fields[1]);
    for (int k = 0; k < n * n; ++k)
        normals->blocks[0].data[k] = V(0, 0, 1);
    show_all();
    return m;
}

template <class F> void against_limit(benchmark::State &state, double limit, F run) {
    double total = 0;
    long calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        ++calls;
    }
    state.counters["ratio"] = total / double(calls) / limit;
}

using pass_t = bool (*)(master_t &, const tools::airdyn_par &, bool, tools::load_results &);

void both_passes(benchmark::State &state, pass_t pass) {
    // 1000 x 1000 nodes; 1001 x 1001 nodes make 2,000,000 triangles.
    const bool triangles = state.range(0) != 0;
    master_t m = sheet(triangles ? 1001 : 1000, triangles);
    tools::airdyn_par par;
    against_limit(state, 0.1, [&] {
        tools::load_results body, closed;
        pass(m, par, false, body);
        pass(m, par, true, closed);
        benchmark::DoNotOptimize(closed.Ms);
    });
}

void loads(benchmark::State &state) { both_passes(state, tools::integrate_loads); }

// The same passes element by element on one thread, for comparison.
void loads_plain(benchmark::State &state) { both_passes(state, tools::integrate_loads_plain); }

void pressure_ports(benchmark::State &state) {
    master_t m = sheet(708, true); // about 1,000,000 triangles
    qor::markersArray markers;
    for (int k = 0; k < 100; ++k)
        markers.add_full(7.1 * k + 0.3, 6.9 * k + 0.4, 0.05, 0.5, true, k + 1);
    against_limit(state, 1.0, [&] {
        tools::pport_results r;
        tools::pressure_port_correction(m, "Cp", markers, 2, 1, true, "Cp_pp", r, false);
        benchmark::DoNotOptimize(r.a0);
    });
}

BENCHMARK(loads)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(loads_plain)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pressure_ports)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
