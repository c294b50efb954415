#pragma once

// Grids for the mesh editing tests: structured and element blocks with a user
// function, the selection and the normals, and the blocks' families shown or
// hidden for one test.
#include "field_fixture.h"
#include "klaro/block_choice.h"

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace klaro_test {

using namespace field_fixture;

// Block b's family is "b<b>"; the families in `hidden` are not shown.
struct shown_blocks {
    families_guard guard;
    explicit shown_blocks(master_t &m, const std::set<int> &hidden = {})
        : guard(std::initializer_list<std::pair<const char *, bool>>{}) {
        auto &families = qor::get_field_data().families;
        for (int b = 0; b < m.blocks_number(); ++b) {
            m.set_block_family(b, "b" + std::to_string(b));
            families["b" + std::to_string(b)].shown = hidden.count(b) == 0;
        }
    }
};

// n structured blocks of ni x nj nodes, slightly bent so that normals differ,
// with "Cp" = 100 b + node index on each.
inline master_t structured_blocks(int n, int ni, int nj) {
    master_t m;
    const int cp = add_scalar(m, "Cp");
    for (int b = 0; b < n; ++b) {
        plane(m, b, ni, nj, V(0, 0, b), V(1, 0, 0), V(0, 1, 0));
        std::vector<double> values;
        for (int k = 0; k < ni * nj; ++k) {
            auto &p = m.nodes[b].data[k];
            p.z += 0.01 * p.x * p.x + 0.02 * p.y;
            values.push_back(100 * b + k);
        }
        set_values(m, cp, b, values);
    }
    return m;
}

// The corners of every element of block b.
inline std::vector<std::vector<int>> corners_of(const master_t &m, int b) {
    std::vector<std::vector<int>> out;
    auto *u = m.topology(b)->as_unstruct();
    if (!u)
        return out;
    const auto [count, n] = u->size();
    for (int e = 0; e < count; ++e) {
        std::vector<int> c;
        for (int j = 0; j < n; ++j)
            c.push_back(u->index(e, j));
        out.push_back(c);
    }
    return out;
}

// Exact, so that a restored block compares equal bit for bit.
inline std::string exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%a ", v);
    return text;
}
inline std::string exact(const V &p) {
    return exact(p.x) + exact(p.y) + exact(p.z) + ";";
}

// Coordinates and every field's values of block b, exactly.
inline std::string geometry_state(const master_t &m, int b) {
    std::string s;
    for (int k = 0; k < m.nodes[b].size; ++k)
        s += exact(m.nodes[b].data[k]);
    for (auto *f : m.fields) {
        s += f->name() + ":";
        if (!f->has_data(b))
            continue;
        if (f->element() == qor::field_element::scalar)
            for (int k = 0; k < static_cast<scalar_field *>(f)->blocks[b].size; ++k)
                s += exact(static_cast<scalar_field *>(f)->blocks[b].data[k]);
        else if (f->element() == qor::field_element::flag)
            for (int k : flag_bytes(m, b))
                s += std::to_string(k);
        else
            for (int k = 0; k < static_cast<vector_field *>(f)->blocks[b].size; ++k)
                s += exact(static_cast<vector_field *>(f)->blocks[b].data[k]);
    }
    return s;
}

// Everything the commands may change in block b: the topology's kind, size
// and corners, then its geometry.
inline std::string block_state(const master_t &m, int b) {
    const auto size = m.topology(b)->size();
    std::string s = (m.topology(b)->as_struct() ? "S" : "U") + std::to_string(size.first) + "x" +
                    std::to_string(size.second) + ";";
    for (const auto &c : corners_of(m, b))
        for (int i : c)
            s += std::to_string(i) + ",";
    return s + "|" + geometry_state(m, b);
}

} // namespace klaro_test
