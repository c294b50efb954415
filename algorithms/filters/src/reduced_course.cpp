/*
 * Does the work of a large window on a reduced image: a small median and a blur at full size, a
 * resize down by s.e, an optional median there, a resize back and a closing blur. When the sizes
 * found for the window have k below 1, the optional median runs directly at full size and nothing
 * is resized.
 */
#include "algorithms/filters/reduced_course.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/markers/image_resize.h"
#include "api/markers.h"

namespace algo::detail {

void reduced_course(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                    int window, reduced_course_kind kind, bool tell) {
    // This choice covers the full-size medians only; the small image gets median_filter in either
    // case.
    auto median = kind.masked_first ? median_filter : median_filter_whole;
    const median_fast_sizes s = median_fast_sizes_for(window);
    if (s.k < 1) {
        if (kind.coarse_median)
            median(data, bkgr, roi, iterations, window);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    const int sx = nx / s.e, sy = ny / s.e;
    // The resizes carry empty marker sets, so the image's markers never move.
    qor::markersArray a, b;
    float_store small(sx, sy);
    bool_store small_bkgr(sx, sy), small_roi(sx, sy);
    median(data, bkgr, roi, 1, 3);
    gauss_filter(data, bkgr, roi, 1, s.pre);
    // Returning here leaves data with the result of the 3x3 median and the first blur.
    if (sx < 3 || sy < 3 || sx > 16368 || sy > 16368) {
        // The resize refuses these with its message and changes nothing.
        if (tell)
            ImageResize(data, bkgr, roi, a, small, small_bkgr, small_roi, b, 1);
        return;
    }
    ImageResize(data, bkgr, roi, a, small, small_bkgr, small_roi, b, 1);
    if (kind.coarse_median)
        median_filter(small, small_bkgr, small_roi, iterations, s.f);
    ImageResize(small, small_bkgr, small_roi, b, data, bkgr, roi, a, 1);
    gauss_filter(data, bkgr, roi, 1, s.post);
}

} // namespace algo::detail
