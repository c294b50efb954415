#pragma once

// Reading and writing grids through the field format plug-ins, chosen by the
// file's extension without regard to case (Plug3DIO).
#include "api/field_data.h"
#include "daxo/export.h"

#include <string>

// The file's blocks and functions are added after those the data holds; true
// when blocks were added. An empty path, a missing file or an extension no
// format reads gives false and a log entry; errors of the format's reader pass.
DAXO_API bool read_field(qor::field_data<double>& data, const std::string& path);
// The same into a master with its geometry features; the file's flow
// conditions are not kept.
DAXO_API bool read_field(qor::FieldMaster<qor::xyzVec<double>>& master,
                         qor::mesh_features<double>& features, const std::string& path);
// An extension no format writes throws qor::FileError; errors of the format's
// writer pass.
DAXO_API void write_field(qor::field_data<double>& data, const std::string& path);
