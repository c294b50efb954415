/*
 * Holds two smoothers over a round window, each repeated for a number of passes. The first divides
 * a weighted sum by its total weight, computed in blocks of lanes with the rows handed out to
 * workers; the second averages the neighbours whose values lie close to the pixel's own. Both work
 * on padded planes, so a window may step past the image border without a bounds test. Both keep
 * the input of a pass apart from its output and store into data only at the end, at processed
 * pixels.
 */
#include "algorithms/filters/round_gauss_filter.h"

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

namespace {

using algo::detail::padded_plane;
using algo::detail::reach;

} // namespace

void round_gauss_filter_3d(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, float diameter, float height, bool rational) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::round_gauss_bar_box);
    const std::int64_t R = algo::detail::round_radius(diameter);
    // Both 1 / R and 1 / height are taken below, so zero has to be turned away here.
    if (height <= 1.0e-10f || R <= 0)
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;

    const int rx = reach(R, nx), ry = reach(R, ny);
    padded_plane E(bkgr, roi, rx, ry);
    // The radius is R + 0.5. R = 1 gives h2 = 2.25, which takes in the diagonal neighbours at
    // squared distance 2; R = 2 gives 6.25, which takes in 5 and leaves out 8.
    const float h = float(2 * R + 1) * 0.5f, h2 = h * h;
    const auto w = algo::detail::make_window_steps(rx, ry, E, [&](int dx, int dy) {
        return float(std::int64_t(dx) * dx + std::int64_t(dy) * dy) <= h2;
    });
    const std::vector<float> s = algo::detail::spatial_weights(w, 1.0f / float(R));

    // D: the results, the processed values to start with and 0 elsewhere.
    padded_plane D(bkgr, roi, 0, 0);
    D.take_processed(data);

    const auto &lanes = algo::detail::weight_lanes_for_this_processor();
    const int L = lanes.lanes;
    const std::vector<float> ones(std::size_t(L), 1.0f);
    // Per worker: the sums of one block of lanes.
    std::vector<std::vector<float>> sums(std::size_t(algo::detail::row_workers()),
                                         std::vector<float>(std::size_t(2 * L)));
    const float inv_height = 1.0f / height;
    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int it = 0; it < iterations; ++it) {
        // E becomes D in units of height, and the factor height on the stored result undoes this.
        // The fresh copy also lets the workers overwrite D while their windows read E.
        for (int y = 0; y < ny; ++y) {
            const float *d = D.row(y);
            float *e = E.row(y);
            for (int x = 0; x < nx; ++x)
                e[x] = d[x] * inv_height;
        }
        auto row = [&](int worker, int y) {
            // Each worker has its own buffer, S in the first L places and W in the next L, so rows
            // running at the same time do not mix their sums.
            float *S = sums[std::size_t(worker)].data(), *W = S + L;
            const float *e = E.row(y);
            const std::int8_t *u = E.used_row(y);
            float *out = D.row(y);
            algo::detail::for_used_blocks(u, nx, L, [&](int x0, int n) {
                if (rational)
                    lanes.rational_sums(e + x0, u + x0, w.step.data(), s.data(), w.count(), S, W);
                else
                    lanes.exp_sums(e + x0, u + x0, w.step.data(), s.data(), w.count(), ones.data(),
                                   S, W);
                // A block may contain unused pixels; they are passed over, so D stays 0 there.
                for (int j = 0; j < n; ++j)
                    if (u[x0 + j])
                        out[x0 + j] = W[j] > 1.0e-30f ? S[j] * height / W[j] : 0.0f;
            });
        };
        const std::int64_t done = std::int64_t(it) * ny;
        algo::detail::for_rows(ny, std::int64_t(nx) * w.count() * (rational ? 1 : 8), row,
                               [&](int y) { bar.set_done(done + y, rows); });
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = D.row(y)[x]; });
}

// Finds the spread of each window, then averages only the values within k standard deviations of
// the pixel itself, not of the mean. With values 10, 10, 10, 10, 60 and k = 1 the variance is
// (4000 - 2000) / 4 = 500 and the limit about 22.4: a pixel of 10 stays 10 with the 60 left out,
// while a pixel of 60 finds only itself and stays 60.
void r_sigma_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int size,
                    double k, int iterations) {
    algo::detail::require_masks(data, bkgr, roi);
    const int hw = size / 2;
    const int n = 2 * hw + 1;
    const int nx = data.size[0], ny = data.size[1];
    if (n < 3 || n > 31 || iterations <= 0 || nx == 0 || ny == 0)
        return;
    const int rx = reach(hw, nx), ry = reach(hw, ny);
    padded_plane A(bkgr, roi, rx, ry);
    A.take_processed(data);
    // No half pixel is added here, so hw = 1 gives a cross of 5 pixels without the diagonals.
    const float r2 = float(hw * hw);
    const auto w = algo::detail::make_window_steps(
        rx, ry, A, [&](int dx, int dy) { return float(dx * dx + dy * dy) <= r2; });
    const int m_all = w.count();
    const std::ptrdiff_t *step = w.step.data();
    const float kf = float(k);
    std::vector<float> B(std::size_t(nx) * std::size_t(ny));
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < ny; ++y) {
            const float *a = A.row(y);
            const std::int8_t *u = A.used_row(y);
            float *b = B.data() + std::size_t(y) * std::size_t(nx);
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                const float f = a[x];
                int m = 0;
                float sum = 0, sum2 = 0;
                for (int i = 0; i < m_all; ++i)
                    if (u[x + step[i]]) {
                        const float v = a[x + step[i]];
                        ++m;
                        sum += v;
                        sum2 += v * v;
                    }
                float var = 0;
                if (m >= 2) {
                    var = (sum2 - 1.0f / float(m) * (sum * sum)) / float(m - 1);
                    // For nearly equal values rounding can push the difference just below 0, and
                    // its root would be NaN.
                    if (var < 0)
                        var = 0;
                }
                const float t = kf * std::sqrt(var);
                int cnt = 0;
                float near = 0;
                for (int i = 0; i < m_all; ++i)
                    if (u[x + step[i]]) {
                        const float v = a[x + step[i]];
                        if (std::fabs(f - v) <= t) {
                            ++cnt;
                            near += v;
                        }
                    }
                // A negative k can leave no value within the limit; the pixel then keeps its own
                // value and no division by 0 takes place.
                b[x] = cnt > 0 ? 1.0f / float(cnt) * near : f;
            }
        }
        // The next pass reads this one's results.
        for (int y = 0; y < ny; ++y) {
            const std::int8_t *u = A.used_row(y);
            const float *b = B.data() + std::size_t(y) * std::size_t(nx);
            float *a = A.row(y);
            for (int x = 0; x < nx; ++x)
                if (u[x])
                    a[x] = b[x];
        }
    }
    algo::for_processed(data, bkgr, roi, [&](float &v, int x, int y) { v = A.row(y)[x]; });
}
