#pragma once

// The field filter written the straight way: a full copy of the master per
// block, the structured node's place found by scanning the grid, each node's
// elements found by scanning them all, the whole exchange sort and the radius
// search over every node. Kept as the reference the fast forms are tested and
// timed against.
#include "orvex/field_filter.h"

namespace filter_plain {

void filter_field(filter_master &master, int functionIndex, const FilterParams &params, int block);
void find_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            std::vector<FilterNeighbour> &out);
void grow_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            const std::vector<std::vector<int>> &adjacency,
                            std::vector<FilterNeighbour> &out);
void build_node_adjacency(filter_master &master, int block, int node, std::vector<int> &adjacency);

} // namespace filter_plain
