#pragma once
// Speckle removal by geometric hulling on the processed pixels (background
// false, ROI true). The processed values are quantised to the levels 0 to
// 255; each iteration raises by one level every pixel that is darker than its
// neighbours along some direction and lowers every pixel that is brighter,
// updating the levels in place; the levels then go back to the values' range.
//
// Pixels that are not processed join the sweeps at level 0, so processed
// pixels next to them are pulled down, but they keep their values. The data
// stays as it is for iterations below 1, no processed pixel, a processed
// range below 1e-10 or not finite, and a single value beyond the bounds'
// start values of +-1e30 (which leaves no levels to spread). Masks of other
// sizes than the data throw qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"

void crimmins_speckle_removal(float_store &data, const bool_store &background,
                              const bool_store &roi, int iterations);

namespace algo::detail {

// The level sweeps alone, in place on levels of 0 to 255: per iteration the
// interior dark and light sweeps, the top and bottom rows (nx >= 3), the left
// and right columns (ny >= 3) and the four corners (nx >= 2 and ny >= 2).
void crimmins_level_sweeps(int_store &levels, int iterations);

} // namespace algo::detail
