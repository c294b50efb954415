#pragma once

// The functions of the plug-in's "scat" record: blocks as clouds of nodes with
// their values and normals, triangulated on reading. Failures are
// qor::FileError of IO_scat.
#include "api/field_data.h"

#include <string>

// Every block's nodes, the user fields' values and, when the master has
// "$_N", the normals (zeros where a block has none; the master is not
// changed). The previous file stays whole until the new one is complete.
// FileError 339 (no block), 344 (the file cannot be made), 441 (a write
// failed); a block without topology lets qor::StateError pass.
void write_scattering(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                      qor::ambient_flow<double> &flow, qor::mesh_features<double> &features,
                      int precision, bool scientific);

// Appends the file's blocks of three nodes or more as triangle blocks and fills
// (or makes) the named fields and "$_N". FileError 40 (no file or no header),
// 155 (a block cannot be triangulated: that block removed), 164 (no block),
// 170 (illegal data: the block being read adds nothing).
void read_scattering(const std::string &path, qor::FieldMaster<qor::xyzVec<double>> &master,
                     qor::ambient_flow<double> &flow, qor::mesh_features<double> &features);

// The body of the file after its "#Scattering_3D V1.0" header line, comments
// and separators turned into blanks, up to a NUL byte; false when the file
// cannot be read or the header is not there.
bool load_scattering_text(const std::string &path, std::string &text);
