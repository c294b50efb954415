#pragma once
// A large-window median by reduction: windows below 11 run the whole-image
// median; larger ones smooth, shrink the image by e = window / 11 + 1, take
// the median with window / e there and enlarge the result back, rewriting
// every pixel and both masks (on the coarse grid), then smooth again. A
// reduced size below 3 shows the resize's message and stops after the first
// smoothing, masks unchanged.

#include "algorithms/core/mask_arithmetic.h"

// The sizes that follow from a window: k = window / 11, e = k + 1, the
// reduced window f = window / e and the two Gaussian diameters k + 4 and e.
struct median_fast_sizes {
    int k, e, f;
    float pre, post;
};
median_fast_sizes median_fast_sizes_for(int window);

void median_filter_fast(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                        int window);
