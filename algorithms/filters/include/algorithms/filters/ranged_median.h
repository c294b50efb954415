#pragma once
// Weighted median whose integer weights fall off like a Gaussian of the
// offset. Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes the median (the
// upper middle sample of an even count) of the processed pixels of its
// (nl / 2 2 + 1)-square window, each counted by its weight; scale sharpens the
// fall-off. nl above 33 and windows of more than 1000 samples are refused with
// a message. Shows the library's progress bar (not for nl above 33).
void RangedMedian(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                  int iterations, float scale);
