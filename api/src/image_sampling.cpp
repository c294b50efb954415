// Sub-pixel sampling of an image: bilinear values that tolerate background
// corners, plain bilinear interpolation of a grid, and line profiles.
#include "api/image.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace qor {

bool image::interpolate(double x, double y, float& value, bool& outside) const {
    // Also refuses NaN and infinities (every comparison fails), and images too
    // small to hold a 2 by 2 cell, whose last-column rule would read column -1.
    const bool on_image = x > -1.0 && x < double(nx) && y > -1.0 && y < double(ny);
    if (!on_image || nx < 2 || ny < 2) {
        value = 0.0f;
        outside = true;
        return false;
    }
    const arrayStore<float, 2>& d = data_const();
    const arrayStore<bool, 2>& b = bkgr_const();

    int i = int(x), j = int(y); // toward zero
    double fx, fy;
    if (i == nx - 1) {
        i = nx - 2;
        fx = x - (nx - 1);
    } else {
        fx = x - i;
    }
    if (j == ny - 1) {
        j = ny - 2;
        fy = y - (ny - 1);
    } else {
        fy = y - j;
    }

    // Corners (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1).
    double v[4] = {d(i, j), d(i + 1, j), d(i + 1, j + 1), d(i, j + 1)};
    const bool bg[4] = {b(i, j), b(i + 1, j), b(i + 1, j + 1), b(i, j + 1)};
    double sum = 0.0;
    int n = 0;
    for (int k = 0; k < 4; ++k)
        if (!bg[k]) {
            sum += v[k];
            ++n;
        }
    if (n == 0) {
        value = 0.0f;
        outside = true;
        return false;
    }
    static const double weight[5] = {0.0, 1.0, 0.5, 0.33, 0.25};
    const double mean = sum * weight[n];
    for (int k = 0; k < 4; ++k)
        if (bg[k])
            v[k] = mean;

    const double top = v[0] + (v[1] - v[0]) * fx;
    const double bottom = v[3] + (v[2] - v[3]) * fx;
    value = float(top + (bottom - top) * fy);
    outside = false;
    return true;
}

bool image::line_profile(const idx<2, double>& start, const idx<2, double>& end,
                         std::vector<line_sample>& samples) const {
    samples.clear();
    const double fx0 = std::floor(start[0]), fy0 = std::floor(start[1]);
    const double fx1 = std::ceil(end[0]), fy1 = std::ceil(end[1]);
    // Non-finite or out-of-int-range ends have no pixel positions: no samples.
    for (double c : {fx0, fy0, fx1, fy1})
        if (!(c >= double(INT_MIN) && c <= double(INT_MAX)))
            return false;
    const long long ax = (long long)fx0, ay = (long long)fy0;
    const long long bx = (long long)fx1, by = (long long)fy1;
    const long long dx = std::llabs(bx - ax), dy = std::llabs(by - ay);
    const bool horizontal = dx >= dy;
    long long n = horizontal ? dx : dy;
    if (n == 0)
        return horizontal;
    if (n < 10)
        n *= 10;

    const arrayStore<float, 2>& d = data_const();
    const arrayStore<bool, 2>& b = bkgr_const();
    const grid_with_default grid{d, 0.0f};
    samples.reserve(size_t(n) + 1);
    for (long long k = 0; k <= n; ++k) {
        const double sx = double(ax) + double(k) * double(bx - ax) / double(n);
        const double sy = double(ay) + double(by - ay) * double(k) / double(n);
        const long long ix = (long long)sx, iy = (long long)sy; // toward zero
        const bool off = ix < 0 || iy < 0 || ix >= b.size[0] || iy >= b.size[1];
        const bool background = off || b(int(ix), int(iy));
        samples.push_back({sx, sy, bilinear_sample(grid, float(sx), float(sy)), background});
    }
    return horizontal;
}

} // namespace qor

float bilinear_sample(const grid_with_default& grid, float x, float y) {
    const qor::arrayStore<float, 2>& g = grid.values;
    const float x0 = std::floor(x), y0 = std::floor(y);
    // Compared as floats, so NaN and far positions never become indexes.
    auto at = [&](float i, float j) {
        if (i >= 0.0f && j >= 0.0f && i < float(g.size[0]) && j < float(g.size[1]))
            return g(int(i), int(j));
        return grid.outside;
    };
    const float a = at(x0, y0), b = at(x0 + 1.0f, y0);
    const float c = at(x0, y0 + 1.0f), d = at(x0 + 1.0f, y0 + 1.0f);
    const float top = a + (b - a) * (x - x0);
    const float bottom = c + (d - c) * (x - x0);
    return top + (bottom - top) * (y - y0);
}
