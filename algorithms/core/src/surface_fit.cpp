/*
 * Fits z as a polynomial in u and v by least squares, solving the normal equations with a Cholesky
 * factorisation. The rejecting drivers work on copies of the points: they fit, find the worst
 * residual, drop that point and fit again until the largest residual no longer exceeds the
 * threshold or too few points are left. The normalising driver then looks for a root near a
 * reference point and divides the caller's v by it. Results are valid only with status 0.
 */
#include "algorithms/core/surface_fit.h"

#include "algorithms/core/power_polynomial.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/root_finding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using store1 = qor::arrayStore<double, 1>;
using store2 = qor::arrayStore<double, 2>;

// Factor applied to u inside the fit to keep the powers of u in a moderate range: u = 40 enters as
// 2, and its square as 4 instead of 1600.
constexpr double u_scale = 0.05;

// Computed in 64 bits so that large degrees cannot overflow before n is compared with the result.
std::int64_t term_count(int V, int U) {
    return (std::int64_t(U) + 1) * (std::int64_t(V) + 1);
}

// The test for n <= 0 comes first because a negative n would turn into a huge unsigned count.
bool holds(const store1 &s, int n) {
    return n <= 0 || s.count >= std::uint64_t(n);
}

bool holds(const store2 &a, int V, int U) {
    return a.size[0] > U && a.size[1] > V;
}

// Lower triangle packed by rows: element (i, k), k <= i, at i (i + 1) / 2 + k.
inline std::size_t packed(int i, int k) {
    return std::size_t(i) * (i + 1) / 2 + k;
}

// Status 0, 1 or 2 as poly_surface_fit; the stores are already checked.
int fit_surface(int n, const double *z, const double *u, const double *v, int V, int U,
                store2 &coefficients) {
    const int c = int(term_count(V, U));
    // Design matrix by terms: D(p, K) at K * n + p.
    std::vector<double> design(std::size_t(c) * std::size_t(n));
    std::vector<double> scale(std::size_t(U) + 1), pu(std::size_t(U) + 1), pv(std::size_t(V) + 1);
    for (int J = 0; J <= U; ++J)
        scale[J] = std::pow(u_scale, J);
    for (int p = 0; p < n; ++p) {
        for (int J = 0; J <= U; ++J)
            pu[J] = std::pow(u[p], J);
        for (int M = 0; M <= V; ++M)
            pv[M] = std::pow(v[p], M);
        // Term K = J (V + 1) + M stands for u^J v^M: with V = 2, J = 1 and M = 2 it is term 5. The
        // coefficients are read back in the same order.
        for (int J = 0; J <= U; ++J)
            for (int M = 0; M <= V; ++M)
                design[std::size_t(J * (V + 1) + M) * n + p] = scale[J] * pu[J] * pv[M];
    }
    const auto column = [&](int K) { return design.data() + std::size_t(K) * n; };

    // The index of the first element past row c - 1 is the size of the triangle: 45 for 9 terms.
    const std::size_t tri = packed(c, 0);
    const std::size_t terms = std::size_t(c);
    std::vector<double> normal(tri), factor(tri), rhs(terms), y(terms), s(terms);
    for (int i = 0; i < c; ++i) {
        const double *di = column(i);
        for (int k = 0; k <= i; ++k) {
            const double *dk = column(k);
            double sum = 0;
            for (int p = 0; p < n; ++p)
                sum += di[p] * dk[p];
            normal[packed(i, k)] = sum;
        }
        double sum = 0;
        for (int p = 0; p < n; ++p)
            sum += di[p] * z[p];
        rhs[std::size_t(i)] = sum;
    }

    // Cholesky N = L L^T with the reciprocal of each diagonal element kept in
    // its place.
    for (int i = 0; i < c; ++i) {
        // Row by row, left to right: element (i, k) needs the earlier elements of rows i and k and
        // the reciprocal already stored at (k, k).
        for (int k = 0; k <= i; ++k) {
            double x = normal[packed(i, k)];
            for (int m = 0; m < k; ++m)
                x -= factor[packed(i, m)] * factor[packed(k, m)];
            if (k < i) {
                factor[packed(i, k)] = x * factor[packed(k, k)];
                continue;
            }
            const double nii = normal[packed(i, i)];
            // The pivot x must be large enough that x / (16 c) still changes nii in double
            // precision; with 9 terms that is roughly 1e-14 of nii. Terms that are nearly
            // dependent on earlier ones fail here, and the negated test also catches NaN. The
            // coefficients are still untouched at this point.
            if (!(nii + x / (16.0 * c) > nii)) {
                algo::report_always("ZlMatrix not positive!");
                return 2;
            }
            factor[packed(i, i)] = 1 / std::sqrt(x);
        }
    }
    // Forward substitution for L y = rhs; multiplying by the stored reciprocal replaces the
    // division.
    for (int i = 0; i < c; ++i) {
        double x = rhs[std::size_t(i)];
        for (int m = 0; m < i; ++m)
            x -= factor[packed(i, m)] * y[std::size_t(m)];
        y[std::size_t(i)] = x * factor[packed(i, i)];
    }
    // Back substitution for L^T s = y, from the last term up; the transpose is read as packed(m,
    // i).
    for (int i = c - 1; i >= 0; --i) {
        double x = y[std::size_t(i)];
        for (int m = i + 1; m < c; ++m)
            x -= factor[packed(m, i)] * s[std::size_t(m)];
        s[std::size_t(i)] = x * factor[packed(i, i)];
    }
    // The solution belongs to the scaled u, so the factor 0.05^J goes into each coefficient to
    // make it apply to the caller's u.
    for (int J = 0; J <= U; ++J)
        for (int M = 0; M <= V; ++M)
            coefficients(J, M) = scale[J] * s[std::size_t(J * (V + 1) + M)];
    return 0;
}

// The kept points of a rejecting fit, and their 1-based positions in the
// caller's arrays.
struct kept_points {
    store1 z, u, v;
    std::vector<int> position;
};

// Steps shared by both drivers; returns the status.
int fit_rejecting(store2 &coefficients, int V, int U, double threshold, const store1 &z,
                  const store1 &u, const store1 &v, int n, double &rms, double &largest, int &kept,
                  qor::arrayStore<int, 1> &removed, kept_points &work) {
    if (V < 0 || V > 2 || U < 0 || U > 2)
        return 1;
    const int c = int(term_count(V, U));
    if (!holds(coefficients, V, U) || !holds(z, n) || !holds(u, n) || !holds(v, n))
        return 1;
    // A point is dropped only while kept > c, so at most n - c positions are recorded: with n = 12
    // and c = 9, three.
    if (n > c && removed.count < std::uint64_t(n - c))
        return 1;

    kept = n;
    const int size = std::max(n, 0);
    work.z.resize(size);
    work.u.resize(size);
    work.v.resize(size);
    work.position.resize(std::size_t(size));
    for (int p = 0; p < size; ++p) {
        work.z(p) = z(p);
        work.u(p) = u(p);
        work.v(p) = v(p);
        work.position[std::size_t(p)] = p + 1;
    }
    for (;;) {
        if (kept <= c)
            return 2;
        int status = 0;
        // The work stores keep their full size, and only their first `kept` entries count.
        poly_surface_fit(kept, work.z, work.u, work.v, V, U, coefficients, status);
        if (status != 0)
            return status == 1 ? 2 : 3;
        // The first kept point is the worst when no residual exceeds 0.
        int worst = 0;
        double mean = 0;
        poly2d_residuals(kept, work.z, work.u, work.v, V, U, coefficients, mean, rms, largest,
                         worst);
        // Written as a negation so that a NaN residual ends the loop instead of dropping points.
        if (!(largest > threshold))
            return 0;
        // n - kept is the number dropped so far, so positions are listed in order of rejection.
        removed(n - kept) = work.position[std::size_t(worst)];
        // Closes the gap while keeping the order; `position` moves along with the values, so later
        // rejections still name the caller's points.
        for (int p = worst; p + 1 < kept; ++p) {
            work.z(p) = work.z(p + 1);
            work.u(p) = work.u(p + 1);
            work.v(p) = work.v(p + 1);
            work.position[std::size_t(p)] = work.position[std::size_t(p) + 1];
        }
        --kept;
    }
}

} // namespace

void poly_surface_fit(int n, const store1 &z, const store1 &u, const store1 &v, int V, int U,
                      store2 &coefficients, int &status) {
    if (U < 0 || V < 0 || n < term_count(V, U) || !holds(z, n) || !holds(u, n) || !holds(v, n) ||
        !holds(coefficients, V, U)) {
        status = 1;
        return;
    }
    status = fit_surface(n, z.data, u.data, v.data, V, U, coefficients);
}

void poly_surface_fit_rejecting(store2 &coefficients, int V, int U, double threshold,
                                const store1 &z, const store1 &u, const store1 &v, int n,
                                double &rms, double &largest, int &kept,
                                qor::arrayStore<int, 1> &removed, int &status) {
    kept_points work;
    status =
        fit_rejecting(coefficients, V, U, threshold, z, u, v, n, rms, largest, kept, removed, work);
}

void poly_surface_fit_normalised(store2 &coefficients, int V, int U, double threshold, double z_ref,
                                 double u_ref, const store1 &z, const store1 &u, store1 &v, int n,
                                 double &rms, double &largest, int &kept, double &inverse_v_ref,
                                 qor::arrayStore<int, 1> &removed, int &status) {
    kept_points work;
    status =
        fit_rejecting(coefficients, V, U, threshold, z, u, v, n, rms, largest, kept, removed, work);
    if (status != 0)
        return;

    // Start from the v of the kept point nearest to the reference point.
    double nearest = 1e10, v_ref = 0;
    bool found = false;
    // In this distance a difference of 40 in u weighs as much as 1 in z. A point at 1e10 or
    // beyond, or with a NaN distance, is not taken, and if none is found the status is 4.
    for (int p = 0; p < kept; ++p) {
        const double du = u_ref - work.u(p), dz = z_ref - work.z(p);
        const double d = du * du / 1600 + dz * dz;
        if (d < nearest) {
            nearest = d;
            v_ref = work.v(p);
            found = true;
        }
    }
    if (!found || !poly2d_normalise_by_root(coefficients, V, U, z_ref, u_ref, v_ref)) {
        status = 4;
        return;
    }
    inverse_v_ref = 1 / v_ref;
    // Rejected points are scaled too, and v is changed only after every step has succeeded.
    for (int p = 0; p < n; ++p)
        v(p) = v(p) / v_ref;
}
