#pragma once
// The smoothing cores of the directional filters, run on a canvas whose rows
// follow the chosen direction. Only processed pixels (background false, ROI
// true) change and only processed neighbours inside the image take part; each
// pass reads a snapshot. Masks of another shape than the data raise
// qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

#include <cstdint>
#include <vector>

// A separable Gaussian with its own diameter along the rows (dx) and along the
// columns (dy), the row pass first. A diameter d gives the half-width
// trunc(e + 0.5) / 2, at least 2, with e = 3 d up to 3, 2 d up to 7 and d
// above, and the taps exp(-(2 i / d)^2). dx below 0.001 changes nothing; the
// column pass runs only for dy above 0.5. A pixel whose used weights sum to
// 1e-10 or less, or whose mean reaches 1e20 in magnitude, keeps its value.
void directional_gauss_core(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int iterations, float dx, float dy);

// A median over the rectangle of 2 (length / 2) + 1 pixels along the row and
// 2 (width / 2) + 1 across (width below 1 taken as 1): the lower middle value
// of an even count. A length below 3 changes nothing.
void directional_median_core(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             int iterations, int length, int width);

namespace algo::detail {

// The taps -g .. g of directional_gauss_core's Gaussian of diameter d along
// lines of `cap` pixels.
std::vector<float> directional_taps(float d, int cap, int &g);

// One Gaussian pass along a row of n values: own and out hold them (apart),
// out takes the normalised sum of the used neighbours at every used pixel. V
// and W are scratch of n values.
void directional_row_pass(const float *own, const std::uint8_t *used, int n, const float *K, int g,
                          float *V, float *W, float *out);

} // namespace algo::detail
