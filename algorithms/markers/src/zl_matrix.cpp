#include "algorithms/markers/zl_matrix.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>

namespace {

// The terms in the solver's own order: 1, x, y, x^2, y^2, xy, x^3, y^3, x^2y,
// xy^2, each of degree d scaled by 100^-d, which keeps the normal matrix of
// pixel coordinates in a range that the factor handles.
void scaled_row(double x, double y, int terms, double row[10]) {
    row[0] = 1;
    row[1] = 0.01 * x;
    row[2] = 0.01 * y;
    if (terms > 3) {
        row[3] = 1e-4 * x * x;
        row[4] = 1e-4 * y * y;
        row[5] = 1e-4 * x * y;
    }
    if (terms > 6) {
        row[6] = 1e-6 * x * x * x;
        row[7] = 1e-6 * y * y * y;
        row[8] = 1e-6 * x * x * y;
        row[9] = 1e-6 * x * y * y;
    }
}

// Position of element (i, j), j <= i, in a lower triangle stored row by row.
constexpr int packed(int i, int j) {
    return i * (i + 1) / 2 + j;
}

// Record position of each term of the solver's order, and its scale.
constexpr int record_of[10] = {0, 1, 2, 4, 5, 3, 8, 9, 6, 7};
constexpr double scale_of[10] = {1, 0.01, 0.01, 1e-4, 1e-4, 1e-4, 1e-6, 1e-6, 1e-6, 1e-6};

} // namespace

namespace algo::detail {

bool zl_sources::factor(const double *x, const double *y, int n, int terms) {
    _x = x;
    _y = y;
    _n = n;
    _terms = terms;
    double a[55] = {};
    double row[10];
    for (int p = 0; p < n; ++p) {
        scaled_row(x[p], y[p], terms, row);
        if (p < cached_rows)
            std::copy(row, row + terms, _rows[p]);
        for (int i = 0; i < terms; ++i)
            for (int j = 0; j <= i; ++j)
                a[packed(i, j)] += row[i] * row[j];
    }
    for (int i = 0; i < terms; ++i) {
        for (int j = 0; j < i; ++j) {
            double s = a[packed(i, j)];
            for (int k = 0; k < j; ++k)
                s -= _l[packed(i, k)] * _l[packed(j, k)];
            _l[packed(i, j)] = s * _inv[j];
        }
        const double aii = a[packed(i, i)];
        double r = aii;
        for (int k = 0; k < i; ++k)
            r -= _l[packed(i, k)] * _l[packed(i, k)];
        // A pivot too small to change a_ii means rank deficiency up to rounding.
        if (!(aii + r / (16.0 * terms) > aii))
            return false;
        const double lii = std::sqrt(r);
        _l[packed(i, i)] = lii;
        _inv[i] = 1.0 / lii;
    }
    return true;
}

void zl_sources::solve(const double *target_x, const double *target_y, double coef_x[10],
                       double coef_y[10]) const {
    // A triangle's fit, the one the marker searches make most often, with its
    // sizes known to the compiler.
    if (_n == 3 && _terms == 3)
        return solve_sized<3, 3>(target_x, target_y, coef_x, coef_y);
    solve_sized<0, 0>(target_x, target_y, coef_x, coef_y);
}

template <int N, int T>
void zl_sources::solve_sized(const double *target_x, const double *target_y, double coef_x[10],
                             double coef_y[10]) const {
    const int t = T ? T : _terms, n = N ? N : _n;
    double bx[10] = {}, by[10] = {};
    double computed[10];
    for (int p = 0; p < n; ++p) {
        const double *row = computed;
        if (p < cached_rows)
            row = _rows[p];
        else
            scaled_row(_x[p], _y[p], t, computed);
        for (int i = 0; i < t; ++i) {
            bx[i] += row[i] * target_x[p];
            by[i] += row[i] * target_y[p];
        }
    }
    // L v = b from the first non-zero element of b, then L^T s = v; both
    // right-hand sides side by side.
    int fx = 0, fy = 0;
    while (fx < t && bx[fx] == 0)
        ++fx;
    while (fy < t && by[fy] == 0)
        ++fy;
    double vx[10] = {}, vy[10] = {};
    for (int i = 0; i < t; ++i) {
        double sx = bx[i], sy = by[i];
        for (int k = fx; k < i; ++k)
            sx -= _l[packed(i, k)] * vx[k];
        for (int k = fy; k < i; ++k)
            sy -= _l[packed(i, k)] * vy[k];
        if (i >= fx)
            vx[i] = sx * _inv[i];
        if (i >= fy)
            vy[i] = sy * _inv[i];
    }
    for (int i = t - 1; i >= 0; --i) {
        double sx = vx[i], sy = vy[i];
        for (int k = i + 1; k < t; ++k) {
            sx -= _l[packed(k, i)] * vx[k];
            sy -= _l[packed(k, i)] * vy[k];
        }
        vx[i] = sx * _inv[i];
        vy[i] = sy * _inv[i];
    }
    std::fill(coef_x, coef_x + 10, 0.0);
    std::fill(coef_y, coef_y + 10, 0.0);
    for (int i = 0; i < t; ++i) {
        coef_x[record_of[i]] = scale_of[i] * vx[i];
        coef_y[record_of[i]] = scale_of[i] * vy[i];
    }
}

bool zl_fit(std::span<const double> source_x, std::span<const double> source_y,
            std::span<const double> target_x, std::span<const double> target_y, int n, int terms,
            std::span<double, 10> coef_x, std::span<double, 10> coef_y, bool report) {
    std::fill(coef_x.begin(), coef_x.end(), 0.0);
    std::fill(coef_y.begin(), coef_y.end(), 0.0);
    if (terms == 0) {
        coef_x[1] = 1;
        coef_y[2] = 1;
        return true;
    }
    if (n > zl_max_pairs || n < terms || !poly_map_terms_valid(terms))
        return false;
    require_size(source_x.size(), n);
    require_size(source_y.size(), n);
    require_size(target_x.size(), n);
    require_size(target_y.size(), n);

    if (terms == 1) {
        double sx = 0, sy = 0;
        for (int p = 0; p < n; ++p) {
            sx += target_x[p] - source_x[p];
            sy += target_y[p] - source_y[p];
        }
        coef_x[0] = sx / n;
        coef_y[0] = sy / n;
        return true;
    }
    zl_sources sources;
    if (!sources.factor(source_x.data(), source_y.data(), n, terms)) {
        if (report)
            algo::report_always("   ZlMatrix AT*A is NOT positive.\n   Rank [A] < NumPar");
        return false;
    }
    sources.solve(target_x.data(), target_y.data(), coef_x.data(), coef_y.data());
    return true;
}

} // namespace algo::detail

bool ZlMatrix(std::span<const double> source_x, std::span<const double> source_y,
              std::span<const double> target_x, std::span<const double> target_y, int n, int terms,
              std::span<double, 10> coef_x, std::span<double, 10> coef_y) {
    return algo::detail::zl_fit(source_x, source_y, target_x, target_y, n, terms, coef_x, coef_y,
                                true);
}
