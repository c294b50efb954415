#pragma once

// The extended-flowfield XML file (".xyz"): the blocks of a field master with
// their nodes, field functions and topologies, then the flow conditions and
// the model dimensions.
#include "api/field_data.h"

#include <ios>
#include <string>

namespace qor {

// Floating-point numbers are written with the precision and the format flags
// given (added to a fresh stream's own; the field viewer passes 6 and fixed),
// integers in plain decimal, names and units with &, <, > and " escaped.
// Internal fields ("$_" names) and fields that are not double fields are not
// written. The file is made beside the target and renamed over it at the end,
// so a failure leaves the previous file as it was.
// FileError (field_io 271) when the file cannot be made, (field_io 382) when
// writing it failed; StateError (field 870) for a block without topology.
void write_field_xml(const std::string& path, const FieldMaster<xyzVec<double>>& master,
                     const ambient_flow<double>& ambient, const mesh_features<double>& features,
                     int precision, std::ios_base::fmtflags flags);

} // namespace qor
