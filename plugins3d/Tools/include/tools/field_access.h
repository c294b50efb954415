#pragma once

// Safe views of a field master for the Tools operations: functions found by
// name and kind, node values only where a block's store covers its nodes, and
// the node selection read once per run.
#include "api/field_master.h"
#include "api/topology.h"

#include <string>

namespace tools {

using scalar_field = qor::Field<double, qor::xyzVec<double>>;
using vector_field = qor::Field<qor::xyzVec<double>, qor::xyzVec<double>>;
using flag_field = qor::Field<bool, qor::xyzVec<double>>;

// The first field of that name when it holds doubles (vectors); null when there
// is none or it holds values of another kind.
scalar_field *find_scalar(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name);
vector_field *find_vector(const qor::FieldMaster<qor::xyzVec<double>> &master,
                          const std::string &name);

// The field's values on block b when they cover every node of the block; null
// otherwise (no data, or a store shorter than the block).
template <class T>
T *block_values(qor::Field<T, qor::xyzVec<double>> *f,
                const qor::FieldMaster<qor::xyzVec<double>> &master, int b) {
    if (!f || !f->has_data(b) || f->blocks[b].size < master.nodes_number(b))
        return nullptr;
    return f->blocks[b].data;
}

namespace detail {

template <int N, class Corner, class F>
bool each_element(int elements, int count, Corner corner, F &f) {
    for (int e = 0; e < elements; ++e) {
        int c[N];
        bool inside = true;
        for (int k = 0; k < N; ++k) {
            c[k] = corner(e, k);
            inside = inside && c[k] >= 0 && c[k] < count;
        }
        if (inside && f(c))
            return true;
    }
    return false;
}

template <int N, class F> bool each_element_of(qor::UnstructMeshBase &list, int count, F &f) {
    const int elements = list.size().first;
    // The class made by this module is read directly; another module's copy
    // through the base.
    if (auto *own = dynamic_cast<qor::UnstructMeshElement<N> *>(&list))
        return each_element<N>(
            elements, count, [own](int e, int k) { return own->elements[size_t(e)][size_t(k)]; },
            f);
    return each_element<N>(
        elements, count, [&list](int e, int k) { return list.index(e, k); }, f);
}

} // namespace detail

// f(const int *corners, int n) for every element of 3 or 4 corners whose corners
// all lie among the block's `count` nodes, in element order, until f answers
// true; answers whether it did.
template <class F> bool for_each_element(qor::UnstructMeshBase &list, int count, F f) {
    switch (list.size().second) {
    case 3: {
        auto g = [&f](const int *c) { return f(c, 3); };
        return detail::each_element_of<3>(list, count, g);
    }
    case 4: {
        auto g = [&f](const int *c) { return f(c, 4); };
        return detail::each_element_of<4>(list, count, g);
    }
    default:
        return false;
    }
}

// The node selection of a run. A master without a "$_selection" of flags has
// none; with one, some node must be set for the run to be restricted.
class node_selection {
  public:
    explicit node_selection(qor::FieldMaster<qor::xyzVec<double>> &master);
    bool active() const { return field_ != nullptr; }
    // Node n of block b; every node when no selection is active.
    bool selected(int b, int n) const;
    // The flags of block b, null when the block has none (nothing selected).
    const bool *flags(int b) const;

  private:
    flag_field *field_ = nullptr;
    const qor::FieldMaster<qor::xyzVec<double>> *master_ = nullptr;
};

} // namespace tools
