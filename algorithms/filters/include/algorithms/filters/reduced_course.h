#pragma once
// The large-window course through a reduced copy shared by the fast median and
// the fast smoothing: a 3 x 3 median, a Gaussian of diameter k + 4, a resize
// down by e = k + 1 (k = window / 11), an optional masked median of window
// window / e there, the resize back and a Gaussian of diameter e. Windows below
// 11 run only the plain median of the given window (or nothing when there is
// no coarse median). A reduced side below 3 (or above the resize's limit) ends
// the course after the first Gaussian with the masks unchanged; `tell` decides
// whether the resize shows its refusal.

#include "algorithms/core/mask_arithmetic.h"

namespace algo::detail {

struct reduced_course_kind {
    bool masked_first;  // the 3 x 3 median (and a small window's median) of the processed pixels
    bool coarse_median; // a median on the reduced copy
};

void reduced_course(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                    int window, reduced_course_kind kind, bool tell);

} // namespace algo::detail
