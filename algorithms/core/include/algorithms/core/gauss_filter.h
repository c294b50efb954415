#pragma once
// The separable Gaussian of the processed pixels (background false, ROI true).
//
// The kernel's half-width and cut-off follow from the diameter; each output is
// normalised by the weights it actually used, so skipped pixels and taps past
// the image's edge simply drop out. A pixel whose used weights sum to 1e-10 or
// less, or whose result reaches 1e20 in magnitude, keeps its value for that
// pass. Each pass reads a snapshot, a column pass first, then a row pass.
// Pixels that are not processed keep their values and never contribute.
//
// Masks of another shape than the data raise qor::DimError before anything
// changes. iterations <= 0, and a diameter of 0, leave the data as it is.

#include "algorithms/core/mask_arithmetic.h"

void gauss_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  float diameter);

// The same operation under the name the menu and several callers use.
void gauss_filter_fast(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter);

namespace algo::detail {
// The kernel's half-width for a diameter on an image whose larger side is
// `reach`: a pixel's result reads the data and masks that far from it and no
// further.
int gauss_half_width(float diameter, int reach);
} // namespace algo::detail
