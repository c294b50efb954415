#pragma once

// The deformation project file (".imd", INI): the test texts, up to nine
// calibration and nine calculation camera sections numbered from 1 without
// gaps, and the deformation data file. Section and key names match in any case.
#include <string>

namespace ruzure {

// Read every key of the section into the slot, whatever the values; true when
// the section is complete (every file key non-empty; camera_name is not needed).
bool read_calibration_camera_section(const std::string &path, const std::string &section, int slot);
bool read_calculation_camera_section(const std::string &path, const std::string &section, int slot);

// Fills the texts, both tables' names and counts (reading stops at the first
// incomplete section) and deformation_data_file; true when either count is not 0.
bool read_deformation_project(const std::string &path);

} // namespace ruzure
