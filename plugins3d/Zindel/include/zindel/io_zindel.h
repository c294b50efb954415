#pragma once

// The functions of the plug-in's "slp" record: the ASCII "Render" format of
// solids made of facets with a normal per corner.
#include "api/field_data.h"

#include <string>

// Every block as the solid "Patch_<b>" with a colour of the cycle and
// triangular facets (a grid two a cell, a four-corner element two, cut as
// the STL reader cuts it), each corner with its "$_N" normal ((0, 0, 1)
// without them). The previous file stays whole until the new one is complete.
// qor::FileError at IO_zindel 116 (no block), 133 (the file cannot be made),
// 190 (a corner outside its block's nodes) or 223 (a write failed); a block
// without topology lets qor::StateError pass.
void write_slp(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features, int precision,
               bool scientific);

// Adds a block per solid with facets, three nodes and a triangle a facet.
// qor::FileError at IO_zindel 39 (the file cannot be read or does not begin
// with "solid"), 81 (illegal data, after its message), 88 (a solid too large
// for a block) or 105 (no geometry, after its message).
void read_slp(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
