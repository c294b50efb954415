#pragma once
// Peaks of a contrast image over the square rings around them, and a square
// opening, through running extremes of row and column segments (van Herk /
// Gil-Werman: a block's prefix and suffix extremes give any window's extreme
// in two comparisons). Extremes involve no rounding, so the results are the
// per-pixel loops' exactly.

#include "algorithms/core/mask_arithmetic.h"

namespace algo::detail {

// peaks becomes 0 everywhere, then, at each pixel outside the background,
// in the zone and with K >= 0.001, K - q raised to 0, q being ring_max_min of
// K around it for the rings r1, r1 + 2, ... below r2.
void spot_peaks(const float_store &K, const bool_store &bkgr, const bool_store &zone, int r1,
                int r2, float_store &peaks);

// scratch becomes 0, then, at each pixel at least M from every edge, the
// minimum of image over the square of side 2M + 1 around it; then each pixel
// of image at least 2M from every edge becomes the maximum of scratch over
// the square of side 4M + 1 around it. Other pixels keep their values.
// image must hold no NaN.
void open_square(float_store &image, float_store &scratch, int M);

} // namespace algo::detail
