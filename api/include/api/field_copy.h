#pragma once

// Moving whole blocks of a grid: the field viewer's Copy appends the blocks
// that hold a selected node to an empty master and writes it to the transfer
// file that the clipboard record names; Cut then erases them from the document.
#include "api/field_master.h"

#include <cstddef>
#include <string>

namespace qor {

// Appends a copy of the source's block i as the destination's last block: its
// nodes, its values of every user function (a missing one is made as a double
// field with that name, and gets data only where the source has it), its "$_N"
// normals, one cleared "$_selection" flag per node, and a new topology of the
// same kind. The family name stays empty. Nothing when i is not a block of the
// source. IndexError (field_selection 482) for elements of other than 3 or 4
// corners, before the destination changes.
void copy_block(FieldMaster<xyzVec<double>>& destination,
                const FieldMaster<xyzVec<double>>& source, int i);
// Every block with all, else every block holding a selected node, in order.
void copy_blocks(FieldMaster<xyzVec<double>>& destination, FieldMaster<xyzVec<double>>& source,
                 bool all);
// Erases every block holding a selected node, then every field left without
// data on any block (all fields when no block remains). The selection's
// IndexError passes on; blocks erased before it stay erased.
void erase_selected_blocks(FieldMaster<xyzVec<double>>& master);

// The clipboard record: 512 bytes, the transfer file's path from byte 256 on.
constexpr std::size_t clipboard_record_size = 512;
constexpr std::size_t clipboard_path_offset = 256;

// Writes "<settings folder>/<program>.xyz" and its NUL into the record from
// byte 256 on; the program is the running executable's file name. False,
// writing nothing, when the path with its NUL does not fit in 256 bytes.
bool clipboard_file_path(char* record);
bool clipboard_file_path(char* record, const std::string& program);

} // namespace qor
