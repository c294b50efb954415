#pragma once

// The two procedures of a deformation project.
#include "api/images_list.h"

namespace ruzure {

// "Calibration...": calibrates the ready calibration cameras and writes their
// calibration data files.
void for_calibration(qor::imagesList &list);
// "Calculation...": the displacement of every marker from the ready
// calculation cameras, written as the deformation data file and its field.
void for_deformation(qor::imagesList &list);

} // namespace ruzure
