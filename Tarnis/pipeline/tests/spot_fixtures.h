#pragma once

// Images of the marker steps: a sloping level with dark round spots on a 4 x 3
// grid, shifted as a whole, and markers on the spots.
#include "api/image.h"
#include "api/images_list.h"

#include <cmath>
#include <memory>
#include <string>

namespace tarnis_test {

inline constexpr int spot_nx = 64, spot_ny = 48;

// The centre of spot k (0 to 11), shifted by (dx, dy).
inline double spot_x(int k, double dx) {
    return 10 + 14 * (k % 4) + dx;
}
inline double spot_y(int k, double dy) {
    return 9 + 14 * (k / 4) + dy;
}

// Markers on the spots, each off its centre by (ox, oy), ids 1 to 12.
inline qor::markersArray spot_markers(double dx, double dy, double ox = 0, double oy = 0) {
    qor::markersArray m;
    for (int k = 0; k < 12; ++k)
        m.add_xy(spot_x(k, dx) + ox, spot_y(k, dy) + oy, true, k + 1);
    return m;
}

// No background, every pixel in the ROI, markers off their spots by (0.7, -0.6).
inline std::unique_ptr<qor::image> spotted(const std::string &name, double dx = 0, double dy = 0) {
    auto im = std::make_unique<qor::image>(spot_nx, spot_ny);
    im->data().name = name;
    im->fill_background(false);
    im->fill_roi(true);
    for (int y = 0; y < spot_ny; ++y)
        for (int x = 0; x < spot_nx; ++x) {
            float v = 100.0f + 0.5f * float(x) + 0.3f * float(y);
            for (int k = 0; k < 12; ++k) {
                const double ex = x - spot_x(k, dx), ey = y - spot_y(k, dy);
                v -= float(60 * std::exp(-(ex * ex + ey * ey) / 4.5));
            }
            im->data()(x, y) = v;
        }
    im->markers = spot_markers(dx, dy, 0.7, -0.6);
    return im;
}

// Same positions and ids, in order.
inline bool same_markers(const qor::markersArray &a, const qor::markersArray &b) {
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k)
        if (a.at(k).x != b.at(k).x || a.at(k).y != b.at(k).y || a.at(k).id != b.at(k).id)
            return false;
    return true;
}

} // namespace tarnis_test
