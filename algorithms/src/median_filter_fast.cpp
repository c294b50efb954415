/*
 * Gives a wide median at reduced cost: the image is smoothed, resized down by a factor derived
 * from the window, filtered there by median_filter with a smaller window, then resized back and
 * smoothed once more. Windows below 11 go straight to median_filter_whole.
 */
#include "algorithms/median_filter_fast.h"

#include "algorithms/gauss_filter.h"
#include "algorithms/image_resize.h"
#include "algorithms/median_filter.h"
#include "count_check.h"

median_fast_sizes median_fast_sizes_for(int window) {
    // A window of 33 gives k = 3, e = 4, a reduced window of 8 and Gauss arguments 7 and 4. e is 0
    // for windows from -21 to -11, hence the test before dividing.
    const int k = window / 11;
    const int e = k + 1;
    return {k, e, e != 0 ? window / e : 0, float(k + 4), float(e)};
}

void median_filter_fast(float_store &data, bool_store &bkgr, bool_store &roi, int iterations,
                        int window) {
    algo::detail::require_masks(data, bkgr, roi);
    const median_fast_sizes s = median_fast_sizes_for(window);
    if (s.k < 1) {
        median_filter_whole(data, bkgr, roi, iterations, window);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    float_store small(nx / s.e, ny / s.e);
    bool_store small_bkgr(nx / s.e, ny / s.e), small_roi(nx / s.e, ny / s.e);
    // The resizes carry empty marker sets, so the image's markers never move.
    qor::markersArray a, b;
    median_filter_whole(data, bkgr, roi, 1, 3);
    gauss_filter(data, bkgr, roi, 1, s.pre);
    if (nx / s.e < 3 || ny / s.e < 3 || nx / s.e > 16368 || ny / s.e > 16368) {
        // The resize refuses these with its message and changes nothing.
        ImageResize(data, bkgr, roi, a, small, small_bkgr, small_roi, b, 1);
        return;
    }
    ImageResize(data, bkgr, roi, a, small, small_bkgr, small_roi, b, 1);
    median_filter(small, small_bkgr, small_roi, iterations, s.f);
    ImageResize(small, small_bkgr, small_roi, b, data, bkgr, roi, a, 1);
    gauss_filter(data, bkgr, roi, 1, s.post);
}
