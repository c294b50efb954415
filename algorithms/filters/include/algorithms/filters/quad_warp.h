#pragma once
// Resampling of an image and its masks from one quadrilateral onto another.

#include "algorithms/core/mask_arithmetic.h"

// Each output pixel (x, y), 1 <= x < nx and 1 <= y < ny, is traced back to a
// source point by equal division ratios on the opposite edges of the
// destination corners D1..D4 and the source corners S1..S4 (D1, D2 on the
// lower edge, D3, D4 on the upper one, D1 and D3 on the left). Its masks come
// from the source pixel nearest to the point and its value from the bilinear
// blend of the processed pixels around it (the first processed one when some
// are not). Row 0, column 0, and pixels without a finite source point inside
// the image become 0, background and outside the ROI. The results are then
// clamped into the range the source had for their class (background or not).
// Masks of another shape than the data raise qor::DimError first.
void quad_warp(float_store &data, bool_store &bkgr, bool_store &roi, float s1x, float s1y,
               float s2x, float s2y, float s3x, float s3y, float s4x, float s4y, float d1x,
               float d1y, float d2x, float d2y, float d3x, float d3y, float d4x, float d4y);
