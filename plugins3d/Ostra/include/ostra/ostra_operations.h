#pragma once

// The two commands of the AVUS exchange: import of an AVUS field onto a plate,
// a mesh or the grid's walls, and export of the current function to a pix.
#include "api/field_data.h"
#include "ostra/avus_grid.h"
#include "ostra/avus_pix.h"

#include <string>

// The record actions. A FileError inside shows its text as a notice.
void import_avus_field(qor::field_data<double> &data);
void export_field_to_avus(qor::field_data<double> &data);

// The import for a chosen grid: asks the options and appends the blocks.
void avus_import(const std::string &grid_path, qor::FieldMaster<qor::xyzVec<double>> &master,
                 qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);

// The grid nodes of boundary faces (every node of each), ascending.
std::vector<std::int32_t> boundary_nodes(const avus_faces &faces);

// Stores the function's value of the last viewer node within 1e-5 on every
// axis of each listed grid node (block and node order) in the variable; the
// plain form compares every pair.
void carry_values(const std::vector<std::int32_t> &grid_nodes, const avus_nodes &nodes,
                  const qor::FieldMaster<qor::xyzVec<double>> &master, int function,
                  std::vector<float> &values);
void carry_values_plain(const std::vector<std::int32_t> &grid_nodes, const avus_nodes &nodes,
                        const qor::FieldMaster<qor::xyzVec<double>> &master, int function,
                        std::vector<float> &values);
