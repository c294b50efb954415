#pragma once
// Space-variant sharpening: a Laplacian response weighted by the local edge
// strength. Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes
// in + fade x Laplacian(in) x smoothed(|Sobel(in)| / scale). kind: 1 flat,
// 2 diagonal, 3 cross (the image's one-pixel frame gets no response), 4 the
// wavelet of size nll. nlg is the diameter of the Gaussian over the weights
// (0: none). Every neighbourhood reads the input, whatever its masks. Bad
// parameters and an image without any gradient are refused with a message.
void DIP1Enhancement(float_store &data, const bool_store &bkgr, const bool_store &roi, int kind,
                     int nll, int nlg, float scale, float fade);
