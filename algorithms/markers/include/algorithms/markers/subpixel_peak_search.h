#pragma once
// The maximum of a correlation surface near its whole-pixel peak to a fraction
// of a pixel, by four methods. The three interpolating methods search a grid
// in three stages (half range 1, 0.1, 0.01; step 0.2, 0.02, 0.002; 11 x 11
// points each, rows outer), the first maximum in scan order winning.

#include "algorithms/core/mask_arithmetic.h"

// Refines the peak at column x, row y of the surface into (out_x, out_y).
// smoothing: a diameter d other than 0 first smooths a copy with gauss_filter
// (one pass, diameter d + 0.001). method:
// 1 cubic convolution; for x outside 3 .. nx - 4 or y outside 3 .. ny - 4
//   status 1 and (x, y).
// 2 peak_by_bicubic_fit.
// 3 peak_by_spline.
// 4 a Gaussian through three points along each axis; at the border, or with a
//   value there that is not positive, status 1 and (x, y).
// Any other method leaves the outputs, status 0.
void find_subpixel_peak(const float_store &surface, int x, int y, float &out_x, float &out_y,
                        int method, int smoothing, int &status);

// The spline interpolation of the 5 x 5 pixels around each point (the mean of
// spline_value_5x5's two values). For x outside 2 .. nx - 3 or y outside
// 2 .. ny - 3 the result is (x, y). Blocks that would reach past the surface
// are moved inside it (the splines extrapolate).
void peak_by_spline(const float_store &surface, int x, int y, float &out_x, float &out_y);

// The 16-term bicubic polynomial through the 4 x 4 pixels from (x - 1, y - 1),
// solved with solve_linear_full_pivot (its status is the status). Blocks that
// do not fit inside the surface (x outside 1 .. nx - 3, y outside 1 .. ny - 3)
// give status 1 and leave the outputs.
void peak_by_bicubic_fit(const float_store &surface, int x, int y, float &out_x, float &out_y,
                         int &status);
