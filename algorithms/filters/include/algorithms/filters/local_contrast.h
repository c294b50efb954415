#pragma once
// Adaptive local contrast enhancement. Masks of another shape than the data
// raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) splits its window, grown
// up to the half-size nl / 2, into a centre region of values within th of its
// own and the contour around it; the contrast of the two means goes through
// funct (1 sigmoidal, 2 tangent, 3 arc tangent, 4 the power gamma) and the
// pixel takes the value with the new contrast against the same contour. A
// pixel without a contrast keeps its value and drops out of the later
// windows. Two reports show the window sizes and contrast ranges. Bad
// parameters are refused with a message.
void LocalContrastEnh(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                      float th, int funct, float gamma);
