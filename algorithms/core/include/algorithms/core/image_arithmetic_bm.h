#pragma once
// Pixel-by-pixel arithmetic of two images of one size into a third. Codes:
// 1 A + B, 2 A - B, 3 A x B, 4 A / B (0 where |B| is not above 1e-10).

#include "algorithms/core/mask_arithmetic.h"

// With masks: a pixel that is background in A or in B gives 0 and background;
// one outside either ROI gives 0 and outside the result's ROI; the others
// give A op B (a division by |B| <= 1e-10 gives 0 and background). error is
// 0 on success and 1 when the routine refused (stores of different sizes, a
// code outside 1..4), with a message unless quiet_mode and the result
// untouched. The result may share the operands' stores. Masks of another size
// than their values raise qor::DimError before anything changes.
void ImageArithmeticBM(const float_store &a, const bool_store &a_bkgr, const bool_store &a_roi,
                       const float_store &b, const bool_store &b_bkgr, const bool_store &b_roi,
                       float_store &result, bool_store &result_bkgr, bool_store &result_roi,
                       int code, int &error);

// The same on the values alone; another code does nothing.
void ImageArithmetic(const float_store &a, const float_store &b, float_store &result, int code);
