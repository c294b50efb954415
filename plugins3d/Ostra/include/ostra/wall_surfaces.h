#pragma once

// The grid's boundary faces as triangle blocks, one per boundary patch, with
// the solution's values as field functions.
#include "api/field_data.h"
#include "ostra/avus_grid.h"
#include "ostra/avus_pix.h"

#include <array>
#include <map>
#include <string>
#include <vector>

using wall_triangles = std::map<long long, std::vector<std::array<std::int32_t, 3>>>;

// Every boundary face of three nodes or more fanned into triangles under its
// patch, turned so that every patch faces the same way.
// The index of the master's field of the variable's name, made as a double
// field when there is none.
int variable_field(qor::FieldMaster<qor::xyzVec<double>> &master, const std::string &name);

wall_triangles boundary_triangles(const avus_faces &faces);

// Appends one block per patch (only those of the listed patch numbers when
// only is given), in ascending patch number, with a field per variable.
void append_wall_blocks(const avus_nodes &nodes, const wall_triangles &triangles,
                        const solution_variables &solution, const std::vector<long long> *only,
                        qor::FieldMaster<qor::xyzVec<double>> &master);

// Reads the grid, the solution when a field path is given and the solid walls
// when a bc path is given, then appends the walls. The readers' FileError
// passes through.
void build_wall_surfaces(const std::string &grid_path, const std::string &bc_path,
                         const std::string &field_path,
                         qor::FieldMaster<qor::xyzVec<double>> &master,
                         qor::ambient_flow<double> &flow);
