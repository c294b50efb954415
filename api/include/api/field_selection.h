#pragma once

// Node selection and block visibility over a field master.
#include "api/field_master.h"

namespace qor {

// A block is visible when the process field data's families hold its family
// name with the family shown. An empty family name is first set to the base
// family's name, and stays. A block outside the master is not visible.
bool block_is_visible(int block, FieldMaster<xyzVec<double>>& master);

} // namespace qor
