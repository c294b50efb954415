/*
 * Fits polynomial maps of the plane to pairs of points and measures how far mapped points land
 * from their targets. The maps kept here are shared mutable globals that start as the identity;
 * the residual functions without a map argument read forward_map, so it has to be set before they
 * are called. Fitting writes its coefficients only to the caller's arrays, and storing them in a
 * shared map is left to the caller.
 */
#include "algorithms/core/polynomial_map.h"

#include "algorithms/core/least_squares.h"
#include "count_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr poly_map2d identity_map = {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}};

void require_pairs(std::span<const double> x, std::span<const double> y,
                   std::span<const double> target_x, std::span<const double> target_y, int n) {
    algo::detail::require_size(x.size(), n);
    algo::detail::require_size(y.size(), n);
    algo::detail::require_size(target_x.size(), n);
    algo::detail::require_size(target_y.size(), n);
}

// Too few pairs, or a term count that carries no point.
bool too_few_pairs(int n, int terms) {
    return n < terms || !poly_map_terms_valid(terms);
}

// Running totals of residuals that are not negative. The maximum starts at 0 and the test is
// strict, so a tie keeps the earlier point and a residual of 0 or NaN never becomes the largest.
struct axis_sums {
    double sum = 0, sum2 = 0, max = 0;
    // True when d becomes the new largest residual.
    bool add(double d) {
        sum += d;
        sum2 += d * d;
        if (d > max) {
            max = d;
            return true;
        }
        return false;
    }
};

} // namespace

poly_map2d forward_map = identity_map;
poly_map2d inverse_map = identity_map;
poly_map2d affine_fit = identity_map;
poly_map2d quadratic_fit = identity_map;
poly_map2d cubic_fit = identity_map;
int map_term_count = 3;

void poly_map_residuals(std::span<const double> x, std::span<const double> y,
                        std::span<const double> target_x, std::span<const double> target_y, int n,
                        int terms, double &mean, double &rms, double &max, int &flag) {
    poly_map_residuals(forward_map, x, y, target_x, target_y, n, terms, mean, rms, max, flag);
}

void poly_map_residuals(const poly_map2d &map, std::span<const double> x, std::span<const double> y,
                        std::span<const double> target_x, std::span<const double> target_y, int n,
                        int terms, double &mean, double &rms, double &max, int &flag) {
    flag = 0;
    if (too_few_pairs(n, terms)) {
        // mean, rms and max keep the caller's values when the flag is set.
        flag = 1;
        return;
    }
    require_pairs(x, y, target_x, target_y, n);
    axis_sums s;
    for (int i = 0; i < n; ++i) {
        double nx = x[i], ny = y[i];
        map.eval(terms, x[i], y[i], nx, ny);
        const double ex = nx - target_x[i], ey = ny - target_y[i];
        s.add(std::sqrt(ex * ex + ey * ey));
    }
    mean = s.sum / n;
    // The divisor is n - 1, unlike the mean's: residuals 0, 3 and 4 give a mean of 2.33 and an rms
    // of sqrt(25 / 2), about 3.54.
    rms = std::sqrt(s.sum2 / (n - 1));
    max = s.max;
}

void poly_map_residuals_xy(std::span<const double> x, std::span<const double> y,
                           std::span<const double> target_x, std::span<const double> target_y,
                           int n, int terms, axis_residuals &dx, axis_residuals &dy, int &flag) {
    flag = 0;
    if (too_few_pairs(n, terms)) {
        flag = 1;
        return;
    }
    require_pairs(x, y, target_x, target_y, n);
    axis_sums sx, sy;
    // Copies the pair with the largest residual on one axis; if every residual is 0, the point
    // fields in out are left as they came.
    const auto track = [&](axis_sums &s, double d, axis_residuals &out, int i) {
        if (s.add(d)) {
            out.x = x[i];
            out.y = y[i];
            out.target_x = target_x[i];
            out.target_y = target_y[i];
        }
    };
    for (int i = 0; i < n; ++i) {
        double nx = x[i], ny = y[i];
        forward_map.eval(terms, x[i], y[i], nx, ny);
        track(sx, std::fabs(nx - target_x[i]), dx, i);
        track(sy, std::fabs(ny - target_y[i]), dy, i);
    }
    const auto finish = [n](const axis_sums &s, axis_residuals &out) {
        out.mean = s.sum / n;
        out.rms = std::sqrt(s.sum2 / (n - 1));
        out.max = s.max;
    };
    finish(sx, dx);
    finish(sy, dy);
}

bool fit_poly_map(std::span<const double> x, std::span<const double> y,
                  std::span<const double> target_x, std::span<const double> target_y, int n,
                  int terms, std::span<double, 10> cx, std::span<double, 10> cy) {
    // All ten coefficients are cleared, so those beyond terms are 0, also when the fit is refused.
    std::fill(cx.begin(), cx.end(), 0.0);
    std::fill(cy.begin(), cy.end(), 0.0);
    // No terms means the identity, decided before any span size is checked.
    if (terms == 0) {
        cx[1] = 1;
        cy[2] = 1;
        return true;
    }
    if (!poly_map_terms_valid(terms) || n < terms)
        return false;
    require_pairs(x, y, target_x, target_y, n);

    // Column-major design matrix: term k of point i at k * n + i; small ones
    // (the fits of candidate maps) on the stack.
    const std::size_t size = std::size_t(terms) * std::size_t(n);
    // 640 values hold 64 pairs at ten terms; 65 pairs need 650 and go to the vector.
    std::array<double, 640> small;
    std::vector<double> large(size > small.size() ? size : 0);
    const std::span<double> design(size > small.size() ? large.data() : small.data(), size);
    double t[10];
    for (int i = 0; i < n; ++i) {
        poly_map_terms(x[i], y[i], t);
        for (int k = 0; k < terms; ++k)
            design[std::size_t(k) * n + i] = t[k];
    }
    // One normal matrix serves both axes.
    return fit_linear_least_squares(design, target_x.first(n), target_y.first(n), terms, n,
                                    cx.first(std::size_t(terms)), cy.first(std::size_t(terms)));
}
