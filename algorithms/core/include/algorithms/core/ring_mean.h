#pragma once
// Background removal on an integer store by the mean on a circle around each
// pixel.

#include "algorithms/core/mask_arithmetic.h"

// Every pixel whose mask value is false becomes max(v - m, 0), m being the
// integer mean (truncated) of the store on the circle outline of radius r
// around it (circle_outline_offsets), taken over the outline pixels that lie
// inside the store; with none inside, or r <= 0, m is 0. Pixels whose mask is
// true become 0. All new values come from the old ones. A mask of another size
// is reported and changes nothing.
void subtract_ring_mean(qor::arrayStore<int, 2> &store, const bool_store &mask, int r);
