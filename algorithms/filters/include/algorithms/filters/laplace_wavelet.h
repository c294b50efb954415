#pragma once
// Convolution of the processed pixels with a zero-sum Laplace wavelet. Masks
// of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes its response to
// the (nli / 2 2 + 1)-square wavelet, taking only processed neighbours; the
// kernel's positive weights sum to 1 and all of them to 0. nli below 5 is
// refused with a message.
void ConvLaplace(float_store &data, const bool_store &bkgr, const bool_store &roi, int nli);
