#pragma once
// Retina-like contour of the processed pixels (background false, ROI true):
// D = (big-disc max - small-disc max) - (small-disc min - big-disc min) of the
// normalised image, the ranges taken over processed pixels only. Processed
// pixels on the positive side of a sign change of D become `value`, those
// where D is 0 become 2 value, all others 0; and only where the normalised
// 3 x 3 gradient exceeds ratio (clamped to 0.01 ... 100) times its mean.
// Unprocessed pixels keep their values but feed the gradient.
//
// Refusals (a message through the library's silent flag, the data unchanged):
// RSmall > 48, RBig > 49, RSmall >= RBig, a flat image, and fewer than 3 rows
// or a vanishing gradient. Masks of other sizes than the data throw
// qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"

void RetinaeGrad(float_store &data, const bool_store &background, const bool_store &roi, int RSmall,
                 int RBig, float ratio, float value);

namespace algo::detail {

// The smallest and largest work value over the processed pixels of the disc
// of radius r (disc_offsets) around every pixel; 1e30 and -1e30 where none
// is processed. lo and hi have the work's sizes.
void retinae_disc_ranges(const float_store &work, const bool_store &background,
                         const bool_store &roi, int r, float_store &lo, float_store &hi);

} // namespace algo::detail
