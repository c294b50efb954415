#pragma once
// Smoothing along structures: for each processed pixel (background false, ROI
// true), straight segments of a fixed length through the pixel in a fan of
// directions (0, step, 2 step, ... degrees below 180); the pixel becomes the
// mean of the segment whose processed cells scatter least (sqrt of their
// variance over their count; the earlier direction on ties). Each pass reads a
// snapshot. Masks of another shape than the data raise qor::DimError first.
//
// A window side 2 (length / 2) + 1 outside 3 .. 99 returns at once; otherwise
// the library's progress bar shows for the call. A step outside 1 .. 180
// changes nothing, and a pixel for which no direction has three usable cells
// keeps its value.

#include "algorithms/core/mask_arithmetic.h"

void min_dispersion_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, int length, int step);
