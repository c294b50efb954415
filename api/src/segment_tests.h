#pragma once

// The segment tests on plain doubles, for the loops over millions of elements:
// a triangle's normal, box and projection are taken once and then tested
// against any line. Line3's own tests are built on these, so both give the same
// answers to the last bit.
#include "api/line3.h"

#include <cmath>

namespace qor::segment {

struct point {
    double x, y, z;
};

inline point of(const xyzVec<double>& v) { return {v.x, v.y, v.z}; }

inline double dot(const point& a, const point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline point cross(const point& a, const point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline point minus(const point& a, const point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline double length(const point& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// As xyzVec::normalized: a vector too small to scale stays as it is.
inline point normalized(const point& a) {
    double s = 1.0 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (std::isinf(s))
        return a;
    return {a.x * s, a.y * s, a.z * s};
}

inline double axis(const point& a, int c) { return c == 0 ? a.x : c == 1 ? a.y : a.z; }

// A line: its first point and its direction p1 - p0.
struct line {
    point p0;
    point d;
};

inline line of(const Line3& s) { return {of(s.p0), minus(of(s.p1), of(s.p0))}; }

inline point triangle_normal(const point& t0, const point& t1, const point& t2) {
    return normalized(cross(minus(t1, t0), minus(t2, t1)));
}

// The test of a line against the triangle t0, t1, t2 of unit normal n. Each
// step is taken only when the earlier ones leave the answer open.
inline int intersect(const point& t0, const point& t1, const point& t2, const point& n,
                     const line& l, double& t, double e) {
    const double s = dot(n, l.d);
    if (s == 0) {
        const point r = minus(l.p0, t0);
        if (length(r) < e)
            return parallel_in_plane;
        const double c = dot(normalized(r), n);
        return c >= -e && c <= e ? parallel_in_plane : parallel_off_plane;
    }
    t = dot(n, minus(t0, l.p0)) / s;
    const point x = {l.p0.x + l.d.x * t, l.p0.y + l.d.y * t, l.p0.z + l.d.z * t};
    // Box rejection: beyond every corner by more than e on some axis.
    for (int c = 0; c < 3; ++c) {
        const double v = axis(x, c), a = axis(t0, c), b = axis(t1, c), d = axis(t2, c);
        const double hi = a > b ? (a > d ? a : d) : (b > d ? b : d);
        const double lo = a < b ? (a < d ? a : d) : (b < d ? b : d);
        if (v - hi > e || lo - v > e)
            return misses;
    }
    // The projection plane: (x, y) unless the normal lies in it.
    const int ia = n.z != 0 ? 0 : n.x != 0 ? 1 : 2;
    const int ib = n.z != 0 ? 1 : n.x != 0 ? 2 : 0;
    const double a = axis(x, ia), b = axis(x, ib);
    const double a0 = axis(t0, ia), a1 = axis(t1, ia), a2 = axis(t2, ia);
    const double b0 = axis(t0, ib), b1 = axis(t1, ib), b2 = axis(t2, ib);
    const double w = (b1 - b) * (a0 - a) - (b0 - b) * (a1 - a);
    const double v = (b2 - b) * (a1 - a) - (b1 - b) * (a2 - a);
    const double u = (b0 - b) * (a2 - a) - (b2 - b) * (a0 - a);
    if ((w <= e && v <= e && u <= e) || (w >= -e && v >= -e && u >= -e))
        return meets;
    return misses;
}

inline int intersect(const point& t0, const point& t1, const point& t2, const line& l, double& t,
                     double e) {
    return intersect(t0, t1, t2, triangle_normal(t0, t1, t2), l, t, e);
}

// A triangle whose normal is taken once, for testing many lines against it.
class triangle {
public:
    triangle() {}
    triangle(const point& t0, const point& t1, const point& t2)
        : t0_(t0), t1_(t1), t2_(t2), n_(triangle_normal(t0, t1, t2)) {}

    int intersect(const line& l, double& t, double e) const {
        return segment::intersect(t0_, t1_, t2_, n_, l, t, e);
    }

    // The t that intersect reports, without the rest of the test; false when
    // the line is parallel.
    bool plane_t(const line& l, double& t) const {
        const double s = dot(n_, l.d);
        if (s == 0)
            return false;
        t = dot(n_, minus(t0_, l.p0)) / s;
        return true;
    }

private:
    point t0_ = {}, t1_ = {}, t2_ = {}, n_ = {};
};

// (q0, q1, q2), then (q0, q2, q3) when the first does not meet.
class quad {
public:
    quad() {}
    quad(const point& q0, const point& q1, const point& q2, const point& q3)
        : first_(q0, q1, q2), second_(q0, q2, q3) {}

    int intersect(const line& l, double& t, double e) const {
        int outcome = first_.intersect(l, t, e);
        if (outcome != meets)
            outcome = second_.intersect(l, t, e);
        return outcome;
    }
    const triangle& first() const { return first_; }
    const triangle& second() const { return second_; }

private:
    triangle first_, second_;
};

// A hit inside the segment: the shape meets the line at 0 < t < 1.
template <class Shape>
inline bool meets_inside(const Shape& shape, const line& l, double& t, double e) {
    const int outcome = shape.intersect(l, t, e);
    return outcome == meets && t > 0 && t < 1;
}

// As above. The t of both planes comes first: when neither lies inside the
// segment, no outcome of the full test could count.
inline bool meets_inside(const quad& q, const line& l, double& t, double e) {
    double t1 = 0, t2 = 0;
    const bool in1 = q.first().plane_t(l, t1) && t1 > 0 && t1 < 1;
    const bool in2 = q.second().plane_t(l, t2) && t2 > 0 && t2 < 1;
    if (!in1 && !in2)
        return false;
    const int outcome = q.intersect(l, t, e);
    return outcome == meets && t > 0 && t < 1;
}

} // namespace qor::segment
