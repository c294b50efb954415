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
