/*
 * Sharpens edges by pushing pixel values towards the minimum or maximum of their window. A pixel
 * changes only if its own gradient is steep and more than half of its window is steep too. The
 * steep counts come from running column sums, while the extrema are scanned only for pixels that
 * pass.
 */
#include "algorithms/steep_thinning.h"

#include "algorithms/gradient_3x3.h"

#include "count_check.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool processed(const bool_store &bkgr, const bool_store &roi, int x, int y) {
    return roi(x, y) && !bkgr(x, y);
}

} // namespace

void steep_thinning(float_store &data, const bool_store &background, const bool_store &roi,
                    int diameter, float threshold, float power) {
    algo::detail::require_mask_sizes(data, background, roi);
    if (!(threshold >= 0.0f && threshold <= 1.0f) || diameter < 2)
        return;
    const int nx = data.size[0], ny = data.size[1];
    // The window side is odd: diameters 4 and 5 both give a = 5.
    const int h = diameter / 2, a = 2 * h + 1;
    if (a > nx || a > ny)
        return; // no pixel lies h from every edge

    float_store v;
    v = data;
    float vmin = 1e30f, vmax = -1e30f;
    bool any = false;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(background, roi, x, y)) {
                const float f = v(x, y);
                if (f < vmin)
                    vmin = f;
                if (f > vmax)
                    vmax = f;
                any = true;
            }
    if (!any)
        return;
    float_store g;
    g = data;
    half_window_gradient(g, background, roi, a);
    // Values from 10 to 50 with threshold 0.25 give a limit of 20 for the gradient.
    const float limit = (vmax - vmin) * threshold + vmin;
    auto steep = [&](int x, int y) { return processed(background, roi, x, y) && g(x, y) > limit; };

    // Steep pixels of each column within rows y - h ... y + h, kept as y moves
    // down, then summed along the row: a window's count without scanning it.
    const std::int64_t needed = std::int64_t(a) * a / 2;
    std::vector<int> column(std::size_t(nx), 0);
    for (int y = 0; y < a - 1; ++y)
        for (int x = 0; x < nx; ++x)
            column[x] += steep(x, y);
    // Rows 0 .. a - 2 are already counted, so the first step only adds row a - 1; later steps also
    // drop the row that left.
    for (int y = h; y < ny - h; ++y) {
        for (int x = 0; x < nx; ++x)
            column[x] += int(steep(x, y + h)) - (y > h ? int(steep(x, y - h - 1)) : 0);
        std::int64_t count = 0;
        for (int x = 0; x < a - 1; ++x)
            count += column[x];
        for (int x = h; x < nx - h; ++x) {
            count += column[x + h] - (x > h ? column[x - h - 1] : 0);
            if (count <= needed || !steep(x, y))
                continue;
            float c = 1e30f, d = -1e30f;
            for (int j = y - h; j <= y + h; ++j)
                for (int i = x - h; i <= x + h; ++i)
                    if (processed(background, roi, i, j)) {
                        const float f = v(i, j);
                        if (f < c)
                            c = f;
                        if (f > d)
                            d = f;
                    }
            // Read from v, because data already holds new values for earlier pixels.
            const float w = v(x, y);
            if (d - c < 1e-30f || !(w > c && w < d))
                continue;
            const float b = (w - c) / (d - c);
            // With power 2, c = 10 and d = 50, w = 20 gives b = 0.25, squared to 0.0625, hence
            // 12.5; w = 40 gives b = 0.75, whose root 0.866 yields about 44.6.
            const float e = b >= 0.5f ? 1.0f / power : power;
            data(x, y) = c + std::pow(b, e) * (d - c);
        }
    }
}
