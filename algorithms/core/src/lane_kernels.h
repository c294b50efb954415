#pragma once
// Loops that run across the pixels of a row in vector lanes, built for several
// lane widths and picked once for the processor. Each lane does exactly the
// scalar arithmetic of its pixel (no contraction, min and max exact), so every
// width gives the same bits as the plain loops.

#include <cstddef>

namespace algo::detail {

struct lane_kernels {
    int lanes; // 4, 8 or 16

    // sums[x] = the sum over t of w[t] * rows[t][x] in tap order, for x in [x0, x1).
    void (*weighted_sum)(const float *const *rows, const float *w, int taps, float *sums, int x0,
                         int x1);

    // out[i] = q = sums[i] / w where |q| < 1e20, else own[i], for i < n.
    void (*normalise)(const float *sums, const float *own, float *out, int n, float w);

    // The k-th smallest (from 0) of the m values at base[j] + offset[i], i < m,
    // for the lanes j = 0 .. lanes - 1, into out[j]; only for the pairs that
    // has_selection_network accepts. When checked, returns a bit per lane whose
    // result must be redone by the caller's plain path: all of them when a
    // value is NaN, else those whose result is a zero (whose sign the plain
    // sort decides); 0 otherwise.
    int (*select)(int m, int k, bool checked, const float *base, const std::ptrdiff_t *offset,
                  float *out);
};

// The windows with a network: the median positions of 9, 21, 25, 37 and 49
// values and the 12th smallest of 25.
inline bool has_selection_network(int m, int k) {
    switch (m) {
    case 9:
    case 21:
    case 37:
    case 49:
        return k == (m + 1) / 2 - 1;
    case 25:
        return k == 12 || k == 11;
    }
    return false;
}

// The widest kernels this processor runs, capped by limit_lane_width.
const lane_kernels &lane_kernels_for_this_processor();

// Caps the lane width (4, 8 or 16), so that tests can run every width.
void limit_lane_width(int widest);
// The cap, for hand-written lanes chosen elsewhere.
int lane_width_cap();

} // namespace algo::detail
