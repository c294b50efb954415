#pragma once
// Thinning of steep regions: inside bands where the half-window gradient is
// high, each processed pixel (background false, ROI true) is pushed by a power
// law towards the nearer end of its window's value span.

#include "algorithms/core/mask_arithmetic.h"

// h = diameter / 2, window a = 2h + 1. A = (vmax - vmin) * threshold + vmin
// over the processed values; a processed pixel at least h from every edge
// whose gradient (half_window_gradient, diameter a) exceeds A changes when
// more than a * a / 2 processed pixels of its window have a gradient above A,
// the span d - c of the window's processed values is at least 1e-30 and its
// value w lies strictly inside: with b = (w - c) / (d - c) it becomes
// c + b^e (d - c), e = 1 / power for b >= 0.5, else power. The limit compares
// gradients with a data level, so an offset image may have no candidates.
// A threshold outside 0 to 1 or a diameter below 2 changes nothing. Masks of
// other sizes than the data throw qor::DimError.
void steep_thinning(float_store &data, const bool_store &background, const bool_store &roi,
                    int diameter, float threshold, float power);
