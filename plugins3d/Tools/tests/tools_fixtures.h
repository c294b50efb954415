#pragma once

// Small surfaces for the loads and the pressure-port tests: planes, a closed
// cube of structured faces, and the families shown or hidden for one test.
#include "daxo/messages.h"
#include "field_fixture.h"
#include "tools/field_access.h"

#include <string>
#include <vector>

namespace tools_test {

using namespace field_fixture;

// Blocks of the base family are shown, those of the family "off" hidden.
struct shown_families {
    families_guard guard{{"*Base*", true}, {"off", false}};
};

// Function `name` on block b, every node at `value`.
inline void fill(master_t &m, const std::string &name, int b, double value) {
    int k = m.field_index(name);
    if (k < 0)
        k = add_scalar(m, name);
    set_values(m, k, b, std::vector<double>(size_t(m.nodes_number(b)), value));
}

// The value at node n of block b of function `name`.
inline double &at(master_t &m, const std::string &name, int b, int n) {
    return static_cast<scalar_field *>(m.find_field(name))->blocks[b].data[n];
}

// The unit cube [0, 1]^3 as six structured faces of n x n nodes, all turned
// the same way, "Cp" = cp everywhere.
inline master_t cube(int n, double cp) {
    master_t m;
    const double s = 1.0 / (n - 1);
    const V x(s, 0, 0), y(0, s, 0), z(0, 0, s);
    plane(m, 0, n, n, V(0, 0, 0), y, x);
    plane(m, 1, n, n, V(0, 0, 1), x, y);
    plane(m, 2, n, n, V(0, 0, 0), x, z);
    plane(m, 3, n, n, V(0, 1, 0), z, x);
    plane(m, 4, n, n, V(0, 0, 0), z, y);
    plane(m, 5, n, n, V(1, 0, 0), y, z);
    for (int b = 0; b < 6; ++b)
        fill(m, "Cp", b, cp);
    return m;
}

} // namespace tools_test

namespace tools_test {

// The texts shown through qor::message while it lives.
struct shown_messages {
    std::vector<std::string> texts;
    shown_messages() {
        qor::set_message_hook([this](qor::message_kind, const std::string &t) {
            texts.push_back(t);
            return false;
        });
    }
    ~shown_messages() { qor::set_message_hook(nullptr); }
};

// "$_N" on block b, every node's normal n.
inline void set_normals(master_t &m, int b, V n) {
    int k = m.field_index("$_N");
    if (k < 0) {
        m.add_vector_field()->set_name("$_N");
        k = int(m.fields.size()) - 1;
    }
    m.allocate_field_block(k, b);
    auto *f = static_cast<vector_field *>(m.fields[size_t(k)]);
    std::fill(f->blocks[b].data, f->blocks[b].data + m.nodes_number(b), n);
}

// The cube with outward normals.
inline master_t cube_with_normals(int n, double cp) {
    master_t m = cube(n, cp);
    const V out[6] = {V(0, 0, -1), V(0, 0, 1), V(0, -1, 0), V(0, 1, 0), V(-1, 0, 0), V(1, 0, 0)};
    for (int b = 0; b < 6; ++b)
        set_normals(m, b, out[b]);
    return m;
}

// A flat n x n block at height z, nodes one apart, "Cp" = 10 z + node index,
// normals n.
inline void flat(master_t &m, int b, int n, double z, V normal, const std::string &family = "") {
    plane(m, b, n, n, V(0, 0, z), V(1, 0, 0), V(0, 1, 0), family);
    std::vector<double> values;
    for (int k = 0; k < n * n; ++k)
        values.push_back(10 * z + k);
    int cp = m.field_index("Cp");
    if (cp < 0)
        cp = add_scalar(m, "Cp");
    set_values(m, cp, b, values);
    set_normals(m, b, normal);
}

} // namespace tools_test
