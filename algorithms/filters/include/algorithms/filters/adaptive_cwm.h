#pragma once
// Adaptive centre-weighted median. Masks of another shape than the data raise
// qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

#include <utility>
#include <vector>

// Each processed pixel (background false, ROI true) becomes the median (upper
// middle of an even count) of the processed pixels of the circle of side
// 2 (nl / 2) + 1, its own value counted more often the more its local variance
// exceeds the image's mean local variance; weight 0 gives a plain median, 1 the
// full weighting. All reads see the input. Fewer than 64 processed pixels are
// refused with a message. Shows the library's progress bar.
void AdaptiveCWM(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                 float weight);

namespace algo::detail {
// The offsets (dx, dy) of the circle dx^2 + dy^2 <= (side / 2)^2, rows first.
std::vector<std::pair<int, int>> cwm_circle(int nl);
} // namespace algo::detail
