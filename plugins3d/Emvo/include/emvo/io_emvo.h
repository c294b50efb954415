#pragma once

// The read function of the plug-in's "asc" record: Medusa ASCII geometry, a
// model of objects made of triangular tiles. The format is read only.
#include "api/field_data.h"

#include <string>

// Adds a block per object with tiles, three nodes and a triangle a tile.
// qor::FileError at IO_emvo 38 (the file cannot be read or does not begin with
// "MODEL"), 84 (illegal data, after its message), 90 (an object too large for
// a block) or 106 (no geometry, after its message).
void read_medusa(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                 qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
