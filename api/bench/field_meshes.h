#pragma once

// Grids for the field benchmarks: a wavy surface over n x n nodes, as one
// structured block or as 2 (n - 1)^2 triangles, with one scalar field "p".
#include "api/field_master.h"

#include <cmath>

namespace field_bench {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

inline void fill_surface(master_t& m, int n) {
    m.set_nodes_number(0, n * n);
    auto* p = m.add_double_field();
    p->set_name("p");
    m.allocate_field_block(0, 0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = i * 0.001, y = j * 0.001;
            const double z = 0.05 * std::sin(7 * x) * std::cos(5 * y);
            m.nodes[0].data[i + j * n] = qor::xyzVec<double>(x, y, z);
            p->blocks[0].data[i + j * n] = x - y;
        }
}

inline master_t structured(int n) {
    master_t m;
    fill_surface(m, n);
    m.set_topology(0, new qor::StructMesh(n, n));
    return m;
}

inline master_t triangles(int n) {
    master_t m;
    fill_surface(m, n);
    auto* t = new qor::UnstructMeshElement<3>(2 * (n - 1) * (n - 1), -1);
    auto* e = t->elements.data();
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = i + j * n, b = a + 1, c = a + n, d = c + 1;
            *e++ = {a, b, c};
            *e++ = {c, b, d};
        }
    m.set_topology(0, t);
    return m;
}

} // namespace field_bench
