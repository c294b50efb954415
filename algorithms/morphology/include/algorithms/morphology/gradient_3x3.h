#pragma once
// Local gradients of the processed pixels (background false, ROI true). Every
// result is computed from the unchanged data, neighbours being read whatever
// their flags; only processed pixels change. Masks of other sizes than the
// data throw qor::DimError.

#include "algorithms/core/mask_arithmetic.h"

// Kinds 1 Roberts, 2 Quick Roberts, 3 Sobel, 4 Quick Sobel, 5 Kirch,
// 6 Adaptive (signed), 7 Volterra, 8 Prewitt (half_window_gradient with
// diameter 3), 9 Maltian Cross (signed). Processed pixels closer than one
// pixel to an edge (two for kinds 7 and 9) become 0, and so does every
// processed pixel for any other kind.
void gradient_3x3(float_store &data, const bool_store &background, const bool_store &roi, int kind);

// Magnitude of the difference of the half-window means, n = diameter / 2:
// gx = R w - L w, gy = B w - U w with w = 1 / (n (2n + 1)) in float, each sum
// taken in float with rows outer and columns inner. Processed pixels closer
// than n to an edge become 0. A diameter below 2 changes nothing.
void half_window_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                          int diameter);
