/*
 * Computes the side vectors, corner angles and perimeter of a triangle; triangle_angles reads the
 * 12 values in the order triangle_edges lays them out.
 */
#include "algorithms/core/triangle_geometry.h"

#include <cmath>

std::array<double, 12> triangle_edges(double x1, double y1, double x2, double y2, double x3,
                                      double y3) {
    return {x2 - x1, y2 - y1, x3 - x2, y3 - y2, x1 - x3, y1 - y3,
            x3 - x1, y3 - y1, x2 - x3, y2 - y3, x1 - x2, y1 - y2};
}

double triangle_angle(double ax, double ay, double bx, double by) {
    double d = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    // A side of length zero has no direction, so it gives 0 instead of a division by zero.
    if (d == 0)
        return 0;
    // Rounding can push a cosine past 1, where acos gives NaN.
    double k = (ax * bx + ay * by) / d;
    return std::fabs(k) < 1 ? std::acos(k) : 0;
}

// Both vectors of a pair start at the same corner, for P1 these are P2-P1 and P3-P1.
std::array<double, 3> triangle_angles(const std::array<double, 12> &e) {
    // e: P2-P1 (0, 1), P3-P2 (2, 3), P1-P3 (4, 5), P3-P1 (6, 7), P2-P3 (8, 9), P1-P2 (10, 11)
    return {triangle_angle(e[0], e[1], e[6], e[7]), triangle_angle(e[10], e[11], e[2], e[3]),
            triangle_angle(e[4], e[5], e[8], e[9])};
}

double triangle_perimeter(double ax, double ay, double bx, double by, double cx, double cy) {
    return std::sqrt(ax * ax + ay * ay) + std::sqrt(bx * bx + by * by) +
           std::sqrt(cx * cx + cy * cy);
}
