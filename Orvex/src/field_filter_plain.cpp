/*
 * Smooths one scalar field by replacing node values with averages over neighbouring nodes.
 * filter_field picks the blocks, and filter_block copies the master, gathers a neighbour list for
 * each node that has a value and writes the average in place. The lists come from a radius scan
 * over all blocks or, within one block, from rings grown over the mesh. The rings need the
 * adjacency of the block's nodes, so that is built before the first node is filtered.
 */
#include "orvex/field_filter_plain.h"

#include "field_filter_parts.h"

#include <algorithm>

namespace filter_plain {

using namespace filter_parts;

namespace {

bool listed(const std::vector<int> &list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

void filter_block(filter_master &master, int k, const FilterParams &params, int block) {
    // Looked up over all blocks, so a selection on another block also counts: nodes here with no
    // selected neighbour then keep their value.
    const bool selection = selection_exists(master);
    // Averages read from this copy while F is overwritten, so a result does not depend on which
    // neighbours were filtered before it.
    filter_master copy;
    copy.assign(master);
    scalar_field *F = function_field(master, k);
    scalar_field *G = function_field(copy, k);
    if (!covers(F, master, block))
        return;
    const int n = master.nodes[block].size;
    std::vector<std::vector<int>> adjacency;
    if (!params.acrossBlocks) {
        if (!mesh_of(master, block))
            return;
        // Built for the whole block up front, since the rings of one node walk through the
        // adjacency of others.
        adjacency.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            filter_plain::build_node_adjacency(master, block, i, adjacency[size_t(i)]);
    }
    const flag_field *flags = selection_flags(master);
    auto value = [&](int b, int j) {
        if (!G->blocks.has_data(b) || j < 0 || j >= G->blocks[b].size)
            return -1e300;
        return G->blocks[b].data[j];
    };
    auto selected = [&](int b, int j) { return node_selected(flags, b, j); };
    std::vector<FilterNeighbour> list;
    for (int i = 0; i < n; ++i) {
        double &f = F->blocks[block].data[i];
        // A node without a value is not filled in from its neighbours.
        if (f <= filter_no_value)
            continue;
        if (params.acrossBlocks)
            filter_plain::find_filter_neighbours(master, block, i, params, list);
        else
            filter_plain::grow_filter_neighbours(master, block, i, params, adjacency, list);
        if (list.empty())
            continue; // this node keeps its value, the rest of the block goes on
        double v;
        if (average(params, list, selection, value, selected, v))
            f = v;
    }
}

} // namespace

// A negative block means all blocks in turn. Each takes its own copy, so across blocks a later one
// averages values already filtered in the earlier ones.
void filter_field(filter_master &master, int functionIndex, const FilterParams &params, int block) {
    if (block < 0) {
        for (int b = 0; b < master.blocks_number(); ++b)
            filter_block(master, functionIndex, params, b);
        return;
    }
    if (block_exists(master, block))
        filter_block(master, functionIndex, params, block);
}

void find_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            std::vector<FilterNeighbour> &out) {
    scan_neighbours(master, block, node, params, out, true);
}

void grow_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            const std::vector<std::vector<int>> &adjacency,
                            std::vector<FilterNeighbour> &out) {
    out.clear();
    if (!block_exists(master, block) || node < 0 || node >= master.nodes[block].size)
        return;
    out.push_back({block, node, 0});
    if (params.maxNeighbours < 2)
        return;
    // Without normals on the block no ring passes the angle test.
    const vector_field *N = normals_field(master);
    if (!covers(N, master, block))
        return;
    const int count = master.nodes[block].size;
    const V p = master.nodes[block].data[node];
    const V n = N->blocks[block].data[node];
    const double r2 = params.radius * params.radius;
    std::vector<int> visited{node};
    while (int(out.size()) < count && int(visited.size()) < count) {
        std::vector<int> ring;
        for (size_t a = 0; a < visited.size(); ++a) {
            const int v = visited[a];
            if (size_t(v) >= adjacency.size())
                continue;
            for (int u : adjacency[size_t(v)])
                if (!listed(visited, u) && !listed(ring, u))
                    ring.push_back(u);
        }
        const size_t before = out.size();
        for (int u : ring) {
            if (u < 0 || u >= count)
                continue;
            const double d2 = squared_distance(master.nodes[block].data[u], p);
            if (d2 < r2 && N->blocks[block].data[u].dot(n) >= params.cosAngle)
                out.push_back({block, u, d2});
        }
        // Nodes that failed the radius or angle test join too, so the next ring can grow past them
        // and none is tested twice.
        visited.insert(visited.end(), ring.begin(), ring.end());
        // Ends after a ring that added nothing, or once enough are found. With maxNeighbours 5
        // inside a structured grid, a first ring of 8 passing nodes gives 9 entries, which the
        // sort cuts to the nearest 5, the node itself first.
        if (out.size() == before || int(out.size()) >= params.maxNeighbours)
            break;
    }
    sort_and_cut(out, params.maxNeighbours, true);
}

void build_node_adjacency(filter_master &master, int block, int node, std::vector<int> &adjacency) {
    qor::TopologyBase *t = mesh_of(master, block);
    if (!t)
        return;
    const int count = master.nodes[block].size;
    if (qor::StructMesh *s = t->as_struct()) {
        int c = -1, r = -1;
        for (int row = 0; row < s->nj && r < 0; ++row)
            for (int col = 0; col < s->ni; ++col)
                if (s->index(col, row) == node) {
                    c = col;
                    r = row;
                    break;
                }
        if (r < 0)
            return;
        // The 3 by 3 patch around the node, itself included, clipped at the grid's edges: up to 9
        // entries inside, 4 at a corner.
        for (int row = std::max(r - 1, 0); row <= std::min(r + 1, s->nj - 1); ++row)
            for (int col = std::max(c - 1, 0); col <= std::min(c + 1, s->ni - 1); ++col) {
                const int j = s->index(col, row);
                if (j < count)
                    adjacency.push_back(j);
            }
        return;
    }
    element_neighbours(*t, count, node, adjacency);
}

} // namespace filter_plain
