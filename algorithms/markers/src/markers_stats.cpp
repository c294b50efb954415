/*
 * Computes the geometry of a marker set: pair distances, centre, radii about that centre, x-y
 * correlation and spans. An empty set or one above 999 markers is reported and leaves the record
 * as it was, so a caller that reads the record afterwards has to clear it first.
 */
#include "algorithms/markers/markers_stats.h"

#include "daxo/messages.h"

#include <cmath>
#include <cstring>

// Zeroing the bytes requires a record of plain data, without constructors or owned memory.
markers_stats &clear_markers_stats(markers_stats &stats) {
    std::memset(&stats, 0, sizeof stats);
    return stats;
}

void markers_geometry(const qor::markersArray &markers, markers_stats &record) {
    const int n = markers.size();
    if (n == 0) {
        qor::message_error("Sorry. Markers are Absent.");
        return;
    }
    if (n > 999) {
        qor::message_error("Sorry. Too Many Markers.");
        return;
    }
    const auto &list = markers.markers;
    float min_d = 1e30f, max_d = -1e30f, sum_d = 0.0f;
    int pairs = 0;
    float x_lo = 1e30f, y_lo = 1e30f, x_hi = -1e30f, y_hi = -1e30f;
    float sx = 0.0f, sy = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float xi = float(list[std::size_t(i)].x), yi = float(list[std::size_t(i)].y);
        if (xi < x_lo)
            x_lo = xi;
        if (xi > x_hi)
            x_hi = xi;
        if (yi < y_lo)
            y_lo = yi;
        if (yi > y_hi)
            y_hi = yi;
        sx += xi;
        sy += yi;
        // Both (i, j) and (j, i) are visited, which counts each distance twice and leaves the mean
        // unchanged: 4 markers give 12 pairs.
        for (int j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const float dx = float(list[std::size_t(j)].x) - xi;
            const float dy = float(list[std::size_t(j)].y) - yi;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < min_d)
                min_d = d;
            if (d > max_d)
                max_d = d;
            sum_d += d;
            ++pairs;
        }
    }
    const float count = float(n);
    const float cx = sx / count, cy = sy / count;

    float r_lo = 1e30f, r_hi = -1e30f, sum_r = 0.0f, sum_r2 = 0.0f;
    float sxy = 0.0f, sxx = 0.0f, syy = 0.0f;
    // A second pass is needed because the radii are measured from the centre, which is known only
    // now.
    for (const marker &m : list) {
        const float x = float(m.x), y = float(m.y);
        const float r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        if (r < r_lo)
            r_lo = r;
        if (r > r_hi)
            r_hi = r;
        sum_r += r;
        sum_r2 += r * r;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    const float p = (count * sxx - sx * sx) * (count * syy - sy * sy);
    const float q = count * sxy - sx * sy;
    // The points (0, 0), (1, 2) and (2, 4) give p = 144 and q = 12, hence 1. A zero s, as for (1,
    // 0) and (2, 0), gives 2, which lies outside the range of a correlation. A p below zero leaves
    // q undivided.
    float correlation = q;
    if (!(p < 0.0f)) {
        const float s = std::sqrt(p);
        correlation = s == 0.0f ? 2.0f : q / s;
    }

    record.count = n;
    // A single marker has no pair to measure.
    record.min_distance = pairs > 0 ? min_d : 0.0f;
    record.max_distance = pairs > 0 ? max_d : 0.0f;
    record.mean_distance = pairs > 0 ? sum_d / float(pairs) : 0.0f;
    record.center_x = cx;
    record.center_y = cy;
    record.min_radius = r_lo;
    record.max_radius = r_hi;
    record.mean_radius = sum_r / count;
    record.rms_radius = std::sqrt(sum_r2 / count);
    record.xy_correlation = correlation;
    record.x_span = x_hi - x_lo;
    record.y_span = y_hi - y_lo;
}
