#pragma once
// Two binarisation thresholds from the entropy of an image's 256-level
// histogram: T1 maximises the summed entropies of the dark and the bright
// class, T2 makes the two as nearly equal as possible. Both are in the image's
// own units; every pixel counts, the masks are not consulted.

#include "algorithms/core/mask_arithmetic.h"

// A pixel's level is trunc(v 255.999 / m), m the image's maximum; levels
// below 0 count in level 0, above 255 in level 255, and a quotient that is not
// finite or not a 32-bit integer (a maximum of 0, NaN pixels) in level 0. The
// lowest level wins ties. T = level m / 255.999 in single precision, so an
// empty image, a constant one and one whose maximum is 0 give 0 and 0.
void entropy_thresholds(const float_store &data, float &T1, float &T2);
