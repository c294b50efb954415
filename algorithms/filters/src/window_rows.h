#pragma once
// Window sums of a whole row of pixels at once: the loops run across the row
// one window offset at a time, so each pixel still takes its neighbours in
// window order. A neighbour that is not processed adds +0, which leaves a sum
// that starts at +0 as skipping it would.

#include "padded_plane.h"

#include <cstddef>
#include <span>

namespace algo::detail {

// For the pixels x < nx of row y: count[x] = the processed neighbours at the
// steps, sum[x] = their values summed in step order.
void window_row_sums(const padded_plane &P, std::span<const std::ptrdiff_t> steps, int y,
                     int *count, float *sum);

// below[x] = the processed neighbours whose value is below limit[x].
void window_row_below(const padded_plane &P, std::span<const std::ptrdiff_t> steps, int y,
                      const float *limit, int *below);

} // namespace algo::detail
