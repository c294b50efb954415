#pragma once
// Moving the border between an image's foreground (inside the ROI, background
// false) and its background, one ring of pixels per step. Pixels outside the
// ROI never change. Masks of other sizes than the data throw qor::DimError
// before anything changes.

#include "algorithms/core/mask_arithmetic.h"

// Each of `steps` steps fills every background pixel of the ROI that has a
// foreground pixel among its eight neighbours: it gets the mean of those
// neighbours' values (with mode 1 also of the foreground pixels on the outer
// ring of its 5 x 5 square), summed in a fixed order in single precision, and
// leaves the background. With smoothing above 0 the values of each new ring
// are first smoothed among themselves by gauss_filter with the diameter
// smoothing + 0.5. Every test and value of a step uses the stores as they
// stood when the step began. Pixels outside the ROI are never used.
void foreground_expansion(float_store &data, bool_store &background, const bool_store &roi,
                          int steps, int mode, int smoothing);

// When the background has at least one set pixel, each of `depth` steps
// turns into background every foreground pixel that has a background pixel
// (inside the ROI or not) or the outside of the image among its eight
// neighbours, judged on the mask as it stood when the step began. The data
// is read for its sizes only.
void foreground_thinning(const float_store &data, bool_store &background, const bool_store &roi,
                         int depth);
