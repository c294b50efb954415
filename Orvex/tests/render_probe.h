#pragma once

// Pixel probes on a frame read back from GL (24-bit DIB, B G R, rows from the
// bottom): window coordinates with y up, as GL counts them.
#include "ui/dib.h"

#include <cstdlib>
#include <string>

namespace orvex_test {

struct rgb8 {
    int r = 0, g = 0, b = 0;
};

inline rgb8 pixel(const ui::dib& d, int x, int y) {
    if (x < 0 || y < 0 || x >= d.width() || y >= d.height())
        return {-1, -1, -1};
    const std::uint8_t* p = d.row(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

inline bool close_to(rgb8 a, rgb8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Some pixel within `radius` of (x, y) has the colour.
inline bool colour_near(const ui::dib& d, int x, int y, rgb8 c, int radius = 1,
                        int tolerance = 8) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (close_to(pixel(d, x + dx, y + dy), c, tolerance))
                return true;
    return false;
}

inline std::string describe(rgb8 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

} // namespace orvex_test
