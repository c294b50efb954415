#include "algorithms/core/point_in_polygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using float_vector = qor::arrayStore<float, 1>;

float_vector store_of(const std::vector<float> &v) {
    float_vector s(int(v.size()));
    std::copy(v.begin(), v.end(), s.data);
    return s;
}

TEST(Algorithms_PointInPolygon, cases) {
    const float_vector xs = store_of({0, 10, 10, 0, 0}), ys = store_of({0, 0, 10, 10, 0});
    struct Case {
        const char *what;
        int n;
        float x, y;
        bool inside;
    } const cases[] = {
        {"centre", 5, 5, 5, true},
        {"right of it", 5, 15, 5, false},
        {"left of it", 5, -5, 5, false},
        {"above", 5, 5, 15, false},
        // Half-open edges: the bottom row y = 0 is out, the top row y = 10 in;
        // a crossing must lie strictly right, so the right edge x = 10 is out.
        {"bottom edge", 5, 5, 0, false},
        {"top edge", 5, 5, 10, true},
        {"right edge", 5, 10, 5, false},
        {"left edge", 5, 0, 5, true},
        // Without the closing vertex the left edge is not tested: from (-5, 5)
        // only the right edge is crossed, once.
        {"open polygon", 4, -5, 5, true},
        {"open polygon, centre", 4, 5, 5, true},
        {"one vertex", 1, 5, 5, false},
        {"none", 0, 5, 5, false},
        {"negative count", -3, 5, 5, false},
        {"count past the stores", 50, 5, 5, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(point_in_polygon(xs, ys, c.n, c.x, c.y), c.inside) << c.what;
}

TEST(Algorithms_PointInPolygon, stores_of_different_lengths) {
    // n is cut to the shorter store: three vertices give two edges of the square.
    const float_vector xs = store_of({0, 10, 10, 0, 0}), ys = store_of({0, 0, 10});
    EXPECT_TRUE(point_in_polygon(xs, ys, 5, -5, 5));
    EXPECT_FALSE(point_in_polygon(float_vector(), ys, 5, -5, 5));
}

} // namespace
