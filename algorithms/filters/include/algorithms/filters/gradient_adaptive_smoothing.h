#pragma once
// Edge-keeping smoothing steered by the local gradient. Masks of another
// shape than the data raise qor::DimError first; refusals go to the user
// (quiet_mode does not silence them) and leave the image as it was.

#include "algorithms/core/mask_arithmetic.h"

// ITER passes over the processed pixels (background false, ROI true): each
// pixel becomes a mean of the majority side of its nl x nl window weighted by
// the reciprocal gradient differences, blended back towards its value by its
// normalised gradient (type 1 half-window means, 2 Sobel, other none) raised
// to power. The result is rescaled by iout (0 none, 1 onto 0 .. max, 2 by the
// maximum), faded in (fade held to 0 .. 1) and, for im >= 3, median filtered
// with window im. Shows the library's progress bar.
void gradient_adaptive_smoothing(float_store &data, const bool_store &bkgr, const bool_store &roi,
                                 int nl, int gradient_type, float power, int iter, float fade,
                                 int im, int iout);
