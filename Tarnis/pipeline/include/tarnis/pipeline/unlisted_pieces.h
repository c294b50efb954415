#pragma once

// Pieces of the conversion pipeline that no menu record lists: the output
// cards corrected by pressure ports read from a marker file, the output cards'
// marker spots filled up, the primary markers saved as the project's marker
// files, and the calibration followed by the deformation.
#include "api/images_list.h"

#include <optional>
#include <string>

// False when a dialog is cancelled or an automatic run finds a remembered
// value out of range; true otherwise. The file dialog is shown in both modes.
bool bconvert_correct_in_situ_from_file(qor::imagesList &list, bool interactive);
bool bconvert_fill_up_output_markers(qor::imagesList &list, bool interactive);
void bconvert_save_primary_markers(qor::imagesList &list);
bool bconvert_calibrate_and_deform(qor::imagesList &list);

// The entries; saving answers true.
bool action_save_primary_markers(qor::imagesList &list);
bool action_calibrate_and_deform(qor::imagesList &list);

namespace tarnis {

// The open-file dialog of the marker files: the chosen path, or none after
// Cancel.
std::optional<std::string> choose_marker_file(const char *pattern, const char *filter);

} // namespace tarnis
