/*
 * Evaluates a piecewise cubic and its first derivative at t, after a binary search for the segment
 * among knots that must ascend. A t outside the knots is extrapolated from the first or last
 * segment.
 */
#include "algorithms/cubic_spline.h"

#include "count_check.h"

#include <algorithm>

float cubic_spline_eval(const qor::arrayStore<float, 1> &knots, const qor::arrayStore<float, 1> &a,
                        const qor::arrayStore<float, 1> &b, const qor::arrayStore<float, 1> &c,
                        const qor::arrayStore<float, 1> &d, int n, float t, float &value,
                        float &derivative) {
    if (n < 1) {
        // No knot to read.
        value = 0;
        derivative = 0;
        return derivative;
    }
    using algo::detail::require_size;
    require_size(knots.count, n);
    for (const auto *s : {&a, &b, &c, &d})
        require_size(s->count, std::max(1, n - 1));

    int k = 1;
    if (n >= 3) {
        // Positions count from 1 here. With knots 0, 1, 2, 3 and t = 2.5, lo goes 1, 2, 3, so i =
        // 2 and h = 0.5. Since mid stays below n, n - 1 coefficients are enough.
        int lo = 1, hi = n;
        k = 0;
        while (lo + 1 < hi) {
            const int mid = (lo + hi) / 2;
            const float x_mid = knots(mid - 1);
            if (t < x_mid) {
                hi = mid;
            } else if (t == x_mid) {
                k = mid;
                break;
            } else {
                lo = mid;
            }
        }
        if (k == 0)
            k = lo;
    }
    const int i = k - 1;
    const float h = t - knots(i);
    value = a(i) + h * (b(i) + h * (c(i) + h * d(i)));
    derivative = b(i) + h * (2 * c(i) + 3 * h * d(i));
    return derivative;
}
