#pragma once
// Removal of the radial lens distortion (coefficients of r² and r⁴ about the
// optical centre) from one image's values, masks and markers.

#include "algorithms/core/mask_arithmetic.h"

namespace qor {
class markersArray;
}

// Every pixel is resampled from the unchanged image; a pixel whose source
// falls off the image becomes background with value 0 and leaves the ROI
// unless the ROI was whole. Markers move by 1 / F. Both coefficients below
// 1e-30 in size change nothing. The three stores must have one shape
// (qor::DimError otherwise).
void correct_optical_distortion(float_store &data, bool_store &bkgr, bool_store &roi,
                                qor::markersArray &markers, double cx, double cy, double a2,
                                double a4);
