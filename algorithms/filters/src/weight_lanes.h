#pragma once
// Value-weighted window sums of several pixels at once, one pixel per vector
// lane, for the edge-preserving filters. Each lane does exactly the scalar
// arithmetic of its pixel in window order; a neighbour that is not processed
// adds +0 to both sums, which leaves them as skipping it would (a sum that
// starts at +0 never becomes -0). The exponential runs in double lanes and
// takes exp_float's own value wherever the rounding to single precision
// could differ, so every width gives exp_float's bits.
//
// v points at the first lane's pixel in a padded plane (padded_plane.h), used
// at its flag; lane j reads v[j + step[i]] for the m offsets i, and c_j = v[j].

#include <cstddef>
#include <cstdint>

namespace algo::detail {

struct weight_lanes {
    int lanes; // 4, 8 or 16

    // d = e - c_j, w = s[i] * exp_float(-(k[j] * (d * d))); S += w * e, W += w.
    void (*exp_sums)(const float *v, const std::int8_t *used, const std::ptrdiff_t *step,
                     const float *s, int m, const float *k, float *S, float *W);
    // d = e - c_j, w = s[i] / (d * d + 1); S += w * e, W += w.
    void (*rational_sums)(const float *v, const std::int8_t *used, const std::ptrdiff_t *step,
                          const float *s, int m, float *S, float *W);
    // d = e - c_j; M += s[i] * (d * d), J += s[i].
    void (*spread_sums)(const float *v, const std::int8_t *used, const std::ptrdiff_t *step,
                        const float *s, int m, float *M, float *J);
    // out[i] = exp_float(x[i]) for i < n.
    void (*exp)(const float *x, float *out, int n);
};

// Calls f(x0, n) for the blocks of `lanes` pixels x0 .. x0 + n - 1 of a row
// of nx pixels that hold a processed one (used flags u).
template <class F> void for_used_blocks(const std::int8_t *u, int nx, int lanes, F f) {
    for (int x0 = 0; x0 < nx; x0 += lanes) {
        const int n = nx - x0 < lanes ? nx - x0 : lanes;
        for (int j = 0; j < n; ++j)
            if (u[x0 + j]) {
                f(x0, n);
                break;
            }
    }
}

// The widest lanes this processor runs, capped like lane_kernels by
// limit_lane_width (lane_kernels.h).
const weight_lanes &weight_lanes_for_this_processor();

} // namespace algo::detail
