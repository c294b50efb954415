#pragma once
// The pixels a plane is fitted through: every visited pixel, or only the
// processed ones (background false, ROI true).

#include "algorithms/core/mask_arithmetic.h"

namespace algo::detail {

// Calls f(v, X, Y), X and Y as floats, for each taking-part pixel of the first
// nx columns and ny rows, row by row; with all != 0 the masks are not read.
template <class F>
void for_taking_part(const float_store &data, const bool_store &bkgr, const bool_store &roi, int nx,
                     int ny, int all, F f) {
    for (int y = 0; y < ny; ++y) {
        const float *d = data.row(y);
        const bool *b = all ? nullptr : bkgr.row(y);
        const bool *r = all ? nullptr : roi.row(y);
        for (int x = 0; x < nx; ++x)
            if (all || algo::processed(b[x], r[x]))
                f(d[x], float(x), float(y));
    }
}

} // namespace algo::detail
