#pragma once

// The four marker options both procedures offer per camera, run on one
// camera's images in turn: the automatic search, the precise positions, the
// enumeration after the camera's pattern and the lens distortion removal.
// Each reads its dialog's stored settings unshown and shows the wait cursor.
#include "algorithms/core/mask_arithmetic.h"
#include "api/camera_features.h"
#include "api/image.h"

#include <functional>
#include <span>
#include <string>

namespace ruzure {

class CAutomard;

// The threshold of the search: m_tresh by the entropy law (th_rel 0), m_rel
// by the relative law (1), 0.5 for any other law.
float automark_threshold(const CAutomard &d);

// Every image's markers removed first, then each searched anew.
void automark_images(std::span<qor::image *const> images);
void revise_images(std::span<qor::image *const> images);
// The pattern is read from the file with the first image's height.
void enumerate_images(std::span<qor::image *const> images, const std::string &pattern_file);
// The centre of the camera, truncated, must lie 1 .. size - 2 inside the first
// image; otherwise `tell` gets "Optical Center is Out of BitMap Plane!" and the
// correction still runs.
void correct_images(std::span<qor::image *const> images, const qor::cameraFeatures &camera,
                    const std::function<void(const std::string &)> &tell);

// The test seam of the search: what the steps call for auto_mark.
using auto_mark_call =
    std::function<void(const float_store &, const bool_store &, const bool_store &,
                       qor::markersArray &, int, double, float)>;
auto_mark_call &auto_mark_step();

} // namespace ruzure
