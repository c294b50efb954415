/*
 * Splits a window into reduction sizes, and separately runs the filter by passing the unsplit
 * window to the shared reduced course.
 */
#include "algorithms/filters/median_filter_fast.h"

#include "algorithms/filters/reduced_course.h"
#include "count_check.h"

median_fast_sizes median_fast_sizes_for(int window) {
    const int k = window / 11;
    const int e = k + 1;
    // Window 35 gives k = 3, e = 4 and 35 / 4 = 8; e is 0 only for windows -21 to -11, where
    // dividing would fail.
    return {k, e, e != 0 ? window / e : 0, float(k + 4), float(e)};
}

void median_filter_fast(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                        int window) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::reduced_course(data, bkgr, roi, iterations, window, {false, true}, true);
}
