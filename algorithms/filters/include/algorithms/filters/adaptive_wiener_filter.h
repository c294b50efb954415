#pragma once
// The adaptive Wiener filter and the range of a smoothed copy, both on the
// core filters (median_filter, gauss_filter) with the caller's masks. Masks of
// another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Pulls each processed pixel towards smoothed versions of the image by the
// weight min(1, (scale / max(d, 1e-4))^2), d the smoothed deviation between
// them: first towards the 3-pixel median C and then towards its Gaussian B
// (diameter), then towards a Gaussian of diameter trunc(diameter + 1). A
// diameter below 2.5, or one that is not finite, changes nothing; a scale of
// 0 changes nothing. Pixels that are not processed never change.
void adaptive_wiener_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            float diameter, float scale);

// The smallest and largest processed value of a copy smoothed, when
// K = trunc(diameter + 0.0001) exceeds 3, by median_filter (window 5 from K 7
// on, else 3) and gauss_filter with the diameter; both 0 without processed
// pixels. The data stay as they are.
void smoothed_min_max(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                      float diameter, float &minimum, float &maximum);
