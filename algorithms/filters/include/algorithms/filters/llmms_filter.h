#pragma once
// Local linear minimum mean squared error filter. Masks of another shape than
// the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel moves from its window's mean mu towards its own value
// by var / (var + sigma^2), var the local variance of the processed pixels of
// the square window of half-width size / 2; repeated, each pass on the
// previous one's result. A side outside 3 .. 99 changes nothing; where
// var + sigma^2 is 0 the pixel keeps its value.
void llmms_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  int size, float sigma);
