#pragma once
// The 3 x 3 passes of the window filters, a band of rows at a time with the
// pass copy made on the way: the same results as copying the image, cutting
// the copy and running apply_filter with the filter on it, bit for bit.

#include <cstdint>

namespace qor {
class image;
}

namespace algo::detail {

// One row of the pass copy with both cuts: a counted pixel (not background,
// inside the ROI; roi null: all inside) below lo becomes background, one
// above hi takes hi.
void cut_row(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx, float lo,
             float hi, float *out_v, std::uint8_t *out_b);

// The range of the counted values of the pass copy with both cuts made (the
// target needs an ROI store), as the image's min_max finds it on the copy
// but for the sign of a zero extreme, which does not change the fast 3-D
// Gaussian's scale; without counted values, max below min.
void cut_copy_range(const qor::image &target, float lo, float hi, double &mn, double &mx);

// A row of the fast 3-D Gaussian's copy: cut_row, then its counted values
// times factor, as multiply_constant does them.
void gauss3d_cut_row(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                     float lo, float hi, float factor, float *out_v, std::uint8_t *out_b);

enum class pass_3x3 { done, cuts_only };

// One pass of a 3 x 3 window over a target of at least 3 x 3 pixels; method:
// 1 flat, 2 Gaussian, 3 the fast 3-D Gaussian (the target needs an ROI store),
// 4 median. The inner pixels take whole-window sums computed across their
// row, tap by tap in window order (a background neighbour adds +0, which
// leaves a sum that starts at +0 as skipping it would); the border pixels
// ask the filter. cuts_only: the fast 3-D Gaussian found no intensity scale
// and changed nothing.
pass_3x3 filter_pass_3x3(qor::image &target, int method, float lo, float hi,
                         double darning_fraction, double threshold_fraction);

} // namespace algo::detail
