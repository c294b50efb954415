#include "algorithms/core/power_polynomial.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using store1 = qor::arrayStore<double, 1>;
using store2 = qor::arrayStore<double, 2>;

// columns x rows, given row by row (row M holds the coefficients of v^M).
store2 make2(int columns, const std::vector<double> &by_rows) {
    const int rows = int(by_rows.size()) / columns;
    store2 s(columns, rows);
    for (int M = 0; M < rows; ++M)
        for (int J = 0; J < columns; ++J)
            s(J, M) = by_rows[M * columns + J];
    return s;
}

TEST(Algorithms_PowerPolynomial, one_and_two_variables) {
    const store1 c = store_of<double>({1, -2, 0.5});
    EXPECT_EQ(poly1d_eval(c, 2, 3.0), 1 - 6 + 4.5);
    EXPECT_EQ(poly1d_eval(c, 1, 3.0), -5) << "only c0 ... cn";
    EXPECT_EQ(poly1d_eval(c, -1, 3.0), 0);
    EXPECT_THROW(poly1d_eval(c, 3, 1.0), qor::IndexError);

    // f = 1 + 2u + 3v + 4uv + 5v^2 + 6uv^2 (U = 1, V = 2).
    const store2 a = make2(2, {1, 2, 3, 4, 5, 6});
    const double u = 0.5, v = -2;
    EXPECT_DOUBLE_EQ(poly2d_eval(a, 2, 1, v, u),
                     1 + 2 * u + 3 * v + 4 * u * v + 5 * v * v + 6 * u * v * v);
    EXPECT_DOUBLE_EQ(poly2d_eval(a, 0, 1, v, u), 1 + 2 * u);
    EXPECT_EQ(poly2d_eval(a, 2, -1, v, u), 0);
    EXPECT_THROW(poly2d_eval(a, 3, 1, v, u), qor::IndexError);
}

TEST(Algorithms_PowerPolynomial, residuals_return_the_rms_and_the_first_index_at_the_maximum) {
    // f = 1 + u; residuals 0, 2, 1, 2.
    const store2 a = make2(2, {1, 1});
    const store1 u = store_of<double>({0, 1, 2, 3}), v = store_of<double>({7, 7, 7, 7}),
                 z = store_of<double>({1, 4, 2, 2});
    double mean = 0, rms = 0, max = 0;
    int index = -1;
    EXPECT_DOUBLE_EQ(poly2d_residuals(4, z, u, v, 0, 1, a, mean, rms, max, index), std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(mean, 5 / 4.0);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(9 / 3.0));
    EXPECT_EQ(max, 2);
    EXPECT_EQ(index, 1);

    // All residuals 0: the index stays as it was.
    index = -1;
    poly2d_residuals(1, z, u, v, 0, 1, a, mean, rms, max, index);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(index, -1);
}

// A = 1 + s + s^2, B = 2 - s, C = 0.5 s^2: at s = 2, A = 7, B = 0, C = 2.
const std::vector<double> table = {1, 1, 1, 2, -1, 0, 0, 0, 0.5};

TEST(Algorithms_Biquadratic, evaluation) {
    struct Case {
        const char *name;
        int rows, columns;
        double x, den, num, s, want;
    };
    const Case cases[] = {
        {"3 x 3 at s = 2: 7 + 2 y^2, y = 3 * 4 / 2", 3, 3, 3, 2, 4, 2, 7 + 2 * 36},
        {"3 x 3 at s = 1: 3 + 1 y + 0.5 y^2, y = 2", 3, 3, 1, 1, 2, 1, 3 + 2 + 2},
        {"2 x 3 table", 2, 3, 3, 2, 4, 2, -1000},
        {"3 x 2 table", 3, 2, 3, 2, 4, 2, -1000},
        {"x = 0", 3, 3, 0, 2, 4, 2, 0},
        {"x_scale_den = 0", 3, 3, 3, 0, 4, 2, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(biquadratic_eval(table, c.rows, c.columns, c.x, c.den, c.num, c.s), c.want)
            << c.name;
}

TEST(Algorithms_Biquadratic, solve_inverts_the_evaluation) {
    for (double s : {1.0, 0.5, 3.0})
        for (double y : {0.25, 1.0, 4.0}) {
            const double value = biquadratic_eval(table, 3, 3, y, 1, 1, s);
            EXPECT_NEAR(biquadratic_solve(table, 3, 3, value, s), y, 1e-12) << s << ", " << y;
        }
    // D = B^2 - 4 C (A - value) <= 0: at s = 2, B = 0, so D = -8 (7 - value).
    EXPECT_EQ(biquadratic_solve(table, 3, 3, 6, 2), -1000) << "D < 0";
    EXPECT_EQ(biquadratic_solve(table, 3, 3, 7, 2), -1000) << "D = 0";
    EXPECT_EQ(biquadratic_solve(table, 2, 3, 9, 2), -1000) << "2 x 3 table";
}

TEST(Algorithms_Biquadratic, solve_without_quadratic_term) {
    // At s = 0: A = 1, B = 2, C = 0: the linear equation 1 + 2 y = value.
    EXPECT_DOUBLE_EQ(biquadratic_solve(table, 3, 3, 8, 0), 3.5);
    // B = 0 as well: no solution.
    const std::vector<double> flat = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(biquadratic_solve(flat, 3, 3, 8, 0), -1000);
}

} // namespace
