#pragma once
// Cubic splines through five values at knots one apart, and the ten splines of
// a 5 x 5 image block (one down each column, one across each row), shared by
// the sub-pixel peak finders.

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/mask_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace algo::detail {

// A spline through five values at knots one apart.
struct spline5 {
    float t[5], v[5], b[5], c[5], d[5];

    void fit() { algo::spline_coefficients(1.0f, v, 5, b, c, d); }
    float at(float u) const {
        const int i = algo::spline_interval(t, 5, u) - 1;
        const float s = u - t[i];
        return ((s * d[i] + c[i]) * s + b[i]) * s + v[i];
    }
};

inline void set_knots(spline5 &s, int first) {
    for (int k = 0; k < 5; ++k)
        s.t[k] = float(first + k);
}

inline void set_knots(spline5 &s, const float *knots) {
    std::copy_n(knots, 5, s.t);
}

// The first column (or row) of the 5-pixel block around grid coordinate u, kept
// inside an image of the given size (at least 5). For a pixel 3 .. size - 4 every
// grid coordinate gives trunc(u) - 2 unchanged.
inline int block_start(float u, int size) {
    const float start = std::trunc(u) - 2.0f;
    return start < 0.0f ? 0 : start > float(size - 5) ? size - 5 : int(start);
}

// The splines of one 5 × 5 block of the image: one down each column, one across
// each row.
struct block_splines {
    int left = 0, top = 0;
    spline5 columns[5], rows[5];
    spline5 across; // the column splines' values at the grid row's y, over x

    void build(const float_store &image, int x, int y) {
        left = x, top = y;
        for (int k = 0; k < 5; ++k) {
            set_knots(columns[k], top);
            set_knots(rows[k], left);
        }
        for (int r = 0; r < 5; ++r) {
            const float *p = image.row(top + r) + left;
            for (int c = 0; c < 5; ++c)
                columns[c].v[r] = rows[r].v[c] = p[c];
        }
        for (int k = 0; k < 5; ++k) {
            columns[k].fit();
            rows[k].fit();
        }
        set_knots(across, left);
    }
};

} // namespace algo::detail
