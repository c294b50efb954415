/*
 * Checks cubic_spline_eval against the interval polynomials worked out here: which interval it
 * picks for a given t, the value and derivative it delivers, and what it does with no knots or too
 * many.
 */
#include "algorithms/cubic_spline.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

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
        // Knot k is the left end of interval k, so h is negative before the first knot.
        const int i = k - 1;
        const float h = t - x(i);
        // Nested products in float; the exact comparisons below depend on this order of
        // operations.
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
    // An inner knot belongs to the interval on its right. Outside the knots the end polynomials
    // carry on: t = 9.5 uses interval 4 with h = 5.5.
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
    // By hand the value is 0.8825 and the derivative -0.535.
    cubic_spline_eval(s.x, s.a, s.b, s.c, s.d, 5, 2.5f, value, derivative);
    EXPECT_FLOAT_EQ(value, 2 + 1.5f * (-1 + 1.5f * (0.2f + 1.5f * -0.02f)));
    EXPECT_FLOAT_EQ(derivative, -1 + 1.5f * (0.4f + 4.5f * -0.02f));
}

TEST(Algorithms_CubicSpline, no_knots_gives_zero) {
    const storef none;
    float value = 5, derivative = 5;
    EXPECT_EQ(cubic_spline_eval(none, none, none, none, none, 0, 1, value, derivative), 0);
    // Both outputs start at 5, so the zeros must have been written.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(derivative, 0);

    const spline s;
    // There are only five knots, so n = 6 must raise an error.
    EXPECT_THROW(cubic_spline_eval(s.x, s.a, s.b, s.c, s.d, 6, 1, value, derivative),
                 qor::IndexError);
}

} // namespace
