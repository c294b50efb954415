#pragma once
// Kuwahara-type smoothing over a configurable set of square sub-windows. Masks
// of another shape than the data raise qor::DimError first.

#include "algorithms/core/mask_arithmetic.h"

// Each processed pixel (background false, ROI true) becomes the mean of the
// sub-window, inside its window of side 2 (nl / 2) + 1, whose processed values
// have the smallest deviation (the first of equal ones). The sub-windows, of
// side 2 (nm / 2) + 1, are placed by model: 0 symmetric centred, 1 asymmetric
// (mirrored until their centroid is the pixel), 2 one-pixel steps. Each of
// iter passes reads the previous one's result. The geometry is reported in
// information boxes; bad parameters are refused with a message.
void KuwaharaFilterXX(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                      int nm, int iter, int model);
