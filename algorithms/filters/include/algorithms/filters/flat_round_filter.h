#pragma once
// Box smoothing cut to a disc. Masks of another shape than the data raise
// qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes the plain mean of
// the processed pixels of the disc dx^2 + dy^2 <= (w / 2)^2, w = 2 h + 1 and
// h = trunc(diameter + 0.5) / 2; repeated `iterations` times (none for <= 0),
// each pass on the previous one's result. A window w outside 3 .. 99 changes
// nothing.
void flat_round_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter);
