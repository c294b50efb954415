#pragma once
// The 3 x 3 passes of the window filters, a row at
// a time: the same results as apply_filter with the filter, bit for bit.

#include "algorithms/filter_template.h"

namespace qor {
class image;
}

namespace algo::detail {

// method: 1 flat, 2 Gaussian, 3 the fast 3-D Gaussian (filter_gauss3d), 4
// median; the filter's window must be 3 x 3. The inner pixels take whole-window sums
// computed across their row, tap by tap in window order (a background
// neighbour adds +0, which leaves a sum that starts at +0 as skipping it
// would); the border pixels ask the filter.
void apply_filter_3x3(qor::image &target, double darning_fraction, filter_template &filter,
                      int method);

} // namespace algo::detail
