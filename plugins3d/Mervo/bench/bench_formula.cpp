// Execute's node loop over one block of 1000 x 1000 nodes, beside a plain
// compiled loop over the same arrays with the same no-value and domain rules
// ("ratio" = ours / plain), and the per-node copy-and-reduce the same way.
#include "mervo/dlg_field_calculator.h"
#include "mervo/mervo_state.h"
#include "peer.h"

#include "daxo/field_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using V = qor::xyzVec<double>;
using mervo::master_t;
using field = qor::Field<double, V>;

constexpr int side = 1000;
constexpr double mark = -1e10;

// One data set serves both loops: the engine writes its results into field A, the plain loop into
// `out`. `a`, `b` and `c` point into the master's fields, so those fields must stay in place as
// long as the setup is used.
struct setup {
    master_t m;
    std::vector<double> a0, out;
    field *a, *b, *c;

    setup() {
        for (const char *name : {"A", "B", "C"})
            m.add_double_field()->set_name(name);
        const int n = side * side;
        m.set_nodes_number(0, n);
        m.set_topology(0, new qor::StructMesh(side, side));
        std::mt19937 rng(7);
        // With values from 0.1 to 3.0, B/C is at most 30 where C is not zero, so exp's limit of
        // 225 is not reached and a zero C is the one failing case.
        std::uniform_real_distribution<double> u(0.1, 3.0);
        for (int f = 0; f < 3; ++f)
            m.allocate_field_block(f, 0);
        a = static_cast<field *>(m.fields[0]);
        b = static_cast<field *>(m.fields[1]);
        c = static_cast<field *>(m.fields[2]);
        for (int k = 0; k < n; ++k) {
            // Node 2503 gets x = 503, y = 2 and z = 2.503.
            m.nodes[0].data[k] = V(k % side, k / side, 0.001 * k);
            a->value_at(0, k) = u(rng);
            b->value_at(0, k) = u(rng);
            // 1000 of the million nodes, those with x = 0, get a zero C and take the failure path
            // of the second formula.
            c->value_at(0, k) = k % 1000 == 0 ? 0.0 : u(rng);
        }
        a0.assign(a->blocks[0].data, a->blocks[0].data + n);
        out.resize(size_t(n));
        qor::get_field_data().families.clear();
        qor::get_field_data().families[qor::base_family_name()].shown = true;
    }
    // A is both operand and target of the formulas. With B = 1, A = 1 becomes 1.414 and,
    // unrestored, 1.732 on the next run.
    void restore() { std::memcpy(a->blocks[0].data, a0.data(), a0.size() * sizeof(double)); }
};

setup &data() {
    static setup s;
    return s;
}

const char *const formulas[] = {"sqrt(A*A+B*B)", "A*exp(-B/C)+Zi"};

void prepare(const char *formula) {
    // The editor can go at the end of this function because prepare_evaluation copies the names
    // and values.
    dlgFreeFormFunction editor;
    editor.set_variables();
    mervo::prepare_evaluation(formula, editor.formula_variables.names,
                              editor.formula_variables.values);
}

// The formulas written out, with the engine's domain tests: a failure gives
// the mark; a mark in A, B or C enters as the number it is.
void plain(int which) {
    setup &s = data();
    const double *a = s.a->blocks[0].data, *b = s.b->blocks[0].data, *c = s.c->blocks[0].data;
    const V *p = s.m.nodes[0].data;
    double *out = s.out.data();
    const int n = side * side;
    if (which == 0) {
        for (int k = 0; k < n; ++k) {
            const double r = a[k] * a[k] + b[k] * b[k];
            out[k] = r < 0 ? mark : std::sqrt(r);
        }
    } else {
        for (int k = 0; k < n; ++k) {
            if (c[k] == 0) {
                out[k] = mark;
                continue;
            }
            // B = 2 and C = 0.5 give t = -4. These tests must follow domain_failure, or the two
            // loops do different work.
            const double t = -1.0 * b[k] / c[k];
            out[k] = t < -225 || t > 225 ? mark : a[k] * std::exp(t) + p[k].z;
        }
    }
    // Nothing reads the results afterwards, so this keeps the optimizer from treating the loops as
    // dead.
    benchmark::DoNotOptimize(out);
}

void node_loop(benchmark::State &state, mervo::node_operation op) {
    const int which = int(state.range(0));
    setup &s = data();
    // The formula is compiled here, outside the measured calls.
    prepare(formulas[which]);
    state.SetLabel(formulas[which]);
    bench::run_with_peer(
        state, [&] { mervo::apply_to_nodes(op, s.m, "A", "B", "C", false, false, 0, 0); },
        [&] { plain(which); }, [&] { s.restore(); });
}

void execute_compiled(benchmark::State &state) {
    node_loop(state, mervo::op_formula);
}

void execute_reduced(benchmark::State &state) {
    node_loop(state, mervo::op_formula_by_reduction);
}

BENCHMARK(execute_compiled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(execute_reduced)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
