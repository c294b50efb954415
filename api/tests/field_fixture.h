#pragma once

// Small grids built in code for the selection, picking, section and copy
// tests, and the process field data's families set for one test and restored
// after it (the process field data is one object per process).
#include "api/field_master.h"
#include "daxo/field_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace field_fixture {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using scalar_field = qor::Field<double, V>;
using flag_field = qor::Field<bool, V>;
using vector_field = qor::Field<V, V>;

class families_guard {
public:
    families_guard(std::initializer_list<std::pair<const char*, bool>> shown)
        : saved_(qor::get_field_data().families) {
        auto& families = qor::get_field_data().families;
        families.clear();
        for (const auto& [name, on] : shown)
            families[name].shown = on;
    }
    ~families_guard() { qor::get_field_data().families = saved_; }
    families_guard(const families_guard&) = delete;
    families_guard& operator=(const families_guard&) = delete;

private:
    std::map<std::string, qor::Family> saved_;
};

// Block b as a structured ni x nj grid, node (i, j) at origin + i u + j v.
inline void plane(master_t& m, int b, int ni, int nj, V origin, V u, V v,
                  const std::string& family = "") {
    m.set_nodes_number(b, ni * nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            m.nodes[b].data[i + j * ni] = origin + u * double(i) + v * double(j);
    m.set_topology(b, new qor::StructMesh(ni, nj));
    m.set_block_family(b, family);
}

// Block b with the given nodes and elements of 3 or 4 corners.
template <int N>
void elements(master_t& m, int b, const std::vector<V>& nodes,
              const std::vector<std::array<int, N>>& list, const std::string& family = "") {
    m.set_nodes_number(b, int(nodes.size()));
    std::copy(nodes.begin(), nodes.end(), m.nodes[b].data);
    auto* t = new qor::UnstructMeshElement<N>(int(list.size()), -1);
    t->elements = list;
    m.set_topology(b, t);
    m.set_block_family(b, family);
}

inline int add_scalar(master_t& m, const std::string& name) {
    m.add_double_field()->set_name(name);
    return int(m.fields.size()) - 1;
}

inline void set_values(master_t& m, int k, int b, const std::vector<double>& values) {
    m.allocate_field_block(k, b);
    auto* f = static_cast<scalar_field*>(m.fields[size_t(k)]);
    std::copy(values.begin(), values.end(), f->blocks[b].data);
}

// The fields of the field writers' mixed masters: "Cp" (0.5 k - b at node k
// of block b) and "wind on" (100 + k + 10 b) on every block, "p0" (as "wind
// on") on block 0 only.
inline void add_mixed_fields(master_t& m) {
    const int cp = add_scalar(m, "Cp"), p0 = add_scalar(m, "p0"), on = add_scalar(m, "wind on");
    for (int b = 0; b < m.blocks_number(); ++b) {
        std::vector<double> values, other;
        for (int k = 0; k < m.nodes_number(b); ++k) {
            values.push_back(0.5 * k - b);
            other.push_back(100 + k + 10 * b);
        }
        set_values(m, cp, b, values);
        set_values(m, on, b, other);
        if (b == 0)
            set_values(m, p0, b, other);
    }
}

// "$_selection" with one cleared flag per node of every block.
inline flag_field* add_selection(master_t& m) {
    auto* f = m.add_bool_field();
    f->set_name("$_selection");
    const int k = int(m.fields.size()) - 1;
    for (int b = 0; b < m.blocks_number(); ++b)
        if (m.nodes_number(b) > 0) {
            m.allocate_field_block(k, b);
            std::memset(f->blocks[b].data, 0, size_t(m.nodes_number(b)));
        }
    return f;
}

// The flag bytes of a block, as stored.
inline std::vector<int> flag_bytes(const master_t& m, int b) {
    const auto* f = static_cast<const flag_field*>(m.find_field("$_selection"));
    std::vector<int> out;
    if (!f->has_data(b))
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(f->blocks[b].data);
    for (int j = 0; j < f->blocks[b].size; ++j)
        out.push_back(bytes[j]);
    return out;
}

template <class E, class F>
void expect_error(F action, const char* file, int line, int code = E::default_code) {
    try {
        action();
        ADD_FAILURE() << "no error, expected line " << line;
    } catch (const E& e) {
        EXPECT_STREQ(e.file, file);
        EXPECT_EQ(e.line, line);
        EXPECT_EQ(e.code, code);
    }
}

} // namespace field_fixture
