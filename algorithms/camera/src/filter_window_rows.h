#pragma once
// The flat, Gaussian and fast 3-D Gaussian window filters of any size, a
// target row at a time on the row workers: flat and Gauss by a column pass
// and a row pass, whose sums are added in another order than the per-pixel
// filters add them, so a value may differ from theirs within the bound
// stated at each filter; counts, weights and the background rule are theirs
// (the 3-D Gauss sums in their order: the same values).

namespace qor {
class image;
}

namespace algo::detail {

// One pass of method 1 (flat) or 2 (Gauss) over target, reading the cut pass
// copy S (the same size): what apply_filter with the method's filter on S
// writes, within the bounds. Returns false, having done nothing, for other
// methods.
bool filter_pass_rows(qor::image &target, qor::image &S, int method, int width, int height,
                      double darning_fraction, double threshold_fraction);

// One pass of the fast 3-D Gauss over a target with an ROI store, its copy
// cut at lo and hi and scaled on the way: what apply_filter with the filter
// on the cut copy writes, bit for bit. Returns false, having done nothing,
// where the copy has no intensity scale (then the cuts alone make the pass).
bool filter_pass_gauss3d_rows(qor::image &target, float lo, float hi, int width, int height,
                              double darning_fraction, double threshold_fraction);

// Tests: the widest lanes the passes use where the processor has them
// (2: AVX-512, 1: AVX2, 0: the portable ones).
void limit_filter_row_lanes(int widest);

} // namespace algo::detail
