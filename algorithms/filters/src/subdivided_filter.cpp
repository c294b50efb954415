/*
 * Replaces pixels that stand apart from their window by Gaussian-smoothed values, over several
 * passes. A pass copies data to P, computes the window means and the number of samples below each
 * mean, and marks pixels on the minority side. The replacement waits until all rows are marked, so
 * the marks do not depend on row order.
 */
#include "algorithms/filters/subdivided_filter.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/progress.h"
#include "count_check.h"
#include "padded_plane.h"
#include "window_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

void subdivided_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter, int stop_test, float criterion) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::filter_bar_box);
    // Halving and doubling makes the window odd, so that it has a centre: a rounded size of 6
    // gives hw = 3 and n = 7.
    const std::int64_t hw = algo::detail::rounded_size(diameter) / 2, n = 2 * hw + 1;
    const int nx = data.size[0], ny = data.size[1];
    if (n < 3 || n > 99 || nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(hw, nx), ry = algo::detail::reach(hw, ny);
    algo::detail::padded_plane P(bkgr, roi, rx, ry);
    const auto w = algo::detail::make_window_steps(rx, ry, P, [](int, int) { return true; });

    std::vector<int> m(static_cast<std::size_t>(nx)), l(static_cast<std::size_t>(nx));
    std::vector<float> sum(static_cast<std::size_t>(nx)), mean(static_cast<std::size_t>(nx));
    std::vector<std::uint8_t> marked(std::size_t(nx) * std::size_t(ny));
    float_store S(nx, ny);
    const std::int64_t rows = std::int64_t(iterations) * ny;
    float previous = 0;
    for (int it = 0; it < iterations; ++it) {
        P.take_values(data);
        std::int64_t marks = 0;
        for (int y = 0; y < ny; ++y) {
            bar.set_done(std::int64_t(it) * ny + y, rows);
            algo::detail::window_row_sums(P, w.step, y, m.data(), sum.data());
            for (int x = 0; x < nx; ++x) {
                const int mx = m[std::size_t(x)];
                mean[std::size_t(x)] = mx > 0 ? 1.0f / float(mx) * sum[std::size_t(x)] : 0.0f;
            }
            algo::detail::window_row_below(P, w.step, y, mean.data(), l.data());
            const bool *r = roi.row(y);
            const float *c = P.row(y);
            std::uint8_t *mk = marked.data() + std::size_t(y) * std::size_t(nx);
            for (int x = 0; x < nx; ++x) {
                // With samples 1, 1, 1, 1, 10 the mean is 2.8 and 4 > 2 of them lie below it, so a
                // centre of 10 is marked and a centre of 1 is not.
                const int half = m[std::size_t(x)] / 2, below = l[std::size_t(x)];
                const float e = mean[std::size_t(x)];
                const bool outlier = (below > half && c[x] >= e) || (below <= half && c[x] < e);
                mk[x] = r[x] && outlier;
                marks += mk[x];
            }
        }
        const float u = float(marks) / float(std::int64_t(nx) * ny);
        // The first pass compares with 0, so any marks give a change of 1. Later, going from 0.10
        // to 0.08 gives 0.02 / 0.08 = 0.25, which ends the loop for a criterion of 0.3; without
        // marks the change is 0.
        const float change = u > 0 ? std::fabs((u - previous) / u) : 0.0f;
        std::copy_n(data.data, data.count, S.data);
        gauss_filter(S, bkgr, roi, iterations, diameter);
        for (std::size_t k = 0; k < marked.size(); ++k)
            if (marked[k])
                data.data[k] = S.data[k];
        if (stop_test == 1 && criterion > change)
            break;
        previous = u;
    }
}
