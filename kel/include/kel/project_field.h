#pragma once

// The project's grid between its files and a field data.
#include "api/field_data.h"
#include "api/markers.h"
#include "kel/export.h"

// Empties the field data and reads field_3d_file, or mesh_file when that gives
// nothing; then normals, a cleared selection, the wind-on grid, the three
// marker sets and the base family shown. No grid: a notice.
KEL_API void read_kel_field(qor::field_data<double>& data, bool messages);
// Only a grid with user fields is written, to field_3d_file; a name without an
// extension is replaced first (asked for when ask is set).
KEL_API void write_kel_field(qor::field_data<double>& data, bool ask);

// The markers of mesh_mark_file, wind_on_mesh_mark_file or image_mark_file,
// owned by the caller; null (and a notice when asked) when there are none.
KEL_API qor::markersArray* read_mesh_markers(bool messages);
KEL_API qor::markersArray* read_base_mesh_markers(bool messages);
KEL_API qor::markersArray* read_image_markers(bool messages);
