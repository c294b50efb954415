#pragma once
// Median filters of an image's float data.
//
// The median of a list is the value that the ascending heap sort of the list,
// in window order (rows of the window top to bottom, each left to right),
// leaves at position (m + 1) / 2 of its m values: the lower middle value for an
// even count. Each pass reads a snapshot taken before it.
//
// Masks of another shape than the data raise qor::DimError before anything
// changes; iterations <= 0 leave the data as it is.

#include "algorithms/core/mask_arithmetic.h"

// Circular window of side n = 2 (size / 2) + 1: the offsets with
// dx^2 + dy^2 <= (n / 2)^2 (sizes 3, 5 and 7 take 9, 21 and 37 offsets). Only
// processed pixels (background false, ROI true) change, and only processed
// neighbours inside the image enter a median. size <= -2 changes nothing.
void median_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                   int size);

// Full n x n square over every pixel, masks not consulted. Pixels nearer than
// size / 2 to an edge become 0 in every pass, and from the second pass on these
// zeros enter their neighbours' windows. An image with fewer than n rows or
// columns becomes all 0; size 1 (or 0, -1) leaves it as it is, and so does a
// size of -2 or below, which has no window.
void median_filter_whole(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         int iterations, int size);

namespace algo::detail {

// One pass of median_filter_whole of `in` written to `out` (another store,
// made of in's size when it is not): everywhere without `wanted`, else at the
// pixels where wanted (of in's size) is true, the others left in any state.
void median_whole_into(const float_store &in, float_store &out, const bool_store *wanted, int size);

} // namespace algo::detail
