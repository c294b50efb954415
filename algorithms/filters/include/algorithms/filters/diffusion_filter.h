#pragma once
// Edge-preserving smoothing in the manner of nonlinear diffusion. Masks of
// another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// The image is mapped onto 0 .. 256 (unprocessed pixels as 0); each pass
// replaces every processed pixel by the mean of the processed pixels of the
// circle dx^2 + dy^2 <= (diameter / 2 + 0.1)^2, each weighted by a function of
// its own squared Sobel gradient g = (gx^2 + gy^2) / (2 K^2): kind 1 "Gauss"
// exp(-g), 2 "Lorentz" 1 / (g + 1), 3 the probabilistic weight, 4 the
// inverted gradient and 5 the reversive gradient (every weight 1 where no
// pixel has a gradient). A kind outside 1 .. 5, or a working range below
// 1e-10, changes nothing.
void diffusion_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                      int iterations, float K, int kind, int diameter);
