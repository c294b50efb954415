/*
 * Checks the scalar helpers and base-2 logarithms against tables written by hand; a failing row
 * prints its input, which leads straight to its entry.
 */
#include "algorithms/core/scalar_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Algorithms_ScalarHelpers, table) {
    // A zero on either side counts as differing, even against another zero, and so does NaN: the
    // rows fit a test of "product not greater than 0".
    struct Signs {
        double a, b;
        bool differ;
    } const signs[] = {
        {0, 5, true},  {5, 0, true},  {0, -3, true}, {0, 0, true},   {-1, -2, false},
        {1, 2, false}, {-1, 2, true}, {2, -1, true}, {NAN, 1, true},
    };
    for (const Signs &c : signs)
        EXPECT_EQ(signs_differ(c.a, c.b), c.differ) << c.a << " " << c.b;

    EXPECT_EQ(min_double(1, 2), 1);
    EXPECT_EQ(min_double(2, 1), 1);
    EXPECT_TRUE(std::signbit(min_double(0.0, -0.0))); // equal: the second
    EXPECT_FALSE(std::signbit(min_double(-0.0, 0.0)));

    int a = 3, b = -7;
    swap_ints(a, b);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 3);

    // The result is not monotonic: n = 31 still gives 2147483648, while n = 32 gives 1000000.
    // Negative exponents give 0.
    struct Power {
        int n;
        std::uint32_t value;
    } const powers[] = {
        {-5, 0},        {-1, 0},       {0, 1},        {1, 2},        {10, 1024},    {20, 1048576},
        {31, 1u << 31}, {32, 1000000}, {40, 1000000}, {50, 1000000}, {51, 1000000}, {1000, 1000000},
    };
    for (const Power &c : powers)
        EXPECT_EQ(power_of_two_capped(c.n), c.value) << c.n;
}

TEST(Algorithms_Log2, table) {
    // Zero and negative inputs give 0, not the minus infinity or NaN of the plain logarithm.
    struct Case {
        double x, expected;
    } const cases[] = {{8, 3}, {1, 0}, {0.25, -2}, {0, 0}, {-4, 0}, {1024, 10}};
    for (const Case &c : cases) {
        EXPECT_EQ(log2_double(c.x), c.expected) << c.x;
        EXPECT_EQ(log2_float(float(c.x)), float(c.expected)) << c.x;
    }
    // The single-precision logarithm divided in double, then rounded.
    EXPECT_EQ(log2_float(0.3f), float(double(std::log(0.3f)) / std::log(2.0)));
}

} // namespace
