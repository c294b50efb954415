#pragma once
// Unsharp masking applied through a mask of the image's edges. Masks of
// another shape than the data raise qor::DimError first; refusals go to the
// user (quiet_mode does not silence them) and leave the image as it was.

#include "algorithms/core/mask_arithmetic.h"

// The unsharp detail of radius nl2 (1 to 49) and strength `scale` is weighted
// by a gradient mask (type 1 Sobel, 2 Prewitt, 3 morphological), smoothed by
// a median, a dilation and a Gaussian of the given radii (0 skips), normalised,
// cut below reject times its mean and raised to gamma (0.1 to 10); its
// positive part is weakened by fade and the result added to the image.
void AdaptiveUnSharp(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl2,
                     float scale, int gradient_type, int median_radius, int dilation_radius,
                     int gauss_radius, float reject, float gamma, float fade);
