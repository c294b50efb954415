#pragma once
// Nineteen fixed 3 x 3 kernels run over the processed pixels. Masks of another
// shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Kinds: 1 smoothing, 2 to 9 the compass Sobel gradients (N, NW, W, SW, S, SE,
// E, NE), 10 and 11 Laplace (diagonal cross, flat), 12 to 15 edge enhancement
// (low, normal, high, hard), 16 to 18 thin edge enhancement (normal, high,
// hard), 19 thin Laplace square diagonal. Gradient and Laplace kinds are lifted
// by the mid-range of the processed values; every response is held to their
// range. Processed pixels of the image's one-pixel frame end at 0; pixels that
// are not processed keep their values. Another kind is refused with a message.
void S3X3ITER(float_store &data, const bool_store &bkgr, const bool_store &roi, int kind,
              int iterations);
