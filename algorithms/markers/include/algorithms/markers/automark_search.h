#pragma once
// A marker-likeness map: the image (negated for pos_neg -1), stretched to
// 0..100, is placed centred on an N x N canvas (N the smallest power of two
// holding both sides, margins repeating the nearest edge pixel) and
// phase-correlated with a Gaussian spot exp(-((2 dx / width)^2 + (2 dy / width)^2))
// of height M / 2 (M the stretched maximum); the image's part of the result,
// clamped at 0, is stretched to 0..255.999 and replaces the data. A flat image
// (and a flat result) gives 0 everywhere. An empty image is left alone.

#include "algorithms/core/mask_arithmetic.h"

void automark_search(float_store &data, float width, int pos_neg);

namespace algo::detail {

// The smallest power of two (1, 2, 4, ...) that is at least n.
int power_of_two_canvas(int n);

// The steps of automark_search around its correlation, for timing them apart:
// the stretched canvas and kernel, and the map from the correlated canvas.
void automark_canvas(float_store &data, float width, int pos_neg, float_store &canvas,
                     float_store &kernel);
void automark_map(float_store &data, const float_store &canvas);

} // namespace algo::detail
