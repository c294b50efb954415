// Destruct Mesh on 100 structured blocks of 100 x 100 nodes and on one block
// of 1000 x 1000, beside the form that copies the whole master for every block
// ("ratio"); Redirect Normal on the large block with two user functions, its
// time over the 50 ms it may take ("ratio").
#include "klaro/destruct_mesh.h"
#include "klaro/redirect_normal.h"

#include "daxo/field_data.h"
#include "peer.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using V = qor::xyzVec<double>;
using klaro::master_t;

master_t grid(int blocks, int n, int functions) {
    master_t m;
    for (int f = 0; f < functions; ++f)
        m.add_double_field()->set_name("f" + std::to_string(f));
    for (int b = 0; b < blocks; ++b) {
        m.set_nodes_number(b, n * n);
        for (int k = 0; k < n * n; ++k)
            m.nodes[b].data[k] = V(k % n, k / n, 0.001 * k);
        m.set_topology(b, new qor::StructMesh(n, n));
        for (int f = 0; f < functions; ++f) {
            m.allocate_field_block(f, b);
            auto *field = static_cast<qor::Field<double, V> *>(m.fields[size_t(f)]);
            for (int k = 0; k < n * n; ++k)
                field->value_at(b, k) = k + f;
        }
    }
    qor::get_field_data().families.clear();
    qor::get_field_data().families[qor::base_family_name()].shown = true;
    return m;
}

void restore(master_t &m, int n) {
    for (int b = 0; b < m.blocks_number(); ++b)
        m.set_topology(b, new qor::StructMesh(n, n));
}

// Each block read from a copy of the whole master, then re-meshed.
void whole_copy_form(master_t &m) {
    for (int b = 0; b < m.blocks_number(); ++b) {
        master_t snapshot(m);
        benchmark::DoNotOptimize(snapshot.topology(b));
        klaro::destruct_mesh(m, 3, b);
    }
}

void destruct(benchmark::State &state) {
    const int blocks = int(state.range(0)), n = int(state.range(1));
    master_t m = grid(blocks, n, 1), peer = grid(blocks, n, 1);
    bench::run_with_peer(
        state, [&] { klaro::destruct_mesh(m, 3, -1); },
        [&] {
            restore(peer, n);
            whole_copy_form(peer);
        },
        [&] { restore(m, n); });
}

void redirect(benchmark::State &state) {
    master_t m = grid(1, 1000, 2);
    double total = 0;
    long calls = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        klaro::redirect_normals(m);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += s;
        ++calls;
        state.SetIterationTime(s);
    }
    state.counters["ratio"] = total / double(calls) / 0.050;
}

BENCHMARK(destruct)->Args({100, 100})->Args({1, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(redirect)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
