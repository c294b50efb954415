#pragma once
// Edge-keeping smoothers of the processed pixels (background false, ROI true).
// Masks of another shape than the data raise qor::DimError first; refusals go
// to the user (quiet_mode does not silence them) and leave the image as it was.

#include "algorithms/core/mask_arithmetic.h"

// Pulls each pixel into a band inside the range of the values on the square
// rings of radii L .. L + islwidth - 1, L running from ihsl / 2 down to 1 (the
// ten widest at most), then one 3 x 3 median pass. ihsl 1 to 99, islwidth 1 to
// 31, iter 1 to 99. Shows the library's progress bar.
void ConservativeSmoothing(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int ihsl, int islwidth, int iter);

// Each pixel becomes the mean of the least varying of four overlapping
// quadrant windows of side nl / 2 + 2. nl 3 to 99, iter 1 to 99.
void KuwaharaFilter(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                    int iter);
