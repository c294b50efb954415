/*
 * Replaces each processed pixel by a median over a circular window in which the pixel itself may
 * count several times. A first pass stores the local variance of each processed pixel in S and
 * averages it. A second pass turns the ratio of that mean to the pixel's own variance into a
 * number of centre copies, then picks the middle value. Both passes read the snapshot in V, so
 * results written to the image never feed into later windows.
 */
#include "algorithms/filters/adaptive_cwm.h"

#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "padded_plane.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Lists offsets row by row; an even nl gives the same circle as nl + 1. For nl = 5, c = 2 and r2 =
// 6.25, so (2, 1) with 5 is in and (2, 2) with 8 is out, leaving 21 offsets.
std::vector<std::pair<int, int>> algo::detail::cwm_circle(int nl) {
    const int c = nl / 2, side = 2 * c + 1;
    const float half = float(side) * 0.5f, r2 = half * half;
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -c; dy <= c; ++dy)
        for (int dx = -c; dx <= c; ++dx)
            if (float(dx * dx + dy * dy) <= r2)
                offsets.emplace_back(dx, dy);
    return offsets;
}

void AdaptiveCWM(float_store &data, const bool_store &bkgr, const bool_store &roi, int nl,
                 float weight) {
    algo::detail::require_masks(data, bkgr, roi);
    algo::library_progress bar(algo::filter_bar_box);
    // A negative nl acts as 0, a window of one pixel. The circle is symmetric about its centre, so
    // N is odd and e is exactly half the neighbours.
    const int N = int(algo::detail::cwm_circle(std::max(nl, 0)).size());
    const int e = (N - 1) / 2;
    // The centre's largest weight is odd: for e = 10 and weight 0.5 it is 2 * 5 + 1 = 11.
    const int maxw = 2 * int(float(e) * weight + 0.5f) + 1;

    const int nx = data.size[0], ny = data.size[1];
    // V with a margin of unprocessed pixels: the circle needs no bounds tests.
    // Offsets past the image's reach never land on a pixel and are left out.
    const int c = std::max(nl, 0) / 2;
    // This must stay the same test as in cwm_circle, since e and maxw are derived from that
    // circle's size.
    const float half = float(2 * c + 1) * 0.5f, r2 = half * half;
    const int rx = algo::detail::reach(c, nx), ry = algo::detail::reach(c, ny);
    algo::detail::padded_plane V(bkgr, roi, rx, ry);
    V.take_processed(data);
    const algo::detail::window_steps w = algo::detail::make_window_steps(
        rx, ry, V, [r2](int dx, int dy) { return float(dx * dx + dy * dy) <= r2; });
    long long P = 0;
    for (int y = 0; y < ny; ++y) {
        const std::int8_t *u = V.used_row(y);
        for (int x = 0; x < nx; ++x)
            P += u[x] != 0;
    }
    if (P < 64) {
        algo::report_always("AdaptiveCWM: Too Small Data Number, Procedure is canceled");
        return;
    }
    const std::size_t taps = std::size_t(w.count());
    const std::ptrdiff_t *step = w.step.data();

    // Local variances: skipped neighbours hold +0, which leaves the sums as
    // they are, and their deviations are dropped.
    std::vector<float> S(std::size_t(nx) * std::size_t(ny), 0.0f);
    double total = 0.0;
    for (int y = 0; y < ny; ++y) {
        const std::int8_t *u = V.used_row(y);
        const float *v = V.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!u[x])
                continue;
            const float *p = v + x;
            const std::int8_t *pu = u + x;
            float sum = 0.0f;
            int count = 0;
            for (std::size_t k = 0; k < taps; ++k) {
                sum += p[step[k]];
                // Subtracting counts upwards because a used pixel's flag is -1; a flag of 1 would
                // make the divisor negative.
                count -= pu[step[k]];
            }
            const float m = sum / float(count);
            float sq = 0.0f;
            for (std::size_t k = 0; k < taps; ++k) {
                const float t = pu[step[k]] ? p[step[k]] - m : 0.0f;
                sq += t * t;
            }
            const float var = sq / float(count);
            S[std::size_t(y) * std::size_t(nx) + std::size_t(x)] = var;
            total += var;
        }
    }
    const float mean_variance = float(total / double(P));

    // Room for the whole circle plus the extra centre copies, so every window fits.
    std::vector<float> list(taps + std::size_t(maxw) + 1);
    for (int y = 0; y < ny; ++y) {
        bar.set_done(y, ny);
        const std::int8_t *u = V.used_row(y);
        const float *v = V.row(y);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x) {
            if (!u[x])
                continue;
            const float var = S[std::size_t(y) * std::size_t(nx) + std::size_t(x)];
            // A variance below the mean makes q negative, which the clamp turns into D = 0; zero
            // variance is caught before the division. With e = 10, weight 1 and a variance four
            // times the mean, q = 0.75 and D = int(15.5) = 15.
            const float q = var == 0.0f ? 0.0f : (var - mean_variance) / var;
            int D = int(float(e) * 2.0f * q * weight + 0.5f);
            D = std::max(std::min(D, maxw - 1), 0);
            const float *p = v + x;
            const std::int8_t *pu = u + x;
            std::size_t count = 0;
            // Every value is written but the index advances only for used pixels, so a skipped one
            // is overwritten by the next.
            for (std::size_t k = 0; k < taps; ++k) {
                list[count] = p[step[k]];
                count += pu[step[k]] != 0;
            }
            for (int k = 1; k < D; ++k) // the pixel itself D times in all
                list[count++] = p[0];
            if (count < 2)
                continue;
            // An even count takes the upper of the two middle values: 4 entries give index 2. The
            // reordering of list does no harm, as it is refilled for each pixel.
            const auto mid = list.begin() + std::ptrdiff_t(count / 2);
            std::nth_element(list.begin(), mid, list.begin() + std::ptrdiff_t(count));
            out[x] = *mid;
        }
    }
}
