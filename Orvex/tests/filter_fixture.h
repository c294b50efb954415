#pragma once

// Small masters for the filter tests, built in code: blocks of points with a
// topology, a "Cp" function (no data when its values are empty) and "$_N".
#include "orvex/field_filter.h"

#include "api/field_selection.h"

#include <random>
#include <vector>

namespace filter_test {

using V = qor::xyzVec<double>;
using scalar = qor::Field<double, V>;
using vectors = qor::Field<V, V>;

inline int field_of(filter_master &m, const std::string &name, qor::field_element kind) {
    int k = m.field_index(name);
    if (k >= 0)
        return k;
    if (kind == qor::field_element::vector)
        m.add_vector_field()->set_name(name);
    else
        m.add_double_field()->set_name(name);
    return int(m.fields.size()) - 1;
}

// The new block's number. One normal for every node unless `normals` lists them.
inline int add_block(filter_master &m, const std::vector<V> &points, qor::TopologyBase *topology,
                     const std::vector<double> &values, const std::vector<V> &normals = {},
                     V normal = V(0, 0, 1)) {
    const int b = m.blocks_number();
    const int n = int(points.size());
    m.set_nodes_number(b, n);
    for (int i = 0; i < n; ++i)
        m.nodes[b].data[i] = points[size_t(i)];
    if (topology)
        m.set_topology(b, topology);
    const int cp = field_of(m, "Cp", qor::field_element::scalar);
    const int nk = field_of(m, "$_N", qor::field_element::vector);
    if (!values.empty()) {
        m.allocate_field_block(cp, b);
        for (int i = 0; i < n; ++i)
            static_cast<scalar *>(m.fields[size_t(cp)])->value_at(b, i) = values[size_t(i)];
    }
    m.allocate_field_block(nk, b);
    for (int i = 0; i < n; ++i)
        static_cast<vectors *>(m.fields[size_t(nk)])->value_at(b, i) =
            normals.empty() ? normal : normals[size_t(i)];
    return b;
}

// ni x nj nodes at origin + (i, j, 0).
inline std::vector<V> grid_points(int ni, int nj, V origin = V(0, 0, 0)) {
    std::vector<V> p;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            p.push_back(origin + V(i, j, 0));
    return p;
}

inline int add_grid(filter_master &m, int ni, int nj, const std::vector<double> &values,
                    V origin = V(0, 0, 0)) {
    return add_block(m, grid_points(ni, nj, origin), new qor::StructMesh(ni, nj), values);
}

// The ni x nj grid cut into two triangles per cell.
inline qor::TopologyBase *triangles_of(int ni, int nj) {
    auto *t = new qor::UnstructMeshElement<3>(0, -1);
    for (int j = 0; j + 1 < nj; ++j)
        for (int i = 0; i + 1 < ni; ++i) {
            const int a = i + j * ni, b = a + 1, c = a + ni, d = c + 1;
            t->elements.push_back({a, b, d});
            t->elements.push_back({a, d, c});
        }
    return t;
}

inline std::vector<double> values(filter_master &m, int b) {
    const int k = m.field_index("Cp");
    auto *f = static_cast<scalar *>(m.fields[size_t(k)]);
    if (!f->has_data(b))
        return {};
    return std::vector<double>(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size);
}

inline std::vector<double> all_values(filter_master &m) {
    std::vector<double> out;
    for (int b = 0; b < m.blocks_number(); ++b)
        for (double v : values(m, b))
            out.push_back(v);
    return out;
}

inline int cp(filter_master &m) {
    return m.field_index("Cp");
}

// A random field: structured and triangle blocks of odd sizes, jittered
// points on a wavy sheet, turned normals, some nodes without a value, shared
// borders (blocks side by side) and, when asked, a random selection.
inline void random_field(filter_master &m, unsigned seed, bool with_selection) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const int blocks = 2 + int(rng() % 3);
    double x0 = 0;
    for (int b = 0; b < blocks; ++b) {
        const int ni = 2 + int(rng() % 9), nj = 1 + int(rng() % 7);
        std::vector<V> points = grid_points(ni, nj, V(x0, 0, 0));
        std::vector<V> normals;
        std::vector<double> vals;
        for (V &p : points) {
            const bool border = p.x == x0 || p.x == x0 + ni - 1;
            if (!border)
                p = p + V(0.4 * (u(rng) - 0.5), 0.4 * (u(rng) - 0.5), 0);
            p.z = 0.3 * std::sin(p.x) + (border ? 0 : 0.1 * u(rng));
            normals.push_back(V(0.6 * (u(rng) - 0.5), 0.6 * (u(rng) - 0.5), 1));
            vals.push_back(u(rng) < 0.1 ? -1e10 : 100 * u(rng) - 50);
        }
        qor::TopologyBase *t = rng() % 2
                                   ? triangles_of(ni, nj)
                                   : static_cast<qor::TopologyBase *>(new qor::StructMesh(ni, nj));
        if (b == blocks - 1 && rng() % 3 == 0)
            vals.clear(); // a block without data
        add_block(m, points, t, vals, normals);
        x0 += ni - 1; // the next block starts on this one's last column
    }
    if (with_selection) {
        qor::add_cleared_selection(m);
        for (int b = 0; b < m.blocks_number(); ++b)
            for (int i = 0; i < m.nodes[b].size; ++i)
                if (u(rng) < 0.4)
                    qor::select_node(m, b, i);
    }
}

} // namespace filter_test
