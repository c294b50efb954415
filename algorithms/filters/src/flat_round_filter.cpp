/*
 * Replaces each processed pixel by the mean of the processed pixels in a disc around it, once per
 * iteration. The disc is turned into window steps once, and each pass takes a fresh snapshot
 * before writing results back.
 */
#include "algorithms/filters/flat_round_filter.h"

#include "count_check.h"
#include "padded_plane.h"
#include "window_rows.h"

#include <cstdint>
#include <vector>

void flat_round_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    const std::int64_t h = algo::detail::rounded_size(diameter) / 2, w = 2 * h + 1;
    const int nx = data.size[0], ny = data.size[1];
    if (w < 3 || w > 99 || nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(h, nx), ry = algo::detail::reach(h, ny);
    algo::detail::padded_plane P(bkgr, roi, rx, ry);
    // The radius is half the full width, not h: w = 5 gives r2 = 6.25, so offset (2, 1) is inside
    // and (2, 2) outside.
    const float half = float(w) / 2.0f, r2 = half * half;
    const auto disc = algo::detail::make_window_steps(
        rx, ry, P, [&](int dx, int dy) { return float(dx * dx + dy * dy) <= r2; });
    std::vector<int> count(static_cast<std::size_t>(nx));
    std::vector<float> sum(static_cast<std::size_t>(nx));
    for (int it = 0; it < iterations; ++it) {
        // Rows are written into data while sums come from P, so a pass must not start without this
        // refresh.
        P.take_processed(data);
        for (int y = 0; y < ny; ++y) {
            algo::detail::window_row_sums(P, disc.step, y, count.data(), sum.data());
            const std::int8_t *u = P.used_row(y);
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x)
                if (u[x])
                    out[x] = sum[std::size_t(x)] / float(count[std::size_t(x)]);
        }
    }
}
