/*
 * Grows triangles outward from one starting edge: the oldest edge of the front is taken, an apex
 * is sought for it, and the two new sides go to edge_front_toggle. The loop ends when the front is
 * empty.
 */
#pragma once
// The triangle growth written out step by step from the named operations,
// with their plain scans (tests and benchmarks).

#include "algorithms/core/triangle_search.h"

#include <vector>

namespace plain_triangles {

// The points come by value because they are shifted here. Fewer than three leave triangles
// untouched.
inline void search(std::vector<xyVec<double>> points, double tolerance,
                   std::vector<xyPolygon<double>> &triangles) {
    if (points.size() < 3)
        return;
    double min_x, min_y;
    shift_to_positive(points, min_x, min_y);
    const xyEdge<double> first = first_edge(points);
    std::vector<xyEdge<double>> front{first}, edges{first};
    // Triangles already in the list are the caller's and must not be shifted back.
    const std::size_t first_new = triangles.size();
    while (!front.empty()) {
        const xyEdge<double> e = front.front();
        front.erase(front.begin());
        xyVec<double> p;
        // An edge without an apex has already left the front and adds no triangle.
        if (!find_apex(edges, points, triangles, e, p, tolerance))
            continue;
        const xyVec<double> c[3] = {e.org, e.dest, p};
        edge_front_toggle(front, p, e.org, tolerance);
        edge_front_toggle(front, e.dest, p, tolerance);
        triangles.emplace_back(c, 3);
    }
    for (std::size_t i = first_new; i < triangles.size(); ++i)
        for (int v = 0; v < 3; ++v)
            unshift_point(triangles[i][v], min_x, min_y);
}

} // namespace plain_triangles
