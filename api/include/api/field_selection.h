#pragma once

// Node selection and block visibility over a field master. The flags live in
// the master's flag field "$_selection", one byte per node (0 not selected);
// visibility in the families of the process field data.
#include "api/field_master.h"

namespace qor {

using selection_master = FieldMaster<xyzVec<double>>;

// A block is visible when the process field data's families hold its family
// name with the family shown. An empty family name is first set to the base
// family's name, and stays. A block outside the master is not visible.
bool block_is_visible(int block, FieldMaster<xyzVec<double>>& master);

// Every operation below first fetches the selection field: IndexError
// (field_selection 30) when the master has none, (32) when the field of that
// name holds no flags. Indices are checked next; nothing changes before an
// error. A block on which the field holds no flags reads as unselected; a write
// to it first gives it one cleared flag per node. The field is never created.
Field<bool, xyzVec<double>>& selection_field(selection_master& master);

// Bad block 40, bad node 41. Hidden blocks too.
void select_node(selection_master& master, int block, int node);
// Bad block 49. A hidden block keeps its flags.
void select_block(selection_master& master, int block);
// Bad block 73, bad node 74.
void unselect_node(selection_master& master, int block, int node);
// Bad block 82. Hidden blocks too.
void unselect_block(selection_master& master, int block);
// Bad block 130, bad node 131. Any non-zero byte is selected.
bool is_node_selected(selection_master& master, int block, int node);

// 0 no node selected, 1 every node, 2 some. Bad block 139; a block without
// nodes 149.
int block_selection_state(selection_master& master, int block);
// 2 when some block is partly selected, else 1 when some block is wholly
// selected, else 0 (also without blocks). Every block is read: the first one
// without nodes raises 149.
int selection_state(selection_master& master);

// Makes the field when the master has none; then each block on which it
// holds no flags gets one cleared flag per node. Flags already there stay.
void add_cleared_selection(selection_master& master);

// Visible blocks only; hidden ones keep their flags.
void select_all(selection_master& master);
// Every block, hidden ones included.
void unselect_all(selection_master& master);
// In the visible blocks a zero byte becomes 1 and any other 0.
void invert_selection(selection_master& master);

} // namespace qor
