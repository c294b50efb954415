#pragma once

// The flow conditions inside the project file and the paint calibration files
// (".clb"), each in the layouts "2.0", "2.5" and "2.51". The layout read last
// (flow_file_version, paint_file_version) is the layout written next.
#include "kel/export.h"
#include "kel/project_record.h"

#include <string>

// An unknown version is reported on stderr and reads nothing.
KEL_API void read_flow_features(const std::string& project_path, qor::flowFeatures& flow);
// Throws qor::FileError at the first key it cannot write.
KEL_API void write_flow_features(const std::string& project_path, const qor::flowFeatures& flow);
// Nothing for an empty path; a relative path is taken in the current folder.
KEL_API void read_paint_file(const std::string& path, qor::paintFeatures& paint);
// Nothing for an empty path; throws qor::FileError at the first key it cannot write.
KEL_API void write_paint_file(const std::string& path, const qor::paintFeatures& paint);
