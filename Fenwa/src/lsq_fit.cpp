/*
 * Fits a linear combination of basis functions to scattered samples by least squares and measures
 * how well it matches. Both fit methods hand their basis to solve_normal, which builds and solves
 * the normal equations; residual then takes the coefficients it produced, in the same basis order.
 */
#include "fenwa/lsq_fit.h"

#include <jama/jama_qr.h>
#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>

#include <cmath>

namespace fenwa {

namespace {

// Accumulates A = sum basis(j) basis(i) and B = sum basis(i) z, then solves
// A c = B by Householder QR; an exact zero on R's diagonal fails.
template <class Basis>
bool solve_normal(const Basis &basis, int m, const std::vector<sample_point> &p,
                  const std::vector<double> &z, std::vector<double> &c) {
    // On failure the caller is left with m zeros rather than old coefficients.
    c.assign(std::size_t(m > 0 ? m : 0), 0.0);
    if (m <= 0)
        return false;
    TNT::Array2D<double> a(m, m, 0.0);
    TNT::Array1D<double> b(m, 0.0);
    std::vector<double> phi(std::size_t(m), 0.0);
    // Surplus entries in the longer list are ignored.
    const std::size_t n = std::min(p.size(), z.size());
    for (std::size_t s = 0; s < n; ++s) {
        for (int k = 0; k < m; ++k)
            phi[std::size_t(k)] = basis(k, p[s]);
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j)
                a[i][j] += phi[std::size_t(j)] * phi[std::size_t(i)];
            b[i] += phi[std::size_t(i)] * z[s];
        }
    }
    const JAMA::QR<double> qr(a);
    // Fewer distinct samples than coefficients make the matrix singular, though rounding can hide
    // that from an exact test, so callers should still check the coefficients.
    if (!qr.isFullRank())
        return false;
    const TNT::Array1D<double> x = qr.solve(b);
    if (x.dim() != m)
        return false;
    for (int i = 0; i < m; ++i)
        c[std::size_t(i)] = x[i];
    return true;
}

} // namespace

bool lsq_fit::fit(const std::vector<sample_point> &p, const std::vector<double> &z,
                  std::vector<double> &c) const {
    return solve_normal(basis_, m_, p, z, c);
}

double lsq_fit::residual(const std::vector<sample_point> &p, const std::vector<double> &z,
                         const std::vector<double> &c, int &worst) const {
    // Stays -1 when there are no samples or every difference is NaN.
    worst = -1;
    double largest = -1e10;
    double s = 0.0;
    const std::size_t n = std::min(p.size(), z.size());
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (int k = 0; k < m_ && std::size_t(k) < c.size(); ++k)
            v += c[std::size_t(k)] * basis_(k, p[i]);
        const double d = std::fabs(v - z[i]);
        if (d > largest) {
            largest = d;
            worst = int(i);
        }
        s += d * d;
    }
    const double count = double(n);
    // Divides by the degrees of freedom while they are positive: 6 coefficients and 25 samples
    // give 25 - 6 - 1 = 18. With 7 samples or fewer the plain root of the sum is returned.
    if (m_ + 1 < int(n))
        return std::sqrt(s / (count - m_ - 1));
    return std::sqrt(s);
}

bool gradient_fit::fit(const std::vector<sample_point> &p, const std::vector<double> &z,
                       std::vector<double> &c) const {
    return solve_normal(&gradient_fit::basis, m_, p, z, c);
}

// Precise_centroid reads coefficients by these positions, so the order is fixed. Indices beyond 5
// repeat the constant and would make the fit singular.
double quadratic_basis(int k, const sample_point &p) {
    switch (k) {
    case 1:
        return p.first;
    case 2:
        return p.second;
    case 3:
        return p.first * p.first;
    case 4:
        return p.second * p.second;
    case 5:
        return p.first * p.second;
    default:
        return 1.0;
    }
}

} // namespace fenwa
