#pragma once
// The statistics report of one field function over the visible blocks.

#include "api/field_master.h"
#include "api/xyz_vec.h"
#include "qor/export.h"

#include <string>

// Shows the minimum, maximum, mean and standard deviation of the named function.
QORLIB_API void field_features(qor::FieldMaster<qor::xyzVec<double>>& master,
                               const std::string& name);
// The report's text (5 significant digits).
QORLIB_API std::string field_features_text(qor::FieldMaster<qor::xyzVec<double>>& master,
                                           const std::string& name);
