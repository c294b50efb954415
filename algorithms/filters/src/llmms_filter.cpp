/*
 * Pulls each processed pixel towards its window mean by an amount that depends on the local
 * variance and a given noise variance. Flat areas take the mean, while strongly varying ones keep
 * their values. Each iteration reads the padded copy B and writes data, so B must be refreshed
 * between passes.
 */
#include "algorithms/filters/llmms_filter.h"

#include "count_check.h"
#include "padded_plane.h"

#include <cstdint>

void llmms_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  int size, float sigma) {
    algo::detail::require_masks(data, bkgr, roi);
    const int hw = size / 2, n = 2 * hw + 1;
    const int nx = data.size[0], ny = data.size[1];
    if (n < 3 || n > 99 || nx == 0 || ny == 0)
        return;
    const int rx = algo::detail::reach(hw, nx), ry = algo::detail::reach(hw, ny);
    algo::detail::padded_plane B(bkgr, roi, rx, ry);
    B.take_processed(data);
    const auto w = algo::detail::make_window_steps(rx, ry, B, [](int, int) { return true; });
    const std::ptrdiff_t *step = w.step.data();
    const float v = sigma * sigma;
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < ny; ++y) {
            const float *b = B.row(y);
            const std::int8_t *u = B.used_row(y);
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                // The window includes the pixel itself, so m is at least 1 before the division.
                int m = 0;
                float s = 0, q = 0;
                for (int i = 0; i < w.count(); ++i)
                    if (u[x + step[i]]) {
                        const float a = b[x + step[i]];
                        ++m;
                        s += a;
                        q += a * a;
                    }
                const float mu = 1.0f / float(m) * s;
                float var = 0;
                if (m >= 2) {
                    // Sample variance from the running sums: values 1 and 3 give (10 - 2 * 4) / 1
                    // = 2. Rounding can push it just below 0, hence the clamp.
                    var = (q - mu * s) / float(m - 1);
                    if (var < 0)
                        var = 0;
                }
                // With var = 2, v = 2, mean 2 and pixel 3 the result is 1 * 2 / 4 + 2 = 2.5. If
                // both variances are 0, the pixel is kept.
                const float den = var + v;
                out[x] = den == 0 ? b[x] : (b[x] - mu) * var / den + mu;
            }
        }
        B.take_processed(data);
    }
}
