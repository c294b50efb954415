/*
 * Runs the shared reduced course after a mask check: a single iteration with both flags off for
 * smoothing, the caller's number of iterations with both flags on for the median.
 */
#include "algorithms/markers/smooth_filter_fast.h"

#include "algorithms/filters/reduced_course.h"
#include "count_check.h"

void smooth_filter_fast(float_store &data, bool_store &bkgr, bool_store &roi, int window_size) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::reduced_course(data, bkgr, roi, 1, window_size, {false, false}, true);
}

void median_filter_fast_masked(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                               int window_size) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::detail::reduced_course(data, bkgr, roi, iterations, window_size, {true, true}, true);
}
