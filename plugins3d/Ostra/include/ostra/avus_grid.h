#pragma once

// AVUS grid files (".grd"), formatted or unformatted big-endian records of
// single or double precision: nodes and the faces between cells.
#include "api/xyz_vec.h"

#include <cstdint>
#include <string>
#include <vector>

struct avus_grid_header {
    std::int16_t ndim = 0;
    std::int16_t nzones = 0;
    std::int16_t npatches = 0;
    std::int32_t nnodes = 0;
    std::int32_t nfaces = 0;
    std::int32_t ncells = 0;
    std::int16_t max_nodes_per_face = 0;
    std::int16_t max_faces_per_cell = 0;
};

struct avus_face {
    std::vector<std::int32_t> nodes; // 1-based node numbers, file order
    std::int32_t left_cell = 0;      // negative: a boundary face of patch -left_cell
    std::int32_t right_cell = 0;
};

using avus_nodes = std::vector<qor::xyzVec<float>>; // entry 0 is no node
using avus_faces = std::vector<avus_face>;

// The header of the last grid read, kept for the module.
avus_grid_header &grid_header();
void reset_grid_header(); // for tests

constexpr int max_face_nodes = 512;

// Reads the grid into the lists (nodes resized to nnodes + 1, faces to nfaces).
// Every failure prints its line and throws qor::FileError with the lists as
// they were: "avus_grid" 29 for a file that cannot be opened, recognised or is
// cut short, 44 for counts or node numbers the file cannot hold.
void read_avus_grid(const std::string &path, avus_nodes &nodes, avus_faces &faces);
