#pragma once
// A soft-focus glow. Masks of another shape than the data raise qor::DimError
// first.

#include "algorithms/core/mask_arithmetic.h"

// Smooths the whole image separably, along the columns and then along the
// rows, with kernel exp(-16 ((i - h) / h)^2) times the values themselves (over
// the largest processed value M), so bright pixels spread into darker ones;
// every pixel is read and smoothed whatever its masks. The processed pixels
// then become softness x smoothed + (1 - softness) x value. A half-size h
// outside 1 .. 499, a negative softness or M <= 0 changes nothing; a softness
// above 1 acts as 1. Where a weight sum is at most 1e-10 in magnitude, or the
// quotient is not finite, a pass keeps the pixel's input. Shows the library's
// progress bar (after the checks of h and the softness).
void soft_focus_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, int half_size, float softness);
