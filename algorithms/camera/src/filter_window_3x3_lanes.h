#pragma once
// The fast 3-D Gaussian's 3 x 3 loops written for AVX-512 lanes (gcc on
// x86-64 only, chosen at run time): the same operations in the same order as
// the plain loops in filter_window_3x3.cpp, so the same results bit for bit.

#include "x86_lanes.h"

#include <cstdint>

#ifdef VARNOK_X86_HAND_LANES
namespace algo::detail {

// The pair factors max(1, 10 - dv^2) a row shares with the row below it, as
// its pixel x sees them: dl[x] with x - 1 below, dc[x] with x, dr[x] with x + 1.
struct pair_factor_rows {
    double *dl, *dc, *dr;
};

// The values of the inner pixels x0 .. x1 - 1 of row d1 whose windows hold
// no background, from rows d0, d1 and d2 (the scaled copy as doubles): taps
// in window order, weights w[k] times the pair factors (those with the row
// above read from above, those with the row below found here and written to
// below for the next row), value float(s * scale / t), written to target
// where inside (the ROI) is set.
void gauss3d_whole_avx512(const double *d0, const double *d1, const double *d2,
                          const pair_factor_rows &above, const pair_factor_rows &below, int x0,
                          int x1, const double *w, double scale, const std::uint8_t *inside,
                          float *target);

// The next row a loop over rows will read: fetched into the cache on the
// way through the current one.
struct row_ahead {
    const float *v;
    const std::uint8_t *b, *roi;
};

// The range of a row's counted values after both cuts (a counted pixel below
// lo leaves, one above hi takes hi), NaN never counted, folded into the
// sixteen lanes low and high.
void cut_range_avx512(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                      float lo, float hi, const row_ahead &ahead, float *low, float *high);

// A row of the fast 3-D Gaussian's copy: cut_row, then the counted values
// times factor (float), and the values as doubles too.
void gauss3d_copy_row_avx512(const float *v, const std::uint8_t *b, const std::uint8_t *roi, int nx,
                             float lo, float hi, float factor, float *out_v, std::uint8_t *out_b,
                             double *out_d, const row_ahead &ahead);

} // namespace algo::detail
#endif
