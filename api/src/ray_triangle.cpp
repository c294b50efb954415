/*
 * Intersects the whole line through O along D, not just the half ahead of O, with a triangle.
 * Exact corner hits are tried first, then triangles shrunk to a point, then O lying on an edge
 * line, then triangles shrunk to a segment, and last the plane test. The result is 0 for no hit, 1
 * for a corner or point, 2 for an edge or segment, 3 for the plane test. X counts only with a
 * nonzero result, since some misses write it too.
 */
#include "api/ray_triangle.h"

#include "api/xyz_vec.h"

#include <cmath>
#include <initializer_list>

namespace {

using vec = qor::xyzVec<double>;

vec of(const double p[3]) { return vec(p[0], p[1], p[2]); }

void put(const vec& v, double X[3]) {
    X[0] = v.x;
    X[1] = v.y;
    X[2] = v.z;
}

bool is_zero(const vec& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Two exact zeros are not "near": the bound is relative.
bool near(double a, double b) { return std::fabs(a - b) < std::fabs((a + b) * 2.5e-12); }
bool near(const vec& a, const vec& b) { return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z); }

// The triangle has shrunk to the segment E1 E2.
int segment_case(const vec& E1, const vec& E2, const vec& D, const vec& O, double X[3]) {
    if (is_zero((E1 - O).cross(D)) && is_zero((E2 - O).cross(D))) {
        put(E1, X);
        return 1;
    }
    const vec e = E2 - E1;
    const vec n = e.cross(D);
    const double nn = n.dot(n);
    if (nn == 0)
        return 0; // parallel and not on the line
    const vec w = O - E1;
    // Coplanar within rounding, else the lines pass each other.
    if (std::fabs(w.dot(e.cross(D).normalized())) > 1e-12 * (w.length() + e.length()))
        return 0;
    // Position along E1 E2. With E1 (0,0,0), E2 (2,0,0), D (0,1,0), O (1,-3,0): n is (0,0,2), nn
    // 4, s = 2 / 4 = 0.5 and X is (1,0,0).
    const double s = w.cross(D).dot(n) / nn;
    if (!(s >= 0 && s <= 1))
        return 0;
    put(E1 + e * s, X);
    return 2;
}

} // namespace

int ray_hits_triangle(const double V1_[3], const double V2_[3], const double V3_[3],
                      const double D_[3], const double O_[3], double X[3]) {
    const vec V1 = of(V1_), V2 = of(V2_), V3 = of(V3_), D = of(D_), O = of(O_);
    for (const vec* V : {&V1, &V2, &V3})
        if (is_zero((*V - O).cross(D))) {
            put(*V, X);
            return 1;
        }
    const bool n12 = near(V1, V2), n13 = near(V1, V3), n23 = near(V2, V3);
    if (n12 && n13 && n23) {
        const vec c = (V1 + V2 + V3) * 0.3333333333333333;
        put(c, X);
        return is_zero((c - O).cross(D)) ? 1 : 0;
    }
    const vec* edges[3][2] = {{&V1, &V2}, {&V1, &V3}, {&V2, &V3}};
    for (const auto& edge : edges) {
        const vec a = O - *edge[0], b = O - *edge[1];
        const vec ab = *edge[0] - *edge[1];
        // Coinciding corners make this cross product zero for any O, hence the length check on ab.
        if (is_zero(a.cross(b)) && ab.dot(ab) != 0) {
            if (a.dot(b) > 0)
                return 0;
            put(O, X);
            return 2;
        }
    }
    if (n12)
        return segment_case(V1, V3, D, O, X);
    if (n13 || n23)
        return segment_case(V1, V2, D, O, X);

    const vec N = (V2 - V1).cross(V3 - V1);
    const double a = N.length();
    const double dn = D.dot(N);
    if (dn == 0)
        return 0;
    const double t = (V1 - O).dot(N) / dn;
    const vec P = O + D * t;
    put(P, X);
    // Doubled areas of the three triangles P forms with the edges; they add up to a only when P is
    // inside. For corners (0,0), (1,0), (0,1), a is 1: P (0.25,0.25) gives 1, P (1,1) gives 3.
    const double s = (V2 - P).cross(V3 - P).length() + (V3 - P).cross(V1 - P).length() +
                     (V1 - P).cross(V2 - P).length();
    if (s == a)
        return 3;
    if (a != 0 ? std::fabs((a - s) / a) < 5e-12 : std::fabs((a - s) / s) < 5e-12)
        return 3;
    return 0;
}
