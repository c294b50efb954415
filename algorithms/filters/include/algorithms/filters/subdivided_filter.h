#pragma once
// Iterative outlier replacement over square windows. Masks of another shape
// than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each iteration marks every ROI pixel (background ones included) that lies on
// the side of its window's processed mean held by fewer of the processed
// neighbours (below the mean when both sides hold equally many), smooths a
// copy of the image with gauss_filter (`iterations` passes of the diameter)
// and writes it into the marked pixels; background pixels keep their values.
// The window is the square of half-width trunc(diameter + 0.5) / 2; a side
// outside 3 .. 99 changes nothing. With stop_test 1 the run ends after the
// first iteration whose change of the marked fraction, relative to itself, is
// below the criterion. Shows the library's progress bar for the call.
void subdivided_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter, int stop_test, float criterion);
