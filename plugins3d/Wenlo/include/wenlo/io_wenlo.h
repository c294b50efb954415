#pragma once

// The functions of the plug-in's "wrl" record: VRML 1.0 and 2.0 read, 2.0
// written.
#include "api/field_data.h"

#include <string>

// Every block with faces as one Shape of the colour cycle and an
// IndexedFaceSet: a grid two triangles a cell, elements with all their corners.
// The previous file stays whole until the new one is complete. qor::FileError
// at IO_wenlo 30 (no block), 47 (the file cannot be made), 122 (a coordinate
// that is not finite) or 135 (a write failed); a block without topology lets
// qor::StateError pass.
void write_vrml(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                qor::ambient_flow<double> &flow, qor::mesh_features<double> &features,
                int precision, bool scientific);

// Adds a block per face set under the wait cursor; a failure of the file
// becomes qor::FileError at IO_wenlo 19, after the reader's own log entry.
void read_vrml(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
               qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);
