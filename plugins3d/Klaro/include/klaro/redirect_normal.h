#pragma once

// "Redirect Normal": the chosen blocks turned to face the other way. Element
// blocks reverse the corner order of each element; structured blocks mirror
// every row of nodes. Running it twice gives back every block exactly.
#include "api/field_data.h"
#include "klaro/block_choice.h"

namespace klaro {

// Block b, when visible. A block without topology raises StateError (field 870).
void redirect_block_normals(master_t &master, int b);

// Every block holding a selected node, or every block without a selection.
void redirect_normals(master_t &master);

// The menu action, under the wait cursor.
void redirect_normal_command(qor::field_data<double> &data);

} // namespace klaro
