/*
 * Fixes the results of the vector, edge and polygon types that geometric searches build on. Points
 * are classified against a directed segment, edges are turned and intersected, and polygons are
 * copied, moved and resized. Most cases sit on a boundary, such as a shared end, a zero-length
 * segment or a difference equal to the tolerance, because callers branch on the exact code
 * returned. Inputs are mainly integers and binary fractions, which allows exact comparison.
 */
#include "algorithms/core/xy_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vec = xyVec<double>;
using edge = xyEdge<double>;

// Looking from a to b, a point off the line is left or right; on the line the codes tell its place
// along the segment. The last three rows fix which code wins when several could apply.
TEST(Algorithms_XyVec, side_of_codes) {
    struct Case {
        vec p, a, b;
        xy_side code;
    };
    const Case cases[] = {
        {{1, 1}, {0, 0}, {2, 0}, xy_left},
        {{1, -1}, {0, 0}, {2, 0}, xy_right},
        {{-1, 0}, {0, 0}, {2, 0}, xy_behind},
        {{0, -3}, {0, 0}, {0, 2}, xy_behind},
        {{3, 0}, {0, 0}, {2, 0}, xy_beyond},
        {{0, 0}, {0, 0}, {2, 0}, xy_origin},
        {{2, 0}, {0, 0}, {2, 0}, xy_destination},
        {{1, 0}, {0, 0}, {2, 0}, xy_between},
        {{1.5, 1.5}, {0, 0}, {2, 2}, xy_between},
        {{1, 1}, {1, 1}, {1, 1}, xy_origin},      // a == b: origin first
        {{0, 0}, {1, 1}, {0, 0}, xy_destination}, // p == b != a
        {{2, 2}, {1, 1}, {1, 1}, xy_beyond},      // degenerate segment
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.p.side_of(c.a, c.b), c.code) << c.p.x << "," << c.p.y << " vs " << c.a.x << ","
                                                 << c.a.y << " -> " << c.b.x << "," << c.b.y;
    // Seven codes occur above; pinning the values 0 and 6 makes a renumbering that moves either
    // end fail.
    EXPECT_EQ(int(xy_left), 0);
    EXPECT_EQ(int(xy_between), 6);
}

TEST(Algorithms_XyVec, arithmetic_and_comparisons) {
    const vec a(3, -1), b(0.5, 2);
    EXPECT_EQ(a - b, vec(2.5, -3));
    EXPECT_EQ(a + b, vec(3.5, 1));
    EXPECT_EQ(2.0 * a, vec(6, -2));
    // 3 * 0.5 + (-1) * 2 = -0.5, exact in binary.
    EXPECT_EQ(a.dot(b), -0.5);
    EXPECT_EQ(vec(3, 4).length(), 5.0);
    struct Order {
        vec a, b;
        bool less;
    };
    // x decides first and y only breaks ties. Equal points are not less than each other, as
    // sorting requires.
    const Order orders[] = {{{1, 5}, {2, 0}, true},
                            {{1, 0}, {1, 5}, true},
                            {{1, 5}, {1, 5}, false},
                            {{2, 0}, {1, 5}, false}};
    for (const Order &o : orders)
        EXPECT_EQ(o.a < o.b, o.less) << o.a.x << "," << o.a.y;
    EXPECT_FALSE(vec(1, 2) == vec(1, 2.5));
}

TEST(Algorithms_XyVec, tolerant_comparisons_include_the_bound) {
    struct Case {
        vec a, b;
        double t;
        bool near;
    };
    // The tolerance holds for each coordinate, not for the distance: (0.5, -0.5) is about 0.71
    // away and still near at 0.5. A tolerance of 0 leaves plain equality.
    const Case cases[] = {
        {{0, 0}, {0.5, -0.5}, 0.5, true}, {{0, 0}, {0.5, -0.5}, 0.25, false},
        {{1, 1}, {1, 1.75}, 0.75, true},  {{1, 1}, {1.5, 1}, 0.0, false},
        {{1, 1}, {1, 1}, 0.0, true},      {{-2, 4}, {-2.25, 4.25}, 0.25, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a.near(c.b, c.t), c.near) << c.b.x << "," << c.b.y << " t " << c.t;
        EXPECT_EQ((c.a - c.b).near_zero(c.t), c.near) << c.b.x << "," << c.b.y << " t " << c.t;
    }
}

TEST(Algorithms_XyEdge, flip_and_rot) {
    edge e(vec(0, 0), vec(2, 0));
    // A quarter turn clockwise about the midpoint, in place: half the direction, (1, 0), becomes
    // (0, -1), so the ends lie at (1, 0) minus and plus that.
    e.rot();
    EXPECT_EQ(e.org, vec(1, 1));
    EXPECT_EQ(e.dest, vec(1, -1));
    e.flip();
    EXPECT_EQ(e.org, vec(1, -1));
    EXPECT_EQ(e.dest, vec(1, 1));
    edge d(vec(1, 1), vec(3, 5)); // keeps its length, on the bisector
    // The midpoint is (2, 3) and half the direction (1, 2) turns to (2, -1), which gives (0, 4)
    // and (4, 2).
    d.rot();
    EXPECT_EQ(d.org, vec(0, 4));
    EXPECT_EQ(d.dest, vec(4, 2));
}

TEST(Algorithms_XyEdge, intersect_codes) {
    const edge e(vec(0, 0), vec(2, 0));
    struct Case {
        edge other;
        xy_lines code;
        double t;
    };
    // The whole lines are intersected, not the segments. Here x = 2t along e, so a line at x = 3
    // gives 1.5 and one at x = -1 gives -0.5. Opposite directions still count as parallel or
    // collinear.
    const Case cases[] = {
        {edge(vec(1, -1), vec(1, 1)), xy_crossing, 0.5},
        {edge(vec(3, 5), vec(3, 7)), xy_crossing, 1.5},
        {edge(vec(-1, -1), vec(-1, 4)), xy_crossing, -0.5},
        {edge(vec(0, 1), vec(2, 1)), xy_parallel, 0},
        {edge(vec(5, -1), vec(1, -1)), xy_parallel, 0},
        {edge(vec(3, 0), vec(5, 0)), xy_collinear, 0},
        {edge(vec(2, 0), vec(-4, 0)), xy_collinear, 0},
    };
    for (const Case &c : cases) {
        // A value no case yields, so an unwanted write to t is noticed.
        double t = 99;
        EXPECT_EQ(e.intersect(c.other, t, 1e-10), c.code) << c.other.org.x << "," << c.other.org.y;
        EXPECT_EQ(t, c.code == xy_crossing ? c.t : 99.0) << "t is set only for a crossing";
    }
}

TEST(Algorithms_XyEdge, crossings) {
    const edge f(vec(0, 0), vec(2, 0));
    struct Case {
        edge e;
        bool crosses;
        const char *what;
    };
    // Only a crossing inside both segments counts. Touching at an end must not, since neighbouring
    // triangle sides share their ends.
    const Case cases[] = {
        {edge(vec(1, -1), vec(1, 1)), true, "proper crossing"},
        {edge(vec(0.5, 2), vec(1.5, -2)), true, "slanted crossing"},
        {f, false, "itself"},
        {edge(vec(2, 0), vec(0, 0)), false, "its reverse"},
        {edge(vec(2, 0), vec(3, 4)), false, "shared end"},
        {edge(vec(0, -1), vec(0, 1)), false, "through f's origin (t = 0)"},
        {edge(vec(2, -1), vec(2, 1)), false, "through f's destination (t = 1)"},
        {edge(vec(1, 0), vec(1, 1)), false, "end on f"},
        {edge(vec(3, -1), vec(3, 1)), false, "beyond f"},
        {edge(vec(0, 1), vec(2, 1)), false, "parallel"},
    };
    for (const Case &c : cases) {
        double t = -1;
        EXPECT_EQ(c.e.crosses(f, t, 1e-10), c.crosses) << c.what;
    }
    double t = 0;
    // The crossing at (1.5, 0) is 0.75 along f but 0.25 along the other edge, which shows whose
    // parameter is returned.
    ASSERT_TRUE(edge(vec(1.5, 1), vec(1.5, -3)).crosses(f, t, 1e-10));
    EXPECT_EQ(t, 0.75); // along f
    // Within the tolerance an edge equals itself moved a little.
    const edge g(vec(1e-11, 0), vec(2, -1e-11));
    EXPECT_TRUE(edges_equal(g, f, 1e-10));
    // Equality respects direction: the reversed edge is a different one.
    EXPECT_FALSE(edges_equal(edge(g.dest, g.org), f, 1e-10));
    EXPECT_FALSE(g.crosses(f, t, 1e-10));
}

TEST(Algorithms_XyPolygon, copies_keep_capacity_and_vertices) {
    const vec pts[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    xyPolygon<double> p(pts, 4);
    EXPECT_EQ(p.size(), 4);
    EXPECT_EQ(p.capacity(), 4);
    // Shrinking keeps the storage, so the copy must take over capacity 4 along with size 3.
    p.set_size(3);
    const xyPolygon<double> copy(p);
    EXPECT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.capacity(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy[i], pts[i]);
    // Room for one vertex only, so the assignment has to enlarge the storage before it copies
    // three.
    xyPolygon<double> assigned(pts, 1);
    assigned = p;
    EXPECT_EQ(assigned.capacity(), 4);
    EXPECT_EQ(assigned[2], pts[2]);
    const xyPolygon<double> moved(std::move(assigned));
    EXPECT_EQ(moved.size(), 3);
    EXPECT_EQ(assigned.size(), 0);
    // A negative count gives an empty polygon.
    EXPECT_EQ(xyPolygon<double>(pts, -2).size(), 0);
    // A size above the capacity is cut to it, here 9 to 4.
    p.set_size(9);
    EXPECT_EQ(p.size(), 4);
}

} // namespace
