#pragma once

// The two procedures of a deformation project.
#include "api/images_list.h"

#include <functional>

namespace ruzure {

// "Calibration...": calibrates the ready calibration cameras and writes their
// calibration data files.
void for_calibration(qor::imagesList &list);
// "Calculation...": the displacement of every marker from the ready
// calculation cameras, written as the deformation data file and its field.
void for_deformation(qor::imagesList &list);

// The test seam of the calibration: called after both refinement methods,
// before the refined value is judged against the fit's.
std::function<void()> &after_refinement_step();

// The "no value" of a marker whose displacement cannot be solved.
constexpr double no_value = -1e10;

} // namespace ruzure
