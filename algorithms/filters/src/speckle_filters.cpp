/*
 * Two edge-preserving smoothers that write only processed pixels. The first repeats a mean
 * weighted by distance and by closeness in value: each pass reads the previous result from E,
 * estimates the value spread around each pixel, and writes to D, which reaches data after the last
 * pass. The second runs once: it measures the variance about a Gaussian-smoothed copy, then mixes
 * original and smoothed value by how far that variance exceeds the estimated noise.
 */
#include "algorithms/filters/speckle_filters.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/progress.h"
#include "count_check.h"
#include "float_math.h"
#include "padded_plane.h"
#include "algorithms/core/row_workers.h"
#include "weight_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using algo::detail::padded_plane;
using algo::detail::reach;

void speckle_cell_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         float diameter, int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::filter_bar_box);
    // Below 0.5 the window is the pixel alone, which changes nothing; an empty
    // window (a diameter below -3.5) is taken as that window too.
    const std::int64_t R = std::max<std::int64_t>(algo::detail::round_radius(diameter), 0);
    const int nx = data.size[0], ny = data.size[1];
    if (iterations < 1 || nx == 0 || ny == 0)
        return;
    const int rx = reach(R, nx), ry = reach(R, ny);
    padded_plane E(bkgr, roi, rx, ry);
    const auto w = algo::detail::make_window_steps(rx, ry, E, [](int, int) { return true; });
    // The falloff widens with R: R = 1 gives 1/2^3, so a direct neighbour weighs exp(-0.125). From
    // R = 64 on the float power overflows to infinity, the scale is 0 and each spatial weight
    // becomes 1.
    const float scale = 1.0f / std::ldexp(1.0f, int(std::min<std::int64_t>(2 * R + 1, 1000)));
    std::vector<float> s(std::size_t(w.count()));
    for (int i = 0; i < w.count(); ++i) {
        const std::int64_t dx = w.dx[std::size_t(i)], dy = w.dy[std::size_t(i)];
        s[std::size_t(i)] = algo::detail::exp_float(-(float(dx * dx + dy * dy) * scale));
    }

    padded_plane D(bkgr, roi, 0, 0);
    D.take_processed(data);

    const auto &lanes = algo::detail::weight_lanes_for_this_processor();
    const int L = lanes.lanes;
    // Per worker: the sums and value factors of one block of lanes.
    std::vector<std::vector<float>> sums(std::size_t(algo::detail::row_workers()),
                                         std::vector<float>(std::size_t(5 * L)));
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int it = 0; it < iterations; ++it) {
        // E is refilled from D before the rows run, so a pass reads the finished values of the
        // pass before while the workers overwrite D.
        E.take_values(D.row(0), D.stride());
        auto row = [&](int worker, int y) {
            float *M = sums[std::size_t(worker)].data(), *J = M + L, *K = J + L, *S = K + L,
                  *W = S + L;
            const float *e = E.row(y);
            const std::int8_t *u = E.used_row(y);
            float *out = D.row(y);
            algo::detail::for_used_blocks(u, nx, L, [&](int x0, int n) {
                lanes.spread_sums(e + x0, u + x0, w.step.data(), s.data(), w.count(), M, J);
                // All L lanes get a factor, even past n, because exp_sums loads L of them. M / J
                // is the weighted mean squared difference from the centre, and K is 1 / (2 *
                // that): 4 gives 0.125. Where it is 0, K = 0 makes the value factor 1 and leaves
                // the plain spatial mean.
                for (int j = 0; j < L; ++j) {
                    const bool flat = std::fabs(J[j]) < 1.0e-10f || M[j] / J[j] <= 0;
                    K[j] = flat ? 0.0f : 0.5f / (M[j] / J[j]);
                }
                lanes.exp_sums(e + x0, u + x0, w.step.data(), s.data(), w.count(), K, S, W);
                for (int j = 0; j < n; ++j)
                    if (u[x0 + j])
                        out[x0 + j] = W[j] > 0 ? S[j] / W[j] : 0.0f;
            });
        };
        const std::int64_t done = std::int64_t(it) * ny;
        algo::detail::for_rows(ny, std::int64_t(nx) * w.count() * 9, row,
                               [&](int y) { bar.set_done(done + y, rows); });
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = D.row(y)[x]; });
}

void speckle_variance_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             float diameter, float noise_factor) {
    algo::detail::require_masks(data, bkgr, roi);
    const std::int64_t R = algo::detail::round_radius(diameter);
    const int nx = data.size[0], ny = data.size[1];
    if (R <= 0 || nx == 0 || ny == 0)
        return;
    const int rx = reach(R, nx), ry = reach(R, ny);
    padded_plane A(bkgr, roi, rx, ry);
    A.take_processed(data);
    const float half = diameter * 0.5f, r2 = half * half;
    // The window is cut to a disc: diameter 5 gives r2 = 6.25, which keeps (2, 1) at 5 and drops
    // (2, 2) at 8.
    const auto win = algo::detail::make_window_steps(rx, ry, A, [&](int dx, int dy) {
        return float(std::int64_t(dx) * dx + std::int64_t(dy) * dy) <= r2;
    });
    std::vector<float> w2 = algo::detail::spatial_weights(win, 1.0f / float(R));
    for (float &w : w2)
        w = w * w;

    float_store G(nx, ny);
    for (int y = 0; y < ny; ++y)
        std::copy_n(A.row(y), nx, G.row(y));
    gauss_filter(G, bkgr, roi, 1, diameter);

    float sum = 0;
    int count = 0;
    algo::for_processed(data, bkgr, roi, [&](float, int x, int y) {
        sum += A.row(y)[x];
        ++count;
    });
    const float o = sum / float(count);
    if (std::fabs(double(o)) < 1.0e-10)
        return;

    float_store V(nx, ny);
    V.fill(0.0f);
    const std::ptrdiff_t *step = win.step.data();
    for (int y = 0; y < ny; ++y) {
        const float *a = A.row(y);
        const std::int8_t *u = A.used_row(y);
        const float *g = G.row(y);
        float *v = V.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!u[x])
                continue;
            // The variance is taken about the smoothed value at the centre, not about the window's
            // own mean. With k below 2 just the pixel itself was counted, and the variance is set
            // to 0.
            int k = 0;
            float sigma = 0, b = 0;
            for (int i = 0; i < win.count(); ++i)
                if (u[x + step[i]]) {
                    const float d = a[x + step[i]] - g[x];
                    ++k;
                    sigma += d * d * w2[std::size_t(i)];
                    b += w2[std::size_t(i)];
                }
            v[x] = std::fabs(double(b)) > 1.0e-10 && k > 1 ? sigma / b : 0.0f;
        }
    }

    float spread = 0, mean_v = 0;
    algo::for_processed(data, bkgr, roi, [&](float, int x, int y) {
        const float d = A.row(y)[x] - o;
        spread += d * d;
        mean_v += V(x, y);
    });
    spread = spread / float(count);
    mean_v = mean_v / float(count);
    // The negated test also stops on NaN: with no processed pixel, count is 0 and the divisions
    // give 0 / 0. Otherwise it leaves a constant image alone.
    if (!(std::fabs(double(spread)) > 1.0e-10))
        return;
    // With mean_v = 4 and noise_factor = 0.5 the noise is 2: a variance of 8 gives gain 0.75 and
    // keeps three quarters of the detail, while a variance of 1 gives -1, clamped to 0, so the
    // pixel takes the smoothed value.
    const float noise = mean_v * noise_factor;
    algo::for_processed(data, bkgr, roi, [&](float &out, int x, int y) {
        const float v = V(x, y);
        float gain = 0;
        if (std::fabs(double(v)) > 1.0e-10) {
            gain = (v - noise) / v;
            if (gain < 0)
                gain = 0;
        }
        out = (A.row(y)[x] - G(x, y)) * gain + G(x, y);
    });
}
