/*
 * Checks the triangle helpers on small exact cases: the angle between two vectors, the edge list
 * that triangle_angles and triangle_perimeter take their input from, and the sign of a turn.
 */
#include "algorithms/core/triangle_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

const double pi = std::acos(-1.0);

// Antiparallel vectors give 0, not pi, and so does a null vector, so 0 alone does not prove equal
// direction.
TEST(Algorithms_TriangleAngle, cases) {
    struct Case {
        double ax, ay, bx, by, angle;
    } const cases[] = {
        {1, 0, -1, 0, 0},     // antiparallel
        {1, 0, 3, 0, 0},      // parallel
        {1, 0, 0, 2, pi / 2}, // lengths do not matter
        {0, 0, 1, 1, 0},      // null vector
        {2, 2, 0, 0, 0},      //
        {1, 0, 1, 1, pi / 4}, //
        {1, 0, -1, 1, 3 * pi / 4},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(triangle_angle(c.ax, c.ay, c.bx, c.by), c.angle, 1e-15)
            << c.ax << "," << c.ay << " / " << c.bx << "," << c.by;
}

TEST(Algorithms_TriangleEdges, order_and_angles_of_a_right_isosceles_triangle) {
    // P1 = (0, 0), P2 = (2, 0), P3 = (0, 2): the right angle at P1.
    const std::array<double, 12> e = triangle_edges(0, 0, 2, 0, 0, 2);
    // Three edges run round the triangle, P1 to P2 to P3 to P1, then three run back from P1
    // through P3. The angle at P1 is between (2, 0) and (0, 2).
    const std::array<double, 12> want = {2, 0, -2, 2, 0, -2, 0, 2, 2, -2, -2, 0};
    EXPECT_EQ(e, want);
    const std::array<double, 3> a = triangle_angles(e);
    EXPECT_NEAR(a[0], pi / 2, 1e-15);
    EXPECT_NEAR(a[1], pi / 4, 1e-15);
    EXPECT_NEAR(a[2], pi / 4, 1e-15);
    EXPECT_DOUBLE_EQ(triangle_perimeter(e[0], e[1], e[2], e[3], e[4], e[5]), 4 + std::sqrt(8.0));
}

// The sign is that of a * d - b * c, with zero counted as -1, so the result is never 0.
TEST(Algorithms_OrientationSign, cases) {
    struct Case {
        double a, b, c, d;
        int sign;
    } const cases[] = {
        {1, 0, 2, 0, -1}, // collinear: zero cross product
        {1, 0, 0, 1, 1},  // counter-clockwise
        {0, 1, 1, 0, -1}, // clockwise
        {0, 0, 0, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orientation_sign(c.a, c.b, c.c, c.d), c.sign);
}

} // namespace
