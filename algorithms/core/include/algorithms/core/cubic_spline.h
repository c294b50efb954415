#pragma once
// Evaluation of a cubic spline and its derivative, in single precision.

#include "api/array_store.h"

// Knots x_1 ... x_n and, per interval k (1-based, element k - 1 of each
// store), the coefficients a, b, c, d. The interval is found by halving
// (interval 1 when n < 3; a t equal to a knot met on the way takes that knot's
// interval; t outside the knots takes the first or last interval). With
// h = t - x_k: value = a + h (b + h (c + h d)), derivative = b + h (2 c + 3 h d),
// which is also returned. n < 1 gives 0 for both. The knots must hold n
// entries and each coefficient store max(1, n - 1), else qor::IndexError.
float cubic_spline_eval(const qor::arrayStore<float, 1> &knots, const qor::arrayStore<float, 1> &a,
                        const qor::arrayStore<float, 1> &b, const qor::arrayStore<float, 1> &c,
                        const qor::arrayStore<float, 1> &d, int n, float t, float &value,
                        float &derivative);

// Coefficients of the interpolating cubic spline through n >= 3 values y at
// knots step apart, with a free end at each side: on the interval from knot i to
// knot i + 1 it is y(i) + b(i) s + c(i) s^2 + d(i) s^3, s the distance from knot
// i; b holds the slopes at the knots. Each inner knot weighs its two chords by
// their lengths (damped when they differ more than three times), which keeps the
// curve from overshooting at steps. All in single precision. n < 3 shows "splgn:
// n < 3 Operation Canceled", a step below 1e-10 in magnitude "splgn: step <
// 1e-10 Operation Canceled"; neither writes anything. The knots are not read.
// Stores shorter than n raise qor::IndexError.
void splgn(float step, const qor::arrayStore<float, 1> &knots,
           const qor::arrayStore<float, 1> &values, int n, qor::arrayStore<float, 1> &b,
           qor::arrayStore<float, 1> &c, qor::arrayStore<float, 1> &d);

namespace algo {

// splgn's arithmetic on n >= 3 values with a step h != 0; b, c and d hold n each.
void spline_coefficients(float h, const float *y, int n, float *b, float *c, float *d);

// The 1-based interval of t among n ascending knots, by halving: t below the
// second knot takes 1, t at or above knot n - 1 takes n - 1 (n < 3: 1), and a t
// equal to a knot met on the way takes that knot's interval.
inline int spline_interval(const float *knots, int n, float t) {
    int lo = 1, hi = n;
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        const float x_mid = knots[mid - 1];
        if (t == x_mid)
            return mid;
        if (t < x_mid)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

} // namespace algo
