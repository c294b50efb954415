#pragma once
// Unsharp masking of the processed pixels (background false, ROI true).
// Refusals go to the user (quiet_mode does not silence them) and leave the
// image as it was. Masks of another shape than the data raise qor::DimError
// first.

#include "algorithms/core/mask_arithmetic.h"

// S = A f - B G(f) where the Gaussian-smoothed difference f - G(f) (blur of
// diameter (diameter / 2) 2 + 1) exceeds threshold in magnitude, else f;
// rescaled by auto_min_max (0 none, 1 onto 0 .. input span, 2 onto the input
// range) and faded in: f = (1 - fade) f + fade S. With force_b, B = A - 1.
void unsharp_mask(float_store &data, const bool_store &bkgr, const bool_store &roi, int diameter,
                  float a, float b, bool force_b, int auto_min_max, float threshold, float fade);

// The same with the weighted differences to the eight direct neighbours
// (sides 2, diagonals 1) that are not below threshold, their mean times
// strength added to the value. The rescaling ranges take in every pixel of
// the image.
void unsharp_mask_neighbours(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             float strength, float threshold, int auto_min_max, float fade);
