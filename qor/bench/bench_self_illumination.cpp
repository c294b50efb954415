// self_illumination_correction on two facing curved sheets.
#include "api/field_master.h"
#include "daxo/field_data.h"
#include "qor/self_illumination.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using vec = qor::xyzVec<double>;

void BM_self_illumination(benchmark::State& state) {
    const int nodes = int(state.range(0));
    // Two square sheets share the nodes, and rounding down loses some: 2000 gives side 31 and 1922
    // nodes, which is why the counter reports 2 * side * side.
    const int side = int(std::sqrt(nodes / 2.0));
    qor::FieldMaster<vec> m;
    qor::get_field_data().families.clear();
    // The family table is global; both blocks belong to "sheet", which must be shown for them to
    // count as visible.
    qor::get_field_data().families["sheet"].shown = true;
    for (int b = 0; b < 2; ++b) {
        m.set_nodes_number(b, side * side);
        m.set_topology(b, new qor::StructMesh(side, side));
        m.set_block_family(b, "sheet");
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                // The sheets bend towards each other at their edges but never meet: at side 31, z
                // reaches about 0.48 against a spacing of 15.5.
                const double z = 0.002 * ((i - side / 2.0) * (i - side / 2.0));
                m.nodes[b].data[i + j * side] = vec(i, j, b == 0 ? z : side / 2.0 - z);
            }
    }
    auto* f = m.add_double_field();
    f->set_name("f");
    auto* n = m.add_vector_field();
    n->set_name("$_N");
    for (int b = 0; b < 2; ++b) {
        // Fields are numbered in the order they were added, 0 for f and 1 for the vectors, and
        // their blocks need storage before the loop fills them.
        m.allocate_field_block(0, b);
        m.allocate_field_block(1, b);
        for (int k = 0; k < side * side; ++k) {
            f->blocks[b].data[k] = 1.0;
            n->blocks[b].data[k] = vec(0, 0, b == 0 ? 1 : -1);
        }
    }
    const bool check = state.range(1) != 0;
    // Results go to "f_si", so f stays the same input for each pass.
    for (auto _ : state)
        self_illumination_correction(m, "f", 1.0, check);
    state.counters["nodes"] = 2 * side * side;
    qor::get_field_data().families.clear();
}
BENCHMARK(BM_self_illumination)
    ->Args({2000, 0})
    ->Args({8000, 0})
    ->Args({2000, 1})
    ->Args({8000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
