#pragma once

// Smoothing a field function over each node's neighbours on the model surface.
// Neighbours are found by radius (over the node's block or over every block) or
// by growing rings of mesh neighbours inside the node's block. Values at or
// below -1e9 are no values: never recomputed, never used. Normals come from the
// master's "$_N", the selection from its "$_selection".
#include "api/field_master.h"
#include "api/xyz_vec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using filter_master = qor::FieldMaster<qor::xyzVec<double>>;

// What the filter and the neighbour searches are given.
struct FilterParams {
    int maxNeighbours = 10; // "N max"
    double radius = 1.0;    // a neighbour lies strictly closer
    double functionMax = 1e50;
    double functionMin = -1e50;            // neighbour values are clamped into these
    int method = 0;                        // 0 "Flat", 1 "Gauss"
    double cosAngle = 0.98480775301220802; // cos 10 degrees
    bool acrossBlocks = false;             // radius search over every block, else mesh search
};

// One entry of a neighbour list.
struct FilterNeighbour {
    int block = 0;
    int node = 0;
    double distance2 = 0; // squared distance from the filtered node
    friend bool operator==(const FilterNeighbour &, const FilterNeighbour &) = default;
};

// Values at or below this carry no value.
constexpr double filter_no_value = -1e9;

// Called now and then with the nodes done and the nodes in all.
using filter_progress = std::function<void(std::int64_t done, std::int64_t total)>;

// Filters function functionIndex on one block, or on every block in order when
// block < 0; each block reads its neighbours' values as they stood before that
// block was filtered. A function index that is not a scalar field, or a block
// outside the master, changes nothing.
void filter_field(filter_master &master, int functionIndex, const FilterParams &params, int block,
                  const filter_progress &progress = {});

// Radius search around the node: candidates of the node's block (every block
// when acrossBlocks) closer than the radius whose normals pass the angle test,
// in block and node order, or the nearest maxNeighbours of them. Fills out.
void find_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            std::vector<FilterNeighbour> &out);

// Mesh search inside the block: the node itself first, then rings over the
// block's adjacency lists (one per node, as build_node_adjacency makes them)
// until a ring adds nothing or maxNeighbours are listed. Fills out.
void grow_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            const std::vector<std::vector<int>> &adjacency,
                            std::vector<FilterNeighbour> &out);

// Appends the node's mesh neighbours, itself included: the 3 x 3 window of a
// structured block, or the node then every other corner of the elements that
// hold it (elements in order, corners in order, each once).
void build_node_adjacency(filter_master &master, int block, int node, std::vector<int> &adjacency);

// The searches of one filter run with their tables made once: a block's mesh
// adjacency (the structured window computed, the elements of each node indexed
// once) and the radius search's spatial grid over the candidate blocks. The
// lists equal the functions' above.
class filter_search {
  public:
    filter_search(filter_master &master, const FilterParams &params);
    ~filter_search();
    filter_search(const filter_search &) = delete;
    filter_search &operator=(const filter_search &) = delete;

    // Searches on different lanes (0 to lanes - 1) may run at the same time.
    void set_lanes(int lanes);
    // Mesh mode: makes the block's adjacency; false when it has no mesh topology.
    bool start_block(int block);
    // grow_filter_neighbours over the started block.
    void mesh_neighbours(int node, std::vector<FilterNeighbour> &out, int lane = 0);
    // find_filter_neighbours.
    void radius_neighbours(int block, int node, std::vector<FilterNeighbour> &out, int lane = 0);

  private:
    struct tables;
    std::unique_ptr<tables> t_;
};
