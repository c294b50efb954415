#pragma once

// Which blocks the mesh editing commands work on: visible ones, and while any
// node is selected only those holding a selected node.
#include "api/field_master.h"

namespace klaro {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;

// Whether any node of the master is selected; a master without "$_selection"
// has no selection.
bool has_selection(master_t &master);

// Block b passes the choice; `selection` is has_selection's answer.
bool block_chosen(master_t &master, int b, bool selection);

} // namespace klaro
