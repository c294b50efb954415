#pragma once

#include "api/field_data.h"
#include "daxo/export.h"

namespace qor {

// The field data of the process, the same object for every module: its
// families decide which blocks are visible. Made on first use and kept until
// the process ends.
DAXO_API field_data<double>& get_field_data();

} // namespace qor
