#pragma once

// The functions of the plug-in's "dat" record: the Tecplot ASCII format.
#include "api/field_data.h"

#include <string>

// Every block of the master, structured blocks as ordered zones and triangle
// or quadrilateral blocks as finite-element zones, with every user field; the
// previous file stays whole until the new one is complete. qor::FileError at
// IO_avrel 32 (no block), 34 (the file cannot be made) or 127 (a write
// failed); a block without topology lets qor::StateError pass.
void write_tecplot(const std::string& path, qor::FieldMaster<qor::xyzVec<double>>& master,
                   qor::ambient_flow<double>& flow, qor::mesh_features<double>& features,
                   int precision, bool scientific);

// Adds the file's zones to the master under the wait cursor; any failure
// becomes qor::FileError at IO_avrel 20. Flow and features stay untouched.
void read_tecplot(const std::string& path, qor::FieldMaster<qor::xyzVec<double>>& master,
                  qor::ambient_flow<double>& flow, qor::mesh_features<double>& features);
