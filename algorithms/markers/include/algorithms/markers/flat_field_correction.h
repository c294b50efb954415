#pragma once
// Dividing an image by its normalised flat field (an image of a uniformly lit
// target from the same camera) and repairing the pixels where the flat field
// is unusable.

#include "algorithms/core/mask_arithmetic.h"

// Every pixel is divided by its gain N = flat / (mean of flat) when N > 0.25;
// pixels with N outside [0.5, 1.5] then take a value filled from the
// unrepaired pixels around them. The masks are accepted and not used. A flat
// field of another size, and one whose mean is not positive, are refused with
// a message (unless quiet_mode) and the image stays unchanged.
void flat_field_correction(float_store &values, bool_store &background, const float_store &flat,
                           const bool_store &flat_background);

namespace algo {

// The mean of a flat field of at least one pixel: its values summed in single
// precision row by row, over nx ny.
float flat_field_mean(const float_store &flat);

} // namespace algo
