#include "algorithms/core/marker_order.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using points = std::array<float, 8>; // x1, y1, x2, y2, x3, y3, x4, y4

points ordered(points p) {
    order_four_markers(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    return p;
}

TEST(Algorithms_OrderFourMarkers, cases) {
    struct Case {
        const char *what;
        points in, out;
    } const cases[] = {
        // Left pair P1, P4 and right pair P2, P3 already; angle 0: larger y first.
        {"square", {0, 0, 10, 0, 10, 10, 0, 10}, {0, 10, 10, 10, 10, 0, 0, 0}},
        // P1 right, P2 left: exchanged; then P4 right and the new second point
        // (the old P1) right, so P4 goes with P3.
        {"crossed", {10, 0, 0, 10, 0, 0, 10, 10}, {0, 10, 10, 10, 10, 0, 0, 0}},
        // Pairs one above the other: the angle between the pair means is steep,
        // so each pair is ordered by x (P1 the smaller, P2 the smaller).
        {"steep", {0, 0, 5, 20, 4, 20, 1, 0}, {0, 0, 4, 20, 5, 20, 1, 0}},
        // A slope just below 45 degrees orders by y.
        {"shallow", {0, 0, 10, 9, 10, 19, 0, 10}, {0, 10, 10, 19, 10, 9, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ordered(c.in), c.out) << c.what;
}

TEST(Algorithms_OrderFourMarkers, point_on_m_is_never_paired_away) {
    // x values 0, 5, 5, 10: m = 5. P1 = (5, 1) lies on m: not right, so step 2
    // leaves it even though P2 is left; P4 = (10, 3) is right and takes the
    // left P2's place.
    points p = ordered({5, 1, 0, 2, 5, 9, 10, 3});
    // Pairs after steps 2 and 3: left P1 (5, 1), P4 (0, 2); right P2 (10, 3),
    // P3 (5, 9). Means (2.5, 1.5) and (7.5, 6): 42 degrees, ordered by y.
    EXPECT_EQ(p, (points{0, 2, 5, 9, 10, 3, 5, 1}));
}

} // namespace
