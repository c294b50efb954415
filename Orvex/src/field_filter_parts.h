#pragma once

// What the plain and the fast forms of the field filter share: field access,
// the selection, the exchange sort and the averaging of one node's list.
#include "orvex/field_filter.h"

#include "api/field.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace filter_parts {

using V = qor::xyzVec<double>;
using scalar_field = qor::Field<double, V>;
using vector_field = qor::Field<V, V>;
using flag_field = qor::Field<bool, V>;

template <class F> F *field_of(filter_master &m, int k, qor::field_element kind) {
    if (k < 0 || k >= int(m.fields.size()) || !m.fields[size_t(k)] ||
        m.fields[size_t(k)]->element() != kind)
        return nullptr;
    return static_cast<F *>(m.fields[size_t(k)]);
}
inline scalar_field *function_field(filter_master &m, int k) {
    return field_of<scalar_field>(m, k, qor::field_element::scalar);
}
inline vector_field *normals_field(filter_master &m) {
    return field_of<vector_field>(m, m.field_index("$_N"), qor::field_element::vector);
}
inline flag_field *selection_flags(filter_master &m) {
    return field_of<flag_field>(m, m.field_index("$_selection"), qor::field_element::flag);
}

// The field holds a value for each of the block's nodes.
template <class F> bool covers(const F *f, filter_master &m, int b) {
    return f && b >= 0 && b < m.blocks_number() && f->blocks.has_data(b) &&
           f->blocks[b].size >= m.nodes[b].size;
}

inline bool block_exists(filter_master &m, int b) {
    return b >= 0 && b < m.blocks_number();
}

// A block with nodes holds a selected node; never without "$_selection".
inline bool selection_exists(filter_master &m) {
    const flag_field *s = selection_flags(m);
    if (!s)
        return false;
    for (int b = 0; b < m.blocks_number(); ++b) {
        if (m.nodes[b].size <= 0 || !s->blocks.has_data(b))
            continue;
        const int n = std::min(m.nodes[b].size, s->blocks[b].size);
        for (int i = 0; i < n; ++i)
            if (s->blocks[b].data[i])
                return true;
    }
    return false;
}

inline bool node_selected(const flag_field *s, int b, int j) {
    return s && s->blocks.has_data(b) && j >= 0 && j < s->blocks[b].size && s->blocks[b].data[j];
}

inline double squared_distance(const V &a, const V &p) {
    const V d = a - p;
    return d.dot(d);
}

// More entries than maxNeighbours: the exchange sort, then cut to maxNeighbours.
// The positions past the kept ones never change the kept ones, so only those
// are sorted unless `whole` asks for the plain full pass.
inline void sort_and_cut(std::vector<FilterNeighbour> &out, int maxNeighbours, bool whole) {
    const size_t keep = size_t(std::max(maxNeighbours, 0));
    if (out.size() <= keep)
        return;
    const size_t n = out.size();
    const size_t last = whole ? n - 1 : std::min(keep, n - 1);
    for (size_t i = 0; i < last; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (out[i].distance2 > out[j].distance2)
                std::swap(out[i], out[j]);
    out.resize(keep);
}

// The block's mesh topology, null when it has none the mesh search can walk.
inline qor::TopologyBase *mesh_of(filter_master &m, int b) {
    if (b < 0 || size_t(b) >= m.topologies.size() || !m.topologies[size_t(b)])
        return nullptr;
    qor::TopologyBase *t = m.topologies[size_t(b)];
    return t->as_struct() || t->as_unstruct() ? t : nullptr;
}

// The radius search by a scan over the candidate blocks; `whole` sorts as the
// plain form does.
inline void scan_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            std::vector<FilterNeighbour> &out, bool whole) {
    out.clear();
    const vector_field *N = normals_field(master);
    if (!covers(N, master, block) || node < 0 || node >= master.nodes[block].size)
        return;
    const V p = master.nodes[block].data[node], n = N->blocks[block].data[node];
    const double r2 = params.radius * params.radius;
    const int first = params.acrossBlocks ? 0 : block;
    const int end = params.acrossBlocks ? master.blocks_number() : block + 1;
    for (int b = first; b < end; ++b) {
        if (!covers(N, master, b))
            continue;
        const V *pts = master.nodes[b].data, *normals = N->blocks[b].data;
        for (int j = 0; j < master.nodes[b].size; ++j) {
            const double d2 = squared_distance(pts[j], p);
            if (d2 < r2 && normals[j].dot(n) >= params.cosAngle)
                out.push_back({b, j, d2});
        }
    }
    sort_and_cut(out, params.maxNeighbours, whole);
}

// An unstructured node's list by a scan of every element: the node, then the
// other corners of the elements holding it, each once.
inline void element_neighbours(const qor::TopologyBase &t, int count, int node,
                               std::vector<int> &adjacency) {
    const auto [elements, corners] = t.size();
    const size_t start = adjacency.size();
    adjacency.push_back(node);
    auto listed = [&](int j) {
        return std::find(adjacency.begin() + long(start), adjacency.end(), j) != adjacency.end();
    };
    for (int e = 0; e < elements; ++e) {
        bool holds = false;
        for (int c = 0; c < corners && !holds; ++c)
            holds = t.index(e, c) == node;
        if (!holds)
            continue;
        for (int c = 0; c < corners; ++c)
            if (const int j = t.index(e, c); j >= 0 && j < count && !listed(j))
                adjacency.push_back(j);
    }
}

// The node's new value from its list: false when it keeps its value. value(b,
// j) reads the values before the block was filtered (no value at or below
// filter_no_value, also for a block without data); selected(b, j) is asked
// only while a selection exists.
template <class Value, class Selected>
bool average(const FilterParams &p, const std::vector<FilterNeighbour> &list, bool selection,
             const Value &value, const Selected &selected, double &result) {
    auto clamp = [&p](double v) {
        if (v > p.functionMax)
            return p.functionMax;
        if (v < p.functionMin)
            return p.functionMin;
        return v;
    };
    if (p.method == 0) {
        double s = 0;
        int n = 0;
        for (const FilterNeighbour &e : list) {
            double v = value(e.block, e.node);
            if (v <= filter_no_value)
                continue;
            v = clamp(v);
            if (selection && !selected(e.block, e.node))
                continue;
            s += v;
            ++n;
        }
        if (n == 0)
            return false;
        result = s / n;
        return true;
    }
    if (p.method != 1)
        return false;
    if (list.size() == 1) {
        // The one entry's value as it is; an entry without a value writes none.
        const double v = value(list[0].block, list[0].node);
        if (v <= filter_no_value)
            return false;
        result = v;
        return true;
    }
    double d2max = 0;
    for (const FilterNeighbour &e : list)
        d2max = std::max(d2max, e.distance2);
    double s = 0, w = 0;
    for (const FilterNeighbour &e : list) {
        double v = value(e.block, e.node);
        if (v <= filter_no_value)
            continue;
        // Every neighbour at the node itself: all weigh the same.
        const double weight = d2max > 0 ? std::exp(-std::sqrt(e.distance2 / d2max)) : 1.0;
        v = clamp(v);
        if (selection && !selected(e.block, e.node))
            continue;
        s += weight * v;
        w += weight;
    }
    if (w == 0)
        return false;
    result = s / w;
    return true;
}

} // namespace filter_parts
