#pragma once

// The functions of the plug-in's "stl" record: ASCII STL, one solid a block.
#include "api/field_data.h"

#include <string>

// Every block as the solid "Patch_<b>" of triangular facets (a grid two a
// cell, a four-corner element two, cut as the reader cuts it), each facet's
// normal the mean of its corners' "$_N" normals ((0, 0, 1) without them), under
// the wait cursor. The previous file stays whole until the new one is complete.
// qor::FileError at IO_ublo 31 (no block), 37 (the file cannot be made), 120 (a
// corner outside its block's nodes) or 139 (a write failed); a block without
// topology lets qor::StateError pass.
void write_stl(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features, int precision,
               bool scientific);

// Adds a block per solid of the file under the wait cursor; any failure
// becomes qor::FileError at IO_ublo 19, after the reader's own log entry.
void read_stl(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
              qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
