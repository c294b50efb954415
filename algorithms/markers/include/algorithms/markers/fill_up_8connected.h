#pragma once
// Filling a region from its edge along eight rays.

#include "algorithms/core/mask_arithmetic.h"

// Every fill pixel (ROI true and, unless bg_fill_flag is 1, background false)
// whose eight rays all leave it takes the inverse-distance average of the
// values at the rays' ends, the last ROI pixels inside the image along each
// ray; rays ending on background drop out. With a scale of at least 0.01 the
// distances of the axis chosen by direction (0/4 vertical, 1/5 rising
// diagonal, 2/6 horizontal, 3/7 falling diagonal) are divided by it. Then one
// 3 x 3 median pass over the processed ROI. With bg_fill_flag 1 a filled
// pixel loses its background flag. All rays read the values before the call.
// A scale below 0.001 shows "Scale < 0.0010" (unless quiet_mode), a direction
// outside 0..7 "LOUT" (always); both change nothing. Masks of another size
// raise qor::DimError before anything changes.
void fill_up_8connected(float_store &data, bool_store &bkgr, const bool_store &roi,
                        int bg_fill_flag, int direction, float scale);

// output = image / (flat / m), m the mean of flat; pixels where flat / m lies
// below 0.25 or above 4 are then filled from their surroundings. Stores of
// different sizes, and a flat field whose mean is 0 or not finite, are
// refused with a message (unless quiet_mode) and change nothing.
void flat_field_correction_into(const float_store &image, const float_store &flat,
                                float_store &output);
