#pragma once

// A segment of two points: the pick ray from the near to the far clipping
// plane, or an edge of the grid that the surface section cuts. Its tests take
// the infinite line through both points and report the parameter t of the
// meeting point p0 + t (p1 - p0); callers decide which t count.
#include "api/xyz_vec.h"

#include <array>
#include <iosfwd>

namespace qor {

using Triangle3 = std::array<xyzVec<double>, 3>;

// Four corners in order around the boundary; all at (0, 0, 0) by default.
struct Quad3 : std::array<xyzVec<double>, 4> {};

Quad3 quad_from_points(const xyzVec<double>& q0, const xyzVec<double>& q1,
                       const xyzVec<double>& q2, const xyzVec<double>& q3);

// (T1 - T0) x (T2 - T1), normalised; a degenerate triangle gives zero.
xyzVec<double> triangle_normal(const Triangle3& triangle);

// Outcomes of the segment tests; only meets counts as a hit.
enum segment_outcome : int {
    parallel_off_plane = 3,
    parallel_in_plane = 4,
    meets = 6,
    misses = 7,
};

class Line3 {
public:
    xyzVec<double> p0;
    xyzVec<double> p1;

    Line3() {}
    Line3(const xyzVec<double>& a, const xyzVec<double>& b) : p0(a), p1(b) {}

    xyzVec<double> direction() const { return p1 - p0; }
    xyzVec<double> point_at(double t) const { return p0 + direction() * t; }
    // Distance of x from the line; -1e10 when the points are closer than 1e-10.
    double distance(const xyzVec<double>& x) const;
    // t is written whenever the line is not parallel to the triangle's plane.
    // Either winding meets.
    int intersect_triangle(const Triangle3& triangle, double& t, double tolerance) const;
    // (Q0, Q1, Q2), then (Q0, Q2, Q3) when the first does not meet; t from the
    // last test made.
    int intersect_quad(const Quad3& quad, double& t, double tolerance) const;
};

// x, y and z separated by three blanks, in the stream's number format.
void write_point(std::ostream& out, const xyzVec<double>& point);

} // namespace qor
