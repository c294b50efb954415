/*
 * Checks cubic_spline_eval and splgn against polynomials worked out here. The evaluator takes
 * knots, four coefficient arrays, a knot count and t, then has to pick the interval, write value
 * and derivative, and return the derivative. The fixture's at() repeats that arithmetic in float,
 * so those results are compared exactly. The splgn slopes are instead compared, within a
 * tolerance, with a tridiagonal system that slopes() solves in double. Refused input must leave
 * the output arrays as they were, while arrays shorter than the count must throw.
 */
#include "algorithms/core/cubic_spline.h"

#include "message_recorder.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using storef = qor::arrayStore<float, 1>;

// Knots 0, 1, 3, 4, 6 and four intervals with distinct coefficients.
struct spline {
    storef x = store_of<float>({0, 1, 3, 4, 6});
    storef a = store_of<float>({1, 2, 3, 4});
    storef b = store_of<float>({0.5f, -1, 0.25f, 2});
    storef c = store_of<float>({0.1f, 0.2f, -0.3f, 0.4f});
    storef d = store_of<float>({0.01f, -0.02f, 0.03f, 0.05f});

    // The polynomial of interval k (1-based) at t, in float.
    std::pair<float, float> at(int k, float t) const {
        const int i = k - 1;
        // The nested form keeps one fixed order of float operations, because the tests compare
        // with EXPECT_EQ and another grouping could round differently. For t = 2.5 in interval 2,
        // i is 1 and h = 2.5 - 1 = 1.5.
        const float h = t - x(i);
        return {a(i) + h * (b(i) + h * (c(i) + h * d(i))), b(i) + h * (2 * c(i) + 3 * h * d(i))};
    }
};

TEST(Algorithms_CubicSpline, interval_choice_and_float_values) {
    const spline s;
    struct Case {
        const char *name;
        int n;
        float t;
        int interval;
    };
    // A t equal to an inner knot belongs to the interval that starts there, so t = 3 gives h = 0
    // and the value a(2) = 3. Outside the knots the end pieces are extended: t = -2 gives h = -2
    // in interval 1, and t = 9.5 gives h = 5.5 in interval 4. The count n limits the search, so
    // with n = 2 even t = 5 stays in interval 1.
    const Case cases[] = {
        {"inside interval 2", 5, 2.5f, 2},
        {"at knot 3, met by the halving", 5, 3, 3},
        {"at knot 2", 5, 1, 2},
        {"at knot 4", 5, 4, 4},
        {"at the last knot: the last interval", 5, 6, 4},
        {"before the first knot", 5, -2, 1},
        {"after the last knot", 5, 9.5f, 4},
        {"n = 2 uses interval 1", 2, 5, 1},
        {"n = 1 uses interval 1", 1, -3, 1},
        {"n = 3, t in the second interval", 3, 2, 2},
    };
    for (const Case &c : cases) {
        float value = -1, derivative = -1;
        const float r = cubic_spline_eval(s.x, s.a, s.b, s.c, s.d, c.n, c.t, value, derivative);
        const auto [want_value, want_derivative] = s.at(c.interval, c.t);
        EXPECT_EQ(value, want_value) << c.name;
        EXPECT_EQ(derivative, want_derivative) << c.name;
        EXPECT_EQ(r, derivative) << c.name;
    }

    // A hand computation on interval 2: h = 1.5.
    float value = 0, derivative = 0;
    // Literal coefficients catch an index or formula error that at() could share with the
    // evaluator. The value is 0.8825 and the derivative -0.535.
    cubic_spline_eval(s.x, s.a, s.b, s.c, s.d, 5, 2.5f, value, derivative);
    EXPECT_FLOAT_EQ(value, 2 + 1.5f * (-1 + 1.5f * (0.2f + 1.5f * -0.02f)));
    EXPECT_FLOAT_EQ(derivative, -1 + 1.5f * (0.4f + 4.5f * -0.02f));
}

TEST(Algorithms_CubicSpline, no_knots_gives_zero) {
    const storef none;
    // Both start at 5, so a return that left them unwritten would fail.
    float value = 5, derivative = 5;
    EXPECT_EQ(cubic_spline_eval(none, none, none, none, none, 0, 1, value, derivative), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(derivative, 0);

    const spline s;
    // Six knots are claimed but x holds five, so the call has to throw.
    EXPECT_THROW(cubic_spline_eval(s.x, s.a, s.b, s.c, s.d, 6, 1, value, derivative),
                 qor::IndexError);
}

std::vector<float> values_of(const storef &s) {
    return std::vector<float>(s.data, s.data + s.size[0]);
}

TEST(Algorithms_Splgn, a_straight_line_has_slope_one_and_no_curvature) {
    storef knots, y = store_of<float>({0, 1, 2}), b(3), c(3), d(3);
    splgn(1, knots, y, 3, b, c, d);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(b(j), 1.0f, 1e-6) << j;
        EXPECT_NEAR(c(j), 0.0f, 1e-6) << j;
        EXPECT_NEAR(d(j), 0.0f, 1e-6) << j;
    }
}

TEST(Algorithms_Splgn, too_few_points_or_no_step_write_nothing) {
    message_recorder rec;
    // The 9s mark the outputs: any write by a refused call shows up in the comparison below.
    storef knots, y = store_of<float>({4, 5, 7}), b = store_of<float>({9, 9, 9});
    storef c = store_of<float>({9, 9, 9}), d = store_of<float>({9, 9, 9});
    splgn(1, knots, y, 2, b, c, d);
    splgn(0, knots, y, 3, b, c, d);
    splgn(1e-11f, knots, y, 3, b, c, d);
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"splgn: n < 3 Operation Canceled",
                                                   "splgn: step < 1e-10 Operation Canceled",
                                                   "splgn: step < 1e-10 Operation Canceled"}));
    for (const storef *s : {&b, &c, &d})
        EXPECT_EQ(values_of(*s), std::vector<float>(3, 9.0f));
    // Count and step are valid here, so the short array is what makes the call throw.
    storef short_d(2);
    EXPECT_THROW(splgn(1, knots, y, 3, b, c, short_d), qor::IndexError);
}

// The slopes from the equations in double: q m(j-1) + 2(1 + q) m(j) + m(j+1) =
// 3 (q dL + dR)/h inside, 2 m(0) + m(1) and m(n-2) + 2 m(n-1) at the ends.
std::vector<double> slopes(const std::vector<float> &y, double h) {
    // Both end rows take a difference, so y must hold at least two values.
    const int n = int(y.size());
    std::vector<double> lower(n), diag(n), upper(n), rhs(n);
    diag[0] = 2, upper[0] = 1, rhs[0] = 3 * (y[1] - y[0]) / h;
    diag[n - 1] = 2, lower[n - 1] = 1, rhs[n - 1] = 3 * (y[n - 1] - y[n - 2]) / h;
    for (int j = 1; j < n - 1; ++j) {
        const double dL = y[j] - y[j - 1], dR = y[j + 1] - y[j];
        // q is the length of the right chord over that of the left. Beyond a factor of 3 it is
        // raised to a power set by the next difference on the flatter side, taken as 0 past the
        // ends. In {0, 0, 10, 10, 10, 0} with h = 1, j = 1 gives q = sqrt(101) and exponent 2, so
        // q becomes 101.
        double q = std::sqrt((dR * dR + h * h) / (dL * dL + h * h));
        if (q < 1.0 / 3) {
            const double dN = j + 1 == n - 1 ? 0 : y[j + 2] - y[j + 1];
            q = std::pow(q, 2 * h * h / (dN * dN + h * h));
        } else if (q >= 3) {
            const double dP = j == 1 ? 0 : y[j - 1] - y[j - 2];
            q = std::pow(q, 2 * h * h / (dP * dP + h * h));
        }
        lower[j] = q, diag[j] = 2 * (1 + q), upper[j] = 1, rhs[j] = 3 * (q * dL + dR) / h;
    }
    // No pivoting is needed: each inner diagonal 2(1 + q) is larger than its neighbours' sum q +
    // 1, and the end rows have 2 against 1.
    for (int j = 1; j < n; ++j) { // Thomas elimination
        const double f = lower[j] / diag[j - 1];
        diag[j] -= f * upper[j - 1];
        rhs[j] -= f * rhs[j - 1];
    }
    std::vector<double> m(n);
    m[n - 1] = rhs[n - 1] / diag[n - 1];
    // Runs backwards because m[j] needs m[j + 1].
    for (int j = n - 2; j >= 0; --j)
        m[j] = (rhs[j] - upper[j] * m[j + 1]) / diag[j];
    return m;
}

TEST(Algorithms_Splgn, slopes_solve_the_chord_weighted_system_and_pass_through_the_values) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-5, 5);
    struct Case {
        std::vector<float> y;
        float h;
    };
    std::vector<float> noisy(9);
    for (float &v : noisy)
        v = u(rng);
    const Case cases[] = {
        {{1, 4, 2, 8, 3}, 1},
        {{0, 0, 10, 10, 10, 0}, 1}, // steps: the damped weights
        {noisy, 1},
        {noisy, 0.5f},
        {{3, -1, 2}, 2},
    };
    for (const Case &c : cases) {
        const int n = int(c.y.size());
        // b, cc and d are sized to n beforehand, since a short output array throws.
        storef knots, y = store_of<float>(c.y), b(n), cc(n), d(n);
        splgn(c.h, knots, y, n, b, cc, d);
        const std::vector<double> m = slopes(c.y, c.h);
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(b(j), m[j], 1e-4 * (1 + std::fabs(m[j]))) << n << " slope " << j;
        for (int j = 0; j + 1 < n; ++j) {
            const float s = c.h;
            EXPECT_NEAR(y(j) + s * (b(j) + s * (cc(j) + s * d(j))), y(j + 1),
                        1e-4 * (1 + std::fabs(y(j + 1))))
                << n << " interval " << j;
        }
        // The last entry continues the last piece.
        EXPECT_FLOAT_EQ(cc(n - 1), cc(n - 2) + 3 * c.h * d(n - 2));
        EXPECT_EQ(d(n - 1), d(n - 2));
    }
}

} // namespace
