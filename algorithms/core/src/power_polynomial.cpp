/*
 * Evaluates power-series polynomials in one and two variables, sums up the residuals of a
 * two-variable fit, and evaluates or inverts a 3 by 3 table that is quadratic in both of its
 * variables. Each table row is first reduced to one coefficient at the given s, which leaves a
 * single quadratic in the other variable.
 */
#include "algorithms/core/power_polynomial.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using algo::detail::require_size;

void require_columns_rows(const qor::arrayStore<double, 2> &a, int columns, int rows) {
    if (columns <= 0 || rows <= 0)
        return;
    // A negative size would turn into a huge unsigned number, so it is raised to 0 first.
    require_size(std::size_t(std::max(a.size[0], 0)), columns);
    require_size(std::size_t(std::max(a.size[1], 0)), rows);
}

// Returned for a table that is not 3 by 3 and for a value with no usable root.
constexpr double not_a_table = -1000;

// Row r of the table as a quadratic in s.
double quadratic(std::span<const double> table, int r, double s) {
    const double *q = table.data() + 3 * r;
    return q[0] + q[1] * s + q[2] * std::pow(s, 2);
}

bool is_3x3(std::span<const double> table, int rows, int columns) {
    if (rows != 3 || columns != 3)
        return false;
    require_size(table.size(), 9);
    return true;
}

} // namespace

double poly1d_eval(const qor::arrayStore<double, 1> &c, int n, double x) {
    if (n < 0)
        return 0;
    require_size(c.count, std::int64_t(n) + 1);
    double sum = 0;
    for (int k = 0; k <= n; ++k)
        sum += c(k) * std::pow(x, k);
    return sum;
}

// The first index of a is the power of u and the second the power of v.
double poly2d_eval(const qor::arrayStore<double, 2> &a, int V, int U, double v, double u) {
    if (U < 0)
        return 0;
    require_columns_rows(a, U + 1, V + 1);
    double sum = 0;
    for (int M = 0; M <= V; ++M)
        for (int J = 0; J <= U; ++J)
            sum += a(J, M) * std::pow(u, J) * std::pow(v, M);
    return sum;
}

double poly2d_residuals(int n, const qor::arrayStore<double, 1> &z,
                        const qor::arrayStore<double, 1> &u, const qor::arrayStore<double, 1> &v,
                        int V, int U, const qor::arrayStore<double, 2> &a, double &mean,
                        double &rms, double &max, int &index) {
    require_size(z.count, n);
    require_size(u.count, n);
    require_size(v.count, n);
    double sum = 0, sum2 = 0;
    max = 0;
    for (int i = 0; i < n; ++i) {
        const double r = std::fabs(poly2d_eval(a, V, U, v(i), u(i)) - z(i));
        sum += r;
        sum2 += r * r;
        // index stays as the caller left it when no residual exceeds 0.
        if (r > max) {
            max = r;
            index = i;
        }
    }
    mean = sum / n;
    rms = std::sqrt(sum2 / (n - 1));
    return rms;
}

double biquadratic_eval(std::span<const double> table, int rows, int columns, double x,
                        double x_scale_den, double x_scale_num, double s) {
    if (!is_3x3(table, rows, columns))
        return not_a_table;
    if (x == 0 || x_scale_den == 0)
        return 0;
    const double y = x * x_scale_num / x_scale_den;
    return quadratic(table, 0, s) + quadratic(table, 1, s) * y +
           quadratic(table, 2, s) * std::pow(y, 2);
}

double biquadratic_solve(std::span<const double> table, int rows, int columns, double value,
                         double s) {
    if (!is_3x3(table, rows, columns))
        return not_a_table;
    const double A = quadratic(table, 0, s), B = quadratic(table, 1, s), C = quadratic(table, 2, s);
    // No quadratic term: the formula below would divide by 0.
    if (C == 0)
        return B != 0 ? (value - A) / B : not_a_table;
    const double D = std::pow(B, 2) - 4 * C * (A - value);
    // Negated so that NaN is refused as well; a double root, D = 0, also counts as none.
    if (!(D > 0))
        return not_a_table;
    // The root where the quadratic rises, since B + 2 * C * y equals sqrt(D) there: A = 1, B = 2,
    // C = 1 and value = 9 give D = 36 and y = 2.
    return (std::sqrt(D) - B) / (2 * C);
}
