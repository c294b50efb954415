#include "algorithms/morphology/steep_thinning.h"

#include "count_check.h"
#include "row_streams.h"

#include <cmath>
#include <cstdint>
#include <vector>

void steep_thinning(float_store &data, const bool_store &background, const bool_store &roi,
                    int diameter, float threshold, float power) {
    algo::detail::require_masks(data, background, roi);
    if (!(threshold >= 0.0f && threshold <= 1.0f) || diameter < 2)
        return;
    const int nx = data.size[0], ny = data.size[1];
    const int h = diameter / 2, a = 2 * h + 1;
    if (a > nx || a > ny)
        return; // no pixel lies h from every edge

    float vmin = 1e30f, vmax = -1e30f;
    bool any = false;
    algo::for_processed(data, background, roi, [&](float f, int, int) {
        if (f < vmin)
            vmin = f;
        if (f > vmax)
            vmax = f;
        any = true;
    });
    if (!any)
        return;
    const float limit = (vmax - vmin) * threshold + vmin;

    // Results wait h rows before they reach the data, so every window still
    // sees the values from before the call; gradient rows are made in blocks
    // as they come into reach, ahead of the data rows they need. A pixel is
    // steep when it is processed and its gradient exceeds the limit; flags
    // of a + 1 rows are kept, and per column the steep pixels of rows
    // y - h ... y + h, so a window's count needs no scan.
    algo::detail::half_window_blocks gradient(data, h);
    algo::detail::lagged_writer out(data, background, roi, h);
    std::vector<unsigned char> steep(std::size_t(a + 1) * nx);
    auto steep_row = [&](int y) { return steep.data() + std::size_t(y % (a + 1)) * nx; };
    int made = 0;
    auto make_until = [&](int last) {
        for (; made <= last; ++made) {
            const float *g = gradient.next();
            const bool *b = background.row(made);
            const bool *r = roi.row(made);
            unsigned char *s = steep_row(made);
            for (int x = 0; x < nx; ++x)
                s[x] = (r[x] > b[x]) & (g[x] > limit);
        }
    };
    const std::int64_t needed = std::int64_t(a) * a / 2;
    std::vector<int> column(std::size_t(nx), 0);
    for (int y = 0; y < ny; ++y) {
        float *o = out.row(y);
        std::copy_n(data.row(y), nx, o);
        if (y >= h && y < ny - h) {
            make_until(y + h);
            const unsigned char *in = steep_row(y + h);
            const unsigned char *gone = y > h ? steep_row(y - h - 1) : nullptr;
            if (y == h)
                for (int j = 0; j < a - 1; ++j)
                    for (int x = 0; x < nx; ++x)
                        column[x] += steep_row(j)[x];
            for (int x = 0; x < nx; ++x)
                column[x] += in[x] - (gone ? gone[x] : 0);
            const unsigned char *centre = steep_row(y);
            std::int64_t count = 0;
            for (int x = 0; x < a - 1; ++x)
                count += column[x];
            for (int x = h; x < nx - h; ++x) {
                count += column[x + h] - (x > h ? column[x - h - 1] : 0);
                if (count <= needed || !centre[x])
                    continue;
                float c = 1e30f, d = -1e30f;
                for (int j = y - h; j <= y + h; ++j) {
                    const float *v = data.row(j);
                    const bool *b = background.row(j);
                    const bool *r = roi.row(j);
                    for (int i = x - h; i <= x + h; ++i)
                        if (algo::processed(b[i], r[i])) {
                            if (v[i] < c)
                                c = v[i];
                            if (v[i] > d)
                                d = v[i];
                        }
                }
                const float w = data(x, y);
                if (d - c < 1e-30f || !(w > c && w < d))
                    continue;
                const float b = (w - c) / (d - c);
                const float e = b >= 0.5f ? 1.0f / power : power;
                o[x] = c + std::pow(b, e) * (d - c);
            }
        }
        out.done(y);
    }
    out.finish();
}
