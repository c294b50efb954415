#pragma once
// Whole-pixel displacement between two images of one size by cross-correlation
// in the Fourier domain.

#include "algorithms/core/mask_arithmetic.h"

// Correlates the second image against the first on their square work grid
// (margins repeat the edges) and leaves the surface, turned so that zero
// displacement lies at (nx/2 - 1, ny/2 - 1) and scaled to a largest magnitude of
// 1, in surface. The peak (first of equal maxima in row order) gives the shift:
// shift_x = column - nx/2 + 1, shift_y = row - ny/2 + 1, so a second image moved
// by (dx, dy) towards larger indices reports (dx, dy).
// Options: phase-only correlation; each image's average subtracted first; a
// radial Blackman window on both; the surface smoothed (Gaussian, diameter
// 5.001) before the peak search. Masks play no part.
// Returns false with the shift (0, 0) when the stores differ in size ("Different
// Images Dimensions" message, surface untouched), are empty, or the surface has
// no largest magnitude above 0 (then it is all 0).
bool CrossCorrelation(const float_store &first, const float_store &second, float_store &surface,
                      bool phase_only, bool compensate_average, bool window, bool smooth,
                      int &shift_x, int &shift_y);
