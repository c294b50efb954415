#pragma once

// "Destruct Mesh...": blocks re-meshed into triangles or quadrilaterals. Node
// coordinates, node counts and field values never change.
#include "api/field_data.h"
#include "klaro/block_choice.h"

namespace klaro {

// faces_size 3 asks for triangles, 4 for quadrilaterals (anything else:
// IndexError field_proc 111 before any block changes). A negative block
// re-meshes every chosen block in order; a given hidden block is left alone.
// A block without topology raises StateError (field 870); blocks done before
// it keep their new topology.
void destruct_mesh(master_t &master, int faces_size, int block);

// The menu action: asks the faces size, then re-meshes the chosen blocks.
void destruct_mesh_command(qor::field_data<double> &data);

} // namespace klaro
