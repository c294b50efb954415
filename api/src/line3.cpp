/*
 * Answers geometric questions about the line through p0 and p1 and about pieces given by three or
 * four points. The intersection tests only convert the points with segment::of and leave the
 * calculation, param and tolerance to the segment triangle or quad.
 */
#include "api/line3.h"

#include "segment_tests.h"

#include <ostream>

namespace qor {

Quad3 quad_from_points(const xyzVec<double>& q0, const xyzVec<double>& q1,
                       const xyzVec<double>& q2, const xyzVec<double>& q3) {
    Quad3 q;
    q[0] = q0;
    q[1] = q1;
    q[2] = q2;
    q[3] = q3;
    return q;
}

// The normal follows the order of the points: swapping two of them turns it round.
xyzVec<double> triangle_normal(const Triangle3& t) {
    return ((t[1] - t[0]).cross(t[2] - t[1])).normalized();
}

// The cross product's length is base times height, so dividing by the base leaves the height. With
// p0 (0,0,0), p1 (2,0,0) and x (1,3,0) it is 6 / 2 = 3.
double Line3::distance(const xyzVec<double>& x) const {
    const segment::point d = segment::minus(segment::of(p1), segment::of(p0));
    const double n = segment::length(d);
    // Coinciding ends give no direction to measure from; the negative result cannot be mistaken
    // for a distance.
    if (n < 1e-10)
        return -1e10;
    return segment::length(segment::cross(d, segment::minus(segment::of(p1), segment::of(x)))) / n;
}

int Line3::intersect_triangle(const Triangle3& t, double& param, double tolerance) const {
    const segment::triangle tri(segment::of(t[0]), segment::of(t[1]), segment::of(t[2]));
    return tri.intersect(segment::of(*this), param, tolerance);
}

int Line3::intersect_quad(const Quad3& q, double& param, double tolerance) const {
    const segment::quad quad(segment::of(q[0]), segment::of(q[1]), segment::of(q[2]),
                             segment::of(q[3]));
    return quad.intersect(segment::of(*this), param, tolerance);
}

void write_point(std::ostream& out, const xyzVec<double>& p) {
    out << p.x << "   " << p.y << "   " << p.z;
}

} // namespace qor
