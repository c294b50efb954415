#pragma once
// Plane-triangle geometry used when marker triangles are matched. Doubles
// throughout; nothing allocates, reports or fails.

#include <array>

// Edge vectors of the triangle P1 P2 P3 as (x, y) pairs, in this order:
// P2-P1, P3-P2, P1-P3, P3-P1, P2-P3, P1-P2.
std::array<double, 12> triangle_edges(double x1, double y1, double x2, double y2, double x3,
                                      double y3);

// Angle in radians between two vectors. A null vector, and parallel or
// antiparallel vectors (|cos| >= 1 after rounding), give 0.
double triangle_angle(double ax, double ay, double bx, double by);

// Angles at P1, P2 and P3 from the edges in the order triangle_edges gives them.
std::array<double, 3> triangle_angles(const std::array<double, 12> &edges);

// 1 when a*d - b*c > 0, else -1 (a zero cross product gives -1).
inline int orientation_sign(double a, double b, double c, double d) {
    return a * d - b * c > 0 ? 1 : -1;
}

// Sum of the lengths of three vectors.
double triangle_perimeter(double ax, double ay, double bx, double by, double cx, double cy);
