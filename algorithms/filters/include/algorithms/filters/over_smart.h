#pragma once
// Border-keeping blur: windows shrink away from high contrast. Masks of another
// shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes the flat (kind 0),
// Gauss-weighted (1) or median (2) filter of the input over its window of side
// 2 (nl / 2) + 1, once the contrast of a guide image inside the window is at
// most over; ish says how a window that is too contrasted shrinks (0 not at
// all, 1 evenly, 2 away from the extreme, 3 evenly with a guard). The guide is
// the input, optionally prefiltered (alpha-trimmed Gaussian of diameter npf)
// and sharpened (3 x 3 kernel of strength emode), rescaled to 0 .. 255.999.
// Bad parameters and a guide without range are refused with a message. Shows
// the library's progress bar.
void OverSmart(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl, bool pref,
               int npf, float alpha, bool enhan, int emode, int kind, float over, int ish);
