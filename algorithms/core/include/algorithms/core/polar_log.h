#pragma once
// Bilinear sampling at fractional positions and the polar-logarithmic
// resampling of a spectrum image built on it.

#include "algorithms/core/mask_arithmetic.h"

// The image's value at (x, y) from its first width × height pixels (no more than
// the store holds). Positions whose truncation toward zero falls outside give 0
// and outside = true; so coordinates above -1 still count as inside and
// extrapolate. The last row, last column and last pixel use the neighbours they have.
void sample_bilinear(const float_store& image, int width, int height, float x, float y,
                     float& value, bool& outside);

// Replaces a w × h image by its resampling on a polar-logarithmic grid around
// (w/2, h/2): column x at angle x·π/w, row y at radius exp(y/(h-1)·(ln c + 1) - 1)
// with c = min(w, h)/2 - 1. Samples beyond c or outside the image are marked true
// in the mask and set to the grid's smallest value; the other mask pixels are
// cleared. Images below 4 pixels on a side, or a mask of another size, are left
// unchanged.
void polar_log_resample(float_store& image, bool_store& mask);
