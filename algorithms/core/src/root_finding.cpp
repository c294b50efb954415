/*
 * Finds a polynomial's root inside a bracket, by bisection or by Brent's method, and rescales a
 * two-variable polynomial with such a root. Both finders report through status: 0 for converged, 1
 * for bracket ends of the same strict sign, 2 for the iteration limit. On status 1 they return 0
 * and leave value untouched. The rescaling reads these codes to choose between widening its
 * bracket and raising the limit.
 */
#include "algorithms/core/root_finding.h"

#include "algorithms/core/power_polynomial.h"
#include "count_check.h"

#include <cmath>

namespace {

// Zero has neither sign, so a bracket end that is itself a root passes as a valid bracket.
bool same_strict_sign(double a, double b) {
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

constexpr int max_widenings = 200;
constexpr int max_doublings = 10;

} // namespace

double poly1d_root_bisect(const qor::arrayStore<double, 1> &c, int n, double lo, double hi,
                          double tol, int iteration_limit, double &value, int &status) {
    status = 0;
    double f_lo = poly1d_eval(c, n, lo);
    const double f_hi = poly1d_eval(c, n, hi);
    if (same_strict_sign(f_lo, f_hi)) {
        status = 1;
        return 0;
    }
    for (int i = 1; i <= iteration_limit; ++i) {
        const double mid = (lo + hi) / 2;
        const double f_mid = poly1d_eval(c, n, mid);
        if (!same_strict_sign(f_mid, f_lo)) {
            hi = mid;
        } else {
            lo = mid;
            f_lo = f_mid;
        }
        if (std::fabs(hi - lo) <= tol) {
            // Converging on the very last allowed step still reports 2, though the root returned
            // is within tolerance.
            if (i == iteration_limit)
                status = 2;
            const double root = (lo + hi) / 2;
            value = poly1d_eval(c, n, root);
            return root;
        }
    }
    status = 2;
    const double root = (lo + hi) / 2;
    value = poly1d_eval(c, n, root);
    return root;
}

double poly1d_root_brent(const qor::arrayStore<double, 1> &coef, int n, double a, double b,
                         double tol, int iteration_limit, double &value, int &status) {
    constexpr double eps = 1e-11, small = 1e-10;
    status = 0;
    double fa = poly1d_eval(coef, n, a), fb = poly1d_eval(coef, n, b);
    if (same_strict_sign(fa, fb)) {
        status = 1;
        return 0;
    }
    // Starting c at b makes the first sign test below replace it with a; if fb is 0 the loop
    // returns b at once.
    double c = b, fc = fb, d = 0, e = 0;
    for (int iter = 0; iter < iteration_limit; ++iter) {
        // Keeps the root between b and c: when both have the same sign, c goes back to the
        // previous point a.
        if (same_strict_sign(fb, fc)) {
            c = a;
            fc = fa;
            e = d = b - a;
        }
        // Makes b the end with the smaller residual, as b is the estimate that gets returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2 * eps * std::fabs(b) + 0.5 * tol;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol1 || std::fabs(fb) < small) {
            value = fb;
            return b;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            // When a and c coincide only two distinct points are known, too few for the quadratic.
            if (std::fabs(a - c) >= small) {
                // Inverse quadratic interpolation.
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2 * m * q * (q - r) - (b - a) * (r - 1));
                q = (q - 1) * (r - 1) * (s - 1);
            } else {
                // Secant step.
                p = 2 * m * s;
                q = 1 - s;
            }
            // The step's sign moves into q so that p can be compared as a magnitude.
            if (p > small)
                q = -q;
            p = std::fabs(p);
            const double min1 = 3 * m * q - std::fabs(tol1 * q), min2 = std::fabs(e * q);
            // Accepts the interpolated step p / q only if it stays within three quarters of the
            // way to c and under half the earlier step e; otherwise bisects.
            if (2 * p < std::min(min1, min2)) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = d;
            }
        } else {
            d = m;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1 towards c, so that tiny steps cannot stall the search.
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, m);
        fb = poly1d_eval(coef, n, b);
    }
    status = 2;
    value = fb;
    return b;
}

// Rescales a so that f(u_ref, 1) equals z_ref, and returns the root in v. On false, both a and v
// keep their values.
bool poly2d_normalise_by_root(qor::arrayStore<double, 2> &a, int V, int U, double z_ref,
                              double u_ref, double &v) {
    if (V < 0 || U < 0)
        return false;
    algo::detail::require_size(std::size_t(std::max(a.size[0], 0)), U + 1);
    algo::detail::require_size(std::size_t(std::max(a.size[1], 0)), V + 1);
    // Without a bound, a start at 0 or a surface that never reaches z_ref
    // would widen the bracket for ever.
    if (v == 0 || !std::isfinite(v))
        return false;

    // g(v) = f(u_ref, v) - z_ref as a polynomial in v.
    qor::arrayStore<double, 1> g(V + 1);
    for (int M = 0; M <= V; ++M) {
        double sum = 0;
        for (int J = 0; J <= U; ++J)
            sum += a(J, M) * std::pow(u_ref, J);
        g(M) = M == 0 ? sum - z_ref : sum;
    }

    double lo = v, hi = v, value = 0;
    int limit = 100, status = 1;
    double root = 0;
    for (int w = 0; w < max_widenings && status == 1; ++w) {
        // From v = 10 the bracket grows to 9 .. 11, then 8.1 .. 12.1. It never crosses 0, so the
        // root keeps the sign of the start; for negative v, hi lies below lo, which the bisection
        // accepts.
        hi *= 1.1;
        lo *= 0.9;
        if (!std::isfinite(lo) || !std::isfinite(hi))
            return false;
        root = poly1d_root_bisect(g, V, lo, hi, 1e-8, limit, value, status);
    }
    // The bracket is valid by now, so only the iteration limit grows, from 200 upwards.
    for (int k = 0; k < max_doublings && status == 2; ++k) {
        limit *= 2;
        root = poly1d_root_bisect(g, V, lo, hi, 1e-8, limit, value, status);
    }
    if (status != 0)
        return false;

    // Scaling the coefficients of v^M by root^M makes the new polynomial at v = 1 equal the old
    // one at v = root.
    for (int M = 0; M <= V; ++M) {
        const double scale = std::pow(root, M);
        double *row = a.row(M);
        for (int J = 0; J < a.size[0]; ++J)
            row[J] *= scale;
    }
    v = root;
    return true;
}
