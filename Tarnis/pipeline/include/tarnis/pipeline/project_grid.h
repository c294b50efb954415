#pragma once

// The project's grid record: the process field data (qor::get_field_data) filled
// from the project's grid, geometry markers and standard image markers, its
// completeness, and the grid saved with the project. The resection data are
// complete when both marker sets hold a marker and the grid has a block.
#include "api/markers.h"

// The record's geometry markers; null when it has none.
qor::markersArray *field_geometry_markers();
bool resection_data_absent();

// Reads the project's mesh_mark_file (image_mark_file) into the record's
// geometry (standard image) markers, made when absent; true when they hold a
// marker. Otherwise, when show is set, a message: for the geometry markers only
// when the project is not a test-point list. A file that cannot be read throws.
bool load_mesh_markers(bool show);
bool load_image_markers(bool show);
// Adds the blocks of the project's mesh_file to the record; with none, false.
// Then the normals and the selection flags, cleared where a block has none.
bool read_project_grid();
// Empties the record and fills it from the project; true when the resection
// data are complete, else false with the record emptied again unless one of
// the loads failed first. Reading errors pass.
bool load_project_grid();
// The grid alone, as save_project_grid writes it; true when written.
bool write_project_grid();
// With complete resection data that a resection gave fields since the grid was
// loaded (Pipeline.GridFieldsMade): writes the grid to the project's
// field_3d_file (named after the project file with ".dat" when empty, taken
// in the project's folder) and rewrites the project file.
void save_project_grid();
