#pragma once

// What the surface writers share: the colour cycle, the node normals, and the
// facets a block is written as.
#include "api/field_master.h"

#include <array>
#include <cstdint>
#include <vector>

struct surface_colour {
    double red, green, blue;
};

// Entry (b + 1) mod 8 of the writers' cycle (0, 0, 0), (0, 0, 1), (0, 1, 0),
// (0, 1, 1), (high, 0, 0), ... (high, 1, 1): the red of the last four is high.
surface_colour cycle_colour(int b, double high);

// The node normals "$_N" holds on block b (the master's first field of that
// name), null when there is none for every node of the block.
const qor::xyzVec<double> *node_normals(const qor::FieldMaster<qor::xyzVec<double>> &master, int b);

// A grid under 2 x 2 nodes, no element or elements of fewer than two corners
// give no facet.
bool has_facets(qor::TopologyBase *topology);

// Every corner of the topology is one of the block's n nodes (a grid of ni nj
// nodes at most).
bool corners_within(qor::TopologyBase *topology, int n);

// The two triangles, as corner positions 0 to 3, of a four-corner element cut
// as the readers cut a four-corner facet: the fan from its widest corner.
std::array<std::array<int, 3>, 2> quad_cut(const std::array<qor::xyzVec<double>, 4> &corners);

// Calls facet(nodes, k) with the k node indices of every facet of the block:
// a grid's two triangles per cell, (n, n + 1, n + ni) and (n + ni, n + 1,
// n + ni + 1) for cell (i, j) with i outside and n = i + j ni; an element whole,
// but a four-corner one as its two triangles. The corners must lie within the
// block's nodes (corners_within).
template <class Facet>
void for_each_facet(const qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                    qor::TopologyBase *topology, Facet &&facet) {
    if (!has_facets(topology))
        return;
    if (qor::StructMesh *grid = topology->as_struct()) {
        const int ni = grid->ni, nj = grid->nj;
        for (int i = 0; i + 1 < ni; ++i)
            for (int j = 0; j + 1 < nj; ++j) {
                const int n = i + j * ni;
                const int first[3] = {n, n + 1, n + ni};
                const int second[3] = {n + ni, n + 1, n + ni + 1};
                facet(first, 3);
                facet(second, 3);
            }
        return;
    }
    qor::UnstructMeshBase *elements = topology->as_unstruct();
    const auto [count, corners] = elements->size();
    const qor::xyzVec<double> *nodes = master.nodes[b].data;
    std::vector<int> corner(static_cast<std::size_t>(corners));
    for (int e = 0; e < count; ++e) {
        if (corners != 4) {
            for (int k = 0; k < corners; ++k)
                corner[std::size_t(k)] = elements->index(e, k);
            facet(static_cast<const int *>(corner.data()), corners);
            continue;
        }
        const int q[4] = {elements->index(e, 0), elements->index(e, 1), elements->index(e, 2),
                          elements->index(e, 3)};
        for (const auto &t : quad_cut({nodes[q[0]], nodes[q[1]], nodes[q[2]], nodes[q[3]]})) {
            const int triangle[3] = {q[t[0]], q[t[1]], q[t[2]]};
            facet(triangle, 3);
        }
    }
}
