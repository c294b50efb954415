#pragma once
// Marker sets for the marker-steered filters' tests.

#include "api/markers.h"

#include <utility>
#include <vector>

// Markers at the positions, numbered from first_id on.
inline qor::markersArray markers_at(const std::vector<std::pair<double, double>> &at, int first_id = 1) {
    qor::markersArray m;
    for (const auto &[x, y] : at)
        m.add_xy(x, y, true, first_id++);
    return m;
}
