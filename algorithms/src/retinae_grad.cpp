/*
 * Marks edges among the processed pixels of a float image, rewriting each as 0, value or twice
 * value. RetinaeGrad scales the values to 0 .. 1, takes a 3x3 gradient relative to its maximum,
 * and has retinae_disc_ranges find the minimum and maximum over a small and a big disc at each
 * pixel. Sign changes in a combination of those four extrema become marks, and marks with a weak
 * gradient are cleared. The checks that cancel the procedure come before the result is written.
 */
#include "algorithms/retinae_grad.h"

#include "algorithms/circle_offsets.h"
#include "algorithms/quiet_mode.h"
#include "count_check.h"
#include "disc_sweep.h"

#include "api/wide_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using algo::detail::disc_sweep;
using algo::detail::take_max;
using algo::detail::take_min;

// Both extrema of every pixel's disc, one sweep each, row by row. Extrema are
// exact, so the sweep equals a fold over the disc's offsets in any order.
QOR_WIDE_FLAT_LOOPS void sweep_ranges(const float_store &work, const bool_store &bkgr,
                                      const bool_store &roi, const std::vector<int> &half,
                                      float_store &lo, float_store &hi) {
    const int nx = work.size[0], ny = work.size[1];
    auto rows = [&work](int y) -> const float * { return work.row(y); };
    disc_sweep<take_min, decltype(rows)> small(rows, bkgr, roi, half);
    disc_sweep<take_max, decltype(rows)> large(rows, bkgr, roi, half);
    // Each next() hands over one row, so both sweeps must advance once per y, from row 0 down.
    for (int y = 0; y < ny; ++y) {
        std::copy_n(small.next(), nx, lo.row(y));
        std::copy_n(large.next(), nx, hi.row(y));
    }
}

} // namespace

namespace algo::detail {

void retinae_disc_ranges(const float_store &work, const bool_store &background,
                         const bool_store &roi, int r, float_store &lo, float_store &hi) {
    require_masks(work, background, roi);
    require_masks(lo, background, roi);
    require_masks(hi, background, roi);
    std::vector<int> dx, dy;
    disc_offsets(r, dx, dy);
    // With nothing to fold, lo and hi get the start values of a minimum and a maximum, leaving lo
    // above hi.
    if (dx.empty() || work.size[0] <= 0 || work.size[1] <= 0) {
        lo.fill(1e30f);
        hi.fill(-1e30f);
        return;
    }
    int q = 0;
    for (int v : dy)
        q = std::max(q, std::abs(v));
    // Every row of the disc is one run about the centre column.
    std::vector<int> half(std::size_t(2 * q + 1), -1);
    // half[dy + q] becomes the largest |dx| in row dy, and -1 stays where a row has no offset.
    // Five offsets in the shape of a plus give q = 1 and half = {0, 1, 0}.
    for (std::size_t i = 0; i < dx.size(); ++i) {
        int &w = half[std::size_t(dy[i] + q)];
        w = std::max(w, std::abs(dx[i]));
    }
    sweep_ranges(work, background, roi, half, lo, hi);
}

} // namespace algo::detail

void RetinaeGrad(float_store &data, const bool_store &background, const bool_store &roi, int RSmall,
                 int RBig, float ratio, float value) {
    algo::detail::require_masks(data, background, roi);
    if (RSmall > 48) {
        algo::report("RetinaeGrad: RSmall > 48 , Too Big Value, Procedure is Canceled");
        return;
    }
    if (RBig > 49) {
        algo::report("RetinaeGrad: RBig > 49 , Too Big Value, Procedure is Canceled");
        return;
    }
    if (RSmall >= RBig) {
        algo::report("RetinaeGrad: RSmall >= RBig , Procedure is Canceled");
        return;
    }
    ratio = std::clamp(ratio, 0.01f, 100.0f);
    const int nx = data.size[0], ny = data.size[1];

    float vmin = 1e30f, vmax = -1e30f;
    algo::for_processed(data, background, roi, [&](float v, int, int) {
        if (v < vmin)
            vmin = v;
        if (v > vmax)
            vmax = v;
    });
    // Without a processed pixel vmin and vmax keep their start values, 2e30 apart. That case
    // passes here and is cancelled at the gradient check, where G is still 0.
    if (std::fabs(double(vmax - vmin)) < 1e-10) {
        algo::report("RetinaeGrad: Image is Seemed to be Flat, Procedure is canceled");
        return;
    }
    float_store work(nx, ny);
    work = data;
    const float scale = 1.0f / (vmax - vmin);
    algo::for_processed(work, background, roi, [&](float &v, int, int) { v = (v - vmin) * scale; });

    float_store gradient(nx, ny);
    gradient.fill(0.0f);
    const float k = 1.4142135f;
    float G = 0.0f;
    // The outermost rows and columns lack neighbours and keep gradient 0; their processed pixels
    // still enter the mean below.
    for (int y = 1; y < ny - 1; ++y) {
        const float *u = work.row(y - 1), *m = work.row(y), *d = work.row(y + 1);
        const bool *b = background.row(y), *r = roi.row(y);
        float *g = gradient.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!algo::processed(b[x], r[x]))
                continue;
            const float gv = (k * u[x] + u[x - 1] + u[x + 1]) - (k * d[x] + d[x - 1] + d[x + 1]);
            const float gh =
                (k * m[x + 1] + u[x + 1] + d[x + 1]) - (k * m[x - 1] + u[x - 1] + d[x - 1]);
            g[x] = std::sqrt(gv * gv + gh * gh);
            if (g[x] > G)
                G = g[x];
        }
    }
    if (ny < 3 || double(G) < 1e-10) {
        algo::report("RetinaeGrad: Too Small Gradient Max.Value, Procedure is Canceled");
        return;
    }
    std::int64_t n = 0;
    float s = 0.0f;
    algo::for_processed(gradient, background, roi, [&](float &v, int, int) {
        v = v / G;
        s += v;
        ++n;
    });
    // n cannot be 0, since G grows only at a processed pixel. A mean of 0.2 and a ratio of 1.5
    // give t = 0.3, so a pixel at 0.25 becomes -0.05 and loses its mark in the last pass.
    const float t = s * ratio / float(n);
    algo::for_processed(gradient, background, roi, [&](float &v, int, int) { v = v - t; });

    float_store small_lo(nx, ny), small_hi(nx, ny), big_lo(nx, ny), big_hi(nx, ny);
    algo::detail::retinae_disc_ranges(work, background, roi, RSmall, small_lo, small_hi);
    algo::detail::retinae_disc_ranges(work, background, roi, RBig, big_lo, big_hi);
    float_store D(nx, ny);
    // Unprocessed pixels keep 1, so they never act as the negative neighbour of a sign change.
    D.fill(1.0f);
    algo::for_processed(data, background, roi, [&](float &v, int x, int y) {
        v = 0.0f;
        // How far the big disc's maximum exceeds the small one's, less how far its minimum lies
        // below. Maxima 0.9 and 0.6 with minima 0.4 and 0.5 give 0.3 - 0.1 = 0.2.
        D(x, y) = (big_hi(x, y) - small_hi(x, y)) - (small_lo(x, y) - big_lo(x, y));
    });
    for (int y = 1; y < ny - 1; ++y) {
        const float *u = D.row(y - 1), *m = D.row(y), *d = D.row(y + 1);
        const bool *b = background.row(y), *r = roi.row(y);
        float *o = data.row(y);
        for (int x = 1; x < nx - 1; ++x) {
            if (!algo::processed(b[x], r[x]))
                continue;
            // Only the positive side of a sign change is marked, which keeps a crossing from being
            // marked on both sides.
            if (std::fabs(double(m[x])) < 1e-6)
                o[x] = 2.0f * value;
            else if (m[x] > 0.0f &&
                     (m[x - 1] < 0.0f || m[x + 1] < 0.0f || u[x] < 0.0f || d[x] < 0.0f))
                o[x] = value;
        }
    }
    algo::for_processed(data, background, roi, [&](float &v, int x, int y) {
        if (gradient(x, y) <= 0.0f)
            v = 0.0f;
    });
}
