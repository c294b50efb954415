#pragma once
// Median (kind 1) or Gaussian (kind 2) smoothing of the processed pixels in a
// window of 2h + 1, h = diameter / 2, that never mixes the two sides of a
// strong border. Before each iteration's smoothing, the pixels whose
// morphological gradient exceeds its mean plus its deviation are labelled as
// the upper (254) or lower (126) side of their border, by the larger of the
// erosion and dilation gradients; the outer frame is never labelled. Squeezing
// keeps only labels that touch the opposite label; expanding widens the band
// by up to h + 1 passes. A pixel then takes only window pixels with a
// compatible label. A diameter below 2, no iteration, another kind or no
// processed pixel changes nothing. Masks of other sizes than the data throw
// qor::DimError. Shows a progress bar, one position per row.

#include "algorithms/core/mask_arithmetic.h"

#include <vector>

void morph_border_preserving(float_store &data, const bool_store &background,
                             const bool_store &roi, int kind, bool squeeze, bool expand,
                             int iterations, int diameter);

namespace algo::detail {

// The labels one iteration smooths with, in row order (nx values per row),
// and the number of expansion passes made; empty for a diameter below 2 or
// an image without processed pixels.
std::vector<int> border_labels(const float_store &data, const bool_store &background,
                               const bool_store &roi, bool squeeze, bool expand, int diameter,
                               int *expansion_passes = nullptr);

} // namespace algo::detail
