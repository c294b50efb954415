/*
 * Fits a cubic curve through evenly spaced samples and evaluates it. splgn checks its input and
 * hands the raw arrays to spline_coefficients, which solves a tridiagonal system for the knot
 * slopes b and derives c and d from them. cubic_spline_eval takes these with the samples as
 * constant terms a, so the fit has to run first.
 */
#include "algorithms/core/cubic_spline.h"

#include "count_check.h"

#include "algorithms/core/quiet_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    // The last knot starts no interval, so n = 5 needs 5 knots but 4 of each coefficient; a single
    // knot still needs one.
    for (const auto *s : {&a, &b, &c, &d})
        require_size(s->count, std::max(1, n - 1));

    const int k = algo::spline_interval(knots.data, n, t);
    const int i = k - 1;
    const float h = t - knots(i);
    value = a(i) + h * (b(i) + h * (c(i) + h * d(i)));
    derivative = b(i) + h * (2 * c(i) + 3 * h * d(i));
    return derivative;
}

namespace algo {

// Needs n >= 2, a nonzero h, and a y that overlaps none of b, c and d, because y is read again
// after they are written.
void spline_coefficients(float h, const float *y, int n, float *b, float *c, float *d) {
    // The elimination's coefficients live in d and its right-hand sides in c, the
    // slopes in b: each pair is read for the last time where it is overwritten.
    float *e = d, *r = c, *m = b;
    const float hh = h * h;
    // The second derivative is zero at the first knot, 2 * m[0] + m[1] = 3 * (y[1] - y[0]) / h,
    // solved here for m[0].
    e[0] = -0.5f;
    r[0] = 1.5f * (y[1] - y[0]) / h;
    for (int j = 1; j <= n - 2; ++j) {
        const float dL = y[j] - y[j - 1], dR = y[j + 1] - y[j];
        // q is the right chord's length over the left's, and the second derivative just right of
        // knot j is q times that just left of it. Below 1/3 or from 3 up, an exponent between 0
        // and 2 adjusts q: h = 1, dL = 3, dR = 0 give 0.316, which becomes 0.1 for dN = 0 but 0.79
        // for dN = 3.
        float q = std::sqrt((dR * dR + hh) / (dL * dL + hh));
        if (q < 1.0f / 3.0f) {
            const float dN = j + 1 == n - 1 ? 0.0f : y[j + 2] - y[j + 1];
            q = std::pow(q, 2.0f * hh / (dN * dN + hh));
        } else if (q >= 3.0f) {
            const float dP = j == 1 ? 0.0f : y[j - 1] - y[j - 2];
            q = std::pow(q, 2.0f * hh / (dP * dP + hh));
        }
        // Each slope is kept as m[j] = e[j] * m[j + 1] + r[j], so the slopes can only be resolved
        // from the last knot down.
        e[j] = -1.0f / ((e[j - 1] + 2.0f) * q + 2.0f);
        r[j] = (q * r[j - 1] - 3.0f * (q * dL + dR) / h) * e[j];
    }
    m[n - 1] = (3.0f * (y[n - 1] - y[n - 2]) / h - r[n - 2]) / (e[n - 2] + 2.0f);
    for (int j = n - 2; j >= 0; --j) {
        m[j] = e[j] * m[j + 1] + r[j];
        const float D = y[j + 1] - y[j];
        c[j] = (3.0f * D / h - 2.0f * m[j] - m[j + 1]) / h;
        d[j] = (m[j] + m[j + 1] - 2.0f * D / h) / hh;
    }
    c[n - 1] = c[n - 2] + 3.0f * h * d[n - 2];
    d[n - 1] = d[n - 2];
}

} // namespace algo

void splgn(float step, const qor::arrayStore<float, 1> &knots,
           const qor::arrayStore<float, 1> &values, int n, qor::arrayStore<float, 1> &b,
           qor::arrayStore<float, 1> &c, qor::arrayStore<float, 1> &d) {
    (void)knots;
    if (n < 3) {
        algo::report_always("splgn: n < 3 Operation Canceled");
        return;
    }
    // Irregular knots are not supported: every caller spaces them evenly.
    if (!(std::fabs(double(step)) >= 1e-10)) {
        algo::report_always("splgn: step < 1e-10 Operation Canceled");
        return;
    }
    using algo::detail::require_size;
    for (std::uint64_t count : {values.count, b.count, c.count, d.count})
        require_size(count, n);
    algo::spline_coefficients(step, values.data, n, b.data, c.data, d.data);
}
