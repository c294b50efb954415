#pragma once
// Smoothing over a disc with neighbours taken only within a value range.
// Masks of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Kinds 1 flat mean, 2 Gaussian mean, 3 median, 4 Gaussian mean whose weights
// also fall with the value difference in units of u = (max - min) thr of the
// processed pixels (background false, ROI true). Neighbours below `lower` are
// dropped, those above `upper` enter as `upper`. After the passes every pixel
// of the image is held to lower .. upper. A diameter below 1.5 or a kind
// outside 1 to 4 changes nothing; u not above 1e-10 is refused with a message.
void Filter4(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
             float diameter, float thr, int kind, float lower, float upper);
