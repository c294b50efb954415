#pragma once

// Plain-array access to a block for the queries that walk every element:
// element corners as one contiguous int array, value arrays checked once per
// block, never per node.
#include "api/field_master.h"

#include <cstdint>
#include <vector>

namespace qor::grid {

using V = xyzVec<double>;
using master_t = FieldMaster<V>;

// A structured grid must lie inside its node array.
inline bool grid_fits(const StructMesh& s, int count) {
    return s.ni >= 1 && s.nj >= 1 && std::int64_t(s.ni) * s.nj <= count;
}

// The block's topology, null when it has none (the queries pass over it).
inline TopologyBase* topology_of(const master_t& m, int b) {
    return b < int(m.topologies.size()) ? m.topologies[size_t(b)] : nullptr;
}

// The values of a double field on a block, null when it holds none there or
// fewer than the block's nodes.
inline const double* scalar_values(const FieldBase<V>* f, const master_t& m, int b) {
    if (!f || f->element() != field_element::scalar || !f->has_data(b))
        return nullptr;
    const auto& a = static_cast<const Field<double, V>*>(f)->blocks[b];
    return a.size >= m.nodes_number(b) ? a.data : nullptr;
}

inline const V* vector_values(const FieldBase<V>* f, const master_t& m, int b) {
    if (!f || f->element() != field_element::vector || !f->has_data(b))
        return nullptr;
    const auto& a = static_cast<const Field<V, V>*>(f)->blocks[b];
    return a.size >= m.nodes_number(b) ? a.data : nullptr;
}

// The elements of an unstructured block, `corners` ints each. Topologies made
// by this module are read in place; others are copied once through the base.
class elements {
public:
    const int* data = nullptr;
    int count = 0;
    int corners = 0;

    // False for a topology of another corner count than 3 or 4.
    bool load(UnstructMeshBase* u) {
        data = nullptr;
        count = 0;
        corners = 0;
        if (!u)
            return false;
        if (auto* t = dynamic_cast<UnstructMeshElement<3>*>(u))
            return take(t->elements);
        if (auto* q = dynamic_cast<UnstructMeshElement<4>*>(u))
            return take(q->elements);
        const auto [m, c] = u->size();
        if (m < 0 || (c != 3 && c != 4))
            return false;
        copy_.resize(size_t(m) * size_t(c));
        for (int e = 0; e < m; ++e)
            for (int j = 0; j < c; ++j)
                copy_[size_t(e) * size_t(c) + size_t(j)] = u->index(e, j);
        data = copy_.data();
        count = m;
        corners = c;
        return true;
    }

    const int* operator[](int e) const { return data + size_t(e) * size_t(corners); }

    // Every corner indexes one of the block's nodes.
    bool inside(const int* k, int nodes) const {
        for (int j = 0; j < corners; ++j)
            if (unsigned(k[j]) >= unsigned(nodes))
                return false;
        return true;
    }

private:
    template <size_t N>
    bool take(const std::vector<std::array<int, N>>& list) {
        static_assert(sizeof(std::array<int, N>) == N * sizeof(int));
        data = reinterpret_cast<const int*>(list.data());
        count = int(list.size());
        corners = int(N);
        return true;
    }

    std::vector<int> copy_;
};

} // namespace qor::grid
