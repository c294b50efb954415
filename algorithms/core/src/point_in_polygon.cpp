/*
 * Tests a point against a closed polygon, whose last vertex must repeat the first, by counting the
 * edge crossings to its right.
 */
#include "algorithms/core/point_in_polygon.h"

#include <algorithm>

bool point_in_polygon(const qor::arrayStore<float, 1> &xs, const qor::arrayStore<float, 1> &ys,
                      int n, float x, float y) {
    const std::uint64_t m =
        std::min({xs.data ? xs.count : 0, ys.data ? ys.count : 0, std::uint64_t(std::max(n, 0))});
    bool inside = false;
    for (std::uint64_t i = 0; i + 1 < m; ++i) {
        const float xi = xs.data[i], yi = ys.data[i];
        const float xj = xs.data[i + 1], yj = ys.data[i + 1];
        // Half-open ranges count a shared vertex once and skip level edges, which keeps yj - yi
        // off 0.
        if ((yi < y && y <= yj) || (yj < y && y <= yi)) {
            if (xi + (xj - xi) * (y - yi) / (yj - yi) > x)
                inside = !inside;
        }
    }
    return inside;
}
