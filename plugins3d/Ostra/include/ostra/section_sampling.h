#pragma once

// The solution carried onto a cutting surface: the plane through three of the
// surface's nodes cuts the grid's face edges, and each cut point hands its
// interpolated values to the surface nodes near it by inverse distance.
#include "api/field_data.h"
#include "ostra/avus_grid.h"
#include "ostra/avus_pix.h"

#include <string>

struct section_plate {
    std::string axis = "X"; // "X", "Y" or "Z"; any other text leaves the nodes at 0
    double position = 0;
    double first_max = 1, first_min = -1;
    double second_max = 1, second_min = -1;
    int resolution = 50; // N: N x N nodes
};

// The value of a node no cut point reached.
constexpr double no_sample = -1.0e10;

// Makes block 0 of the empty master the N x N plate with its struct mesh.
void build_section_plate(const section_plate &plate, qor::FieldMaster<qor::xyzVec<double>> &master);

// Gives every variable's field (made when the master has none of that name)
// the sampled values; false, with every such field at no_sample, when the
// surface spans no plane. The surface's nodes are left as they are. A node a
// cut point falls on takes the mean of the cut points on it.
bool sample_section(qor::FieldMaster<qor::xyzVec<double>> &master, const avus_nodes &nodes,
                    const avus_faces &faces, const solution_variables &solution);

// The same sums over every surface node for each cut point (the reference
// for the faster gathered form).
bool sample_section_plain(qor::FieldMaster<qor::xyzVec<double>> &master, const avus_nodes &nodes,
                          const avus_faces &faces, const solution_variables &solution);
