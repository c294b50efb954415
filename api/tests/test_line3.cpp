/*
 * Runs lines against triangles and quads from one table, then checks direction, points, distance,
 * triangle normals and point output. One loop picks the triangle or quad call by the number of
 * corners and compares both the returned outcome and the t written back. In the rows, 6 goes with
 * a hit, 7 with a plane met outside the shape, 3 with a parallel line off the plane, and 4 with a
 * line in the plane or a degenerate triangle.
 */
#include "api/line3.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

using V = qor::xyzVec<double>;

struct segment_case {
    const char* what;
    std::vector<V> corners; // 3: intersect_triangle, 4: intersect_quad
    V p0, p1;
    double tolerance;
    int outcome;
    double t; // NAN: t stays unwritten
};

const V o(0, 0, 0), ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);

// t is the fraction of the way from p0 to p1 and is not limited to 0 to 1. Going from z = 1 to z =
// -1 gives 1 - 2t = 0, so t = 0.5; going from z = 1 to z = 2 gives t = -1, still with outcome 6.
const segment_case cases[] = {
    {"meets", {o, ex, ey}, V(0.25, 0.25, 1), V(0.25, 0.25, -1), 0, 6, 0.5},
    {"meets, other winding", {o, ey, ex}, V(0.25, 0.25, 1), V(0.25, 0.25, -1), 0, 6, 0.5},
    {"meets behind p0", {o, ex, ey}, V(0.25, 0.25, 1), V(0.25, 0.25, 2), 0, 6, -1},
    {"plane outside the box", {o, ex, ey}, V(2, 2, 1), V(2, 2, -1), 0, 7, 0.5},
    {"inside the box, outside", {o, ex, ey}, V(0.6, 0.6, 1), V(0.6, 0.6, -1), 0, 7, 0.5},
    {"inside the box, outside, other winding", {o, ey, ex}, V(0.6, 0.6, 1), V(0.6, 0.6, -1), 0,
     7, 0.5},
    {"just off an edge", {o, ex, ey}, V(0.5, -1e-6, 1), V(0.5, -1e-6, -1), 0, 7, 0.5},
    {"just off an edge, within the tolerance", {o, ex, ey}, V(0.5, -1e-6, 1), V(0.5, -1e-6, -1),
     1e-5, 6, 0.5},
    {"parallel, off the plane", {o, ex, ey}, V(0, 0, 1), V(1, 0, 1), 0, 3, NAN},
    {"parallel, in the plane", {o, ex, ey}, V(0.5, -3, 0), V(0.5, 5, 0), 0, 4, NAN},
    {"parallel through a corner", {o, ex, ey}, V(0, 0, 0), V(3, 1, 0), 0, 4, NAN},
    {"degenerate triangle", {o, V(1, 1, 1), V(2, 2, 2)}, V(1, 1, 2), V(1, 1, 0), 0, 4, NAN},
    {"normal along x: (y, z) plane", {o, ey, ez}, V(1, 0.2, 0.2), V(-1, 0.2, 0.2), 0, 6, 0.5},
    {"normal along y: (z, x) plane", {o, ez, ex}, V(0.2, 1, 0.2), V(0.2, -3, 0.2), 0, 6, 0.25},
    {"quad, first triangle", {o, ex, V(1, 1, 0), ey}, V(0.7, 0.2, 1), V(0.7, 0.2, -1), 0, 6, 0.5},
    {"quad, second triangle", {o, ex, V(1, 1, 0), ey}, V(0.2, 0.7, 2), V(0.2, 0.7, -2), 0, 6,
     0.5},
    {"quad, outside", {o, ex, V(1, 1, 0), ey}, V(2, 2, 1), V(2, 2, -3), 0, 7, 0.25},
    {"quad, parallel", {o, ex, V(1, 1, 0), ey}, V(0, 0, 1), V(0, 1, 1), 0, 3, NAN},
};

TEST(Api_Line3, triangle_and_quad_outcomes) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qor::Line3 line(c.p0, c.p1);
        // No row expects 99, so finding it afterwards shows that the call left t alone.
        double t = 99;
        int outcome = 0;
        if (c.corners.size() == 3)
            outcome = line.intersect_triangle({c.corners[0], c.corners[1], c.corners[2]}, t,
                                              c.tolerance);
        else
            outcome = line.intersect_quad(
                qor::quad_from_points(c.corners[0], c.corners[1], c.corners[2], c.corners[3]), t,
                c.tolerance);
        EXPECT_EQ(outcome, c.outcome);
        // NAN does not compare equal even to itself, so these rows need their own branch.
        if (std::isnan(c.t))
            EXPECT_EQ(t, 99);
        else
            EXPECT_DOUBLE_EQ(t, c.t);
    }
}

TEST(Api_Line3, direction_points_and_distance) {
    const qor::Line3 zero;
    EXPECT_EQ(zero.p0, V(0, 0, 0));
    EXPECT_EQ(zero.p1, V(0, 0, 0));
    // Ends that coincide, or lie only about 1e-11 apart, give -1e10 in place of a distance.
    EXPECT_EQ(zero.distance(V(1, 2, 3)), -1e10);
    EXPECT_EQ(qor::Line3(V(1, 1, 1), V(1, 1, 1 + 1e-11)).distance(V()), -1e10);

    const qor::Line3 line(V(0, 0, 0), V(2, 0, 0));
    EXPECT_EQ(line.direction(), V(2, 0, 0));
    EXPECT_EQ(line.point_at(0.25), V(0.5, 0, 0));
    // The line is the x axis, so only y and z count: sqrt(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(line.distance(V(1, 3, 4)), 5);
    EXPECT_DOUBLE_EQ(line.distance(V(-7, 0, 0)), 0); // the whole line, not the segment

    const qor::Quad3 q;
    for (const V& corner : q)
        EXPECT_EQ(corner, V(0, 0, 0));
    EXPECT_EQ(qor::triangle_normal({o, ey, ex}), V(0, 0, -1));
    EXPECT_EQ(qor::triangle_normal({o, ex, V(2, 0, 0)}), V(0, 0, 0));

    std::ostringstream text;
    qor::write_point(text, V(1, 2.5, -3));
    EXPECT_EQ(text.str(), "1   2.5   -3");
}

} // namespace
