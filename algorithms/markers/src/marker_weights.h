#pragma once
// Marker positions with the weights that the correspondence searches rank
// them by.

#include "api/markers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace algo::detail {

// x, y and a weight per marker. Weights peak (at 1) at half the largest
// distance R from the mean position, exp(-((d - R/2) / (R/2))^2), so that
// LINK takes its base markers neither from the middle nor from the rim.
struct weighted_markers {
    std::vector<double> x, y, w;

    explicit weighted_markers(const qor::markersArray &list) {
        const int n = list.size();
        double cx = 0, cy = 0;
        for (const marker &m : list.markers) {
            x.push_back(m.x);
            y.push_back(m.y);
            cx += m.x;
            cy += m.y;
        }
        cx /= n;
        cy /= n;
        std::vector<double> d(x.size());
        double largest = 0;
        for (int k = 0; k < n; ++k) {
            d[k] = std::sqrt((x[k] - cx) * (x[k] - cx) + (y[k] - cy) * (y[k] - cy));
            largest = std::max(largest, d[k]);
        }
        const double half = largest / 2;
        for (int k = 0; k < n; ++k) {
            const double t = (d[k] - half) / half;
            w.push_back(std::exp(-t * t));
        }
    }
};

} // namespace algo::detail
