#pragma once
// Medians of whole square windows by ranks: each tile of the image ranks its
// values once, and the window sliding through the tile is a set of ranks whose
// middle member is counted out of a bit set.

#include "algorithms/core/mask_arithmetic.h"

namespace algo::detail {

// Whether square_medians takes windows of half-size hw.
bool square_medians_take(int hw);

// For x in [hw, nx - hw) and y in [hw, ny - hw), out(x, y) takes the median of
// the (2 hw + 1)^2 values of `in` around (x, y): what the ascending heap sort of
// them in window order leaves at (m + 1) / 2; with `wanted`, only where it is
// true. Other pixels of out are left as they are. in and out are distinct
// stores of one size, and so is wanted.
void square_medians(const float_store &in, float_store &out, int hw,
                    const bool_store *wanted = nullptr);

} // namespace algo::detail
