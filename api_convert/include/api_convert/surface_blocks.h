#pragma once

// The blocks the surface readers make: the nodes in the file's order and one
// triangle topology.
#include "api/field_master.h"
#include "api_convert/polygon_triangulation.h"

#include <climits>
#include <cstdint>
#include <span>

// A block's node and element counts are ints: larger ones are refused
// before anything is allocated.
inline bool fits_block(std::uint64_t nodes, std::uint64_t elements) {
    return nodes <= std::uint64_t(INT_MAX) && elements <= std::uint64_t(INT_MAX);
}

// Block b, already in the master, gets the points as its nodes and the
// triangles (the low 32 bits of each corner) as its topology. The counts must
// fit (fits_block).
void fill_triangle_block(qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                         std::span<const zPoint> points, std::span<const zTriangle> triangles);

// A block of the points and triangles after the master's blocks, for the
// readers that cut polygons: qor::ValueError (source, too_large) when it
// cannot be one block, qor::SystemError (source, no_room) when the master
// cannot grow.
void append_triangle_block(qor::FieldMaster<qor::xyzVec<double>> &master,
                           std::span<const zPoint> points, std::span<const zTriangle> triangles,
                           const char *source, int too_large, int no_room);

// The same where triangle e has the corners 3e, 3e + 1 and 3e + 2: each facet
// its own three nodes.
void fill_facet_block(qor::FieldMaster<qor::xyzVec<double>> &master, int b,
                      std::span<const zPoint> points);
