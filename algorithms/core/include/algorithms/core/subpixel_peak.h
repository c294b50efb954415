#pragma once
// The maximum of an image near a pixel to a fraction of a pixel, by
// one-dimensional splines over the pixel's 5 × 5 neighbourhood.

#include "algorithms/core/mask_arithmetic.h"

// The splines (splgn, knots one apart) of a 5 × 5 block at (x, y): value1 runs
// a spline down each block column at y, then one through those five values across
// at x; value2 runs each row at x first, then down at y. Knots ascend one apart
// (block element (c, r) lies at x knot c, y knot r); a point outside the knots is
// extrapolated with the end pieces. Knot stores shorter than 5, or a block
// smaller than 5 × 5, raise qor::IndexError.
void spline_value_5x5(float x, float y, const qor::arrayStore<float, 1> &x_knots,
                      const qor::arrayStore<float, 1> &y_knots, const float_store &block,
                      float &value1, float &value2);

// The grid point of largest spline value (mean of value1 and value2 of the block
// around it) on a square grid over [x0 - 1, x0 + 1] × [y0 - 1, y0 + 1], both ends
// included: 41 points a side for BiCubic40, 101 for BiCubic100, 1001 for
// BiCubic1000. The first of equal maxima in scan order (grid rows, then columns)
// wins; x and y keep the caller's values when no value exceeds -1e30.
// A pixel nearer than 3 to the border (x0 outside 3 .. nx - 4, or y0 outside
// 3 .. ny - 4) shows "<name> : index ii out of range" (columns) or "... jj ..."
// (rows) once per call, and each block is moved inside the image; an image
// narrower or lower than 5 pixels gives (x0, y0). BiCubic1000 shows BiCubic100's
// texts.
void BiCubic40(const float_store &image, int x0, int y0, float &x, float &y);
void BiCubic100(const float_store &image, int x0, int y0, float &x, float &y);
void BiCubic1000(const float_store &image, int x0, int y0, float &x, float &y);
