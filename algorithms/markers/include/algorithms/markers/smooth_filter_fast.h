#pragma once
// Large-scale smoothing through a reduced copy of the image. With k = window / 11
// and e = k + 1: a 3 x 3 median, a Gaussian of diameter k + 4, a resize down to
// nx / e by ny / e, the resize back and a Gaussian of diameter e. The enlargement
// rewrites every pixel and both masks (resampled down and back up). Windows below
// 11 do nothing. A reduced side below 3 shows the resize's message and stops
// after the first Gaussian, masks unchanged. Masks of another size than the
// data raise qor::DimError before anything changes.

#include "algorithms/core/mask_arithmetic.h"

void smooth_filter_fast(float_store &data, bool_store &bkgr, bool_store &roi, int window_size);

// The large-window median of the processed pixels by the same course: the 3 x 3
// median is the masked one and the reduced copy gets the masked median of
// window window / e with the given iterations. Windows below 11 run the masked
// median with the given window and iterations instead.
void median_filter_fast_masked(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                               int window_size);
