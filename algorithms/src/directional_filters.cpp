/*
 * Smooths an image in place along its rows and columns, either with bell-shaped weights or with
 * the median of a rectangular window. Both entry points reduce the two masks to one byte map, then
 * in each iteration copy the pixels to a snapshot, read neighbours from it and write results to
 * the image. A pixel outside the map is neither changed nor counted as a neighbour. Iterations
 * chain, each starting from the result of the one before.
 */
#include "algorithms/directional_filters.h"

#include "algorithms/sorting.h"
#include "count_check.h"
#include "float_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Taps -g .. g of a diameter; taps past `cap` never land inside the image.
std::vector<float> directional_kernel(float d, int cap, int &g) {
    // Small diameters get proportionally more taps: d = 3 gives e = 9 and g = 4, d = 7 gives e =
    // 14 and g = 7, but d = 8 gives g = 4 again. g is at least 2.
    const double dd = d;
    const double e = dd <= 3 ? dd * 3 : dd <= 7 ? dd * 2 : dd;
    cap = std::max(cap, 2);
    // Tested in floating point before the cast, since converting a huge or NaN double to int is
    // undefined.
    if (!(e + 0.5 < 2.0 * cap + 2))
        g = cap; // also NaN
    else
        g = std::max(int(e + 0.5) / 2, 2);
    // The exponent reaches -1 at half the diameter: for d = 4, q is 0.5 and tap 2 gives a = 1.
    const float q = 1.0f / (d / 2.0f);
    std::vector<float> K(std::size_t(2 * g + 1));
    for (int i = -g; i <= g; ++i) {
        const float a = float(i) * q;
        K[std::size_t(i + g)] = algo::detail::exp_float(-(a * a));
    }
    return K;
}

// One pass along the rows (along = true) or the columns of the snapshot S into
// data. The taps run across a row one at a time, each pixel's sums in tap
// order; a neighbour that is not used adds +0, which changes no sum that
// starts at +0.
void directional_pass(float_store &data, const std::vector<float> &S,
                      const std::vector<std::uint8_t> &used, const std::vector<float> &K, int g,
                      bool along) {
    const int nx = data.size[0], ny = data.size[1];
    std::vector<float> V(static_cast<std::size_t>(nx)), W(static_cast<std::size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        std::fill(V.begin(), V.end(), 0.0f);
        std::fill(W.begin(), W.end(), 0.0f);
        for (int i = -g; i <= g; ++i) {
            const float k = K[std::size_t(i + g)];
            int x0 = 0, x1 = nx;
            std::ptrdiff_t shift = i;
            if (along) {
                // Keeps x + i inside the row: with nx = 10, tap -2 covers x = 2 .. 9 and tap 2
                // covers x = 0 .. 7.
                x0 = std::max(0, -i), x1 = std::min(nx, nx - i);
            } else {
                if (y + i < 0 || y + i >= ny)
                    continue;
                shift = std::ptrdiff_t(i) * nx;
            }
            const std::ptrdiff_t base = std::ptrdiff_t(y) * nx + shift;
            for (int x = x0; x < x1; ++x) {
                const float v = S[std::size_t(base + x)];
                const bool u = used[std::size_t(base + x)];
                W[std::size_t(x)] += u ? k : 0.0f;
                V[std::size_t(x)] += u ? k * v : 0.0f;
            }
        }
        const std::uint8_t *u = used.data() + std::size_t(y) * std::size_t(nx);
        const float *own = S.data() + std::size_t(y) * std::size_t(nx);
        float *out = data.row(y);
        for (int x = 0; x < nx; ++x)
            if (u[x])
                out[x] = algo::detail::normalised(V[std::size_t(x)], W[std::size_t(x)], own[x]);
    }
}

std::vector<std::uint8_t> used_map(const bool_store &bkgr, const bool_store &roi) {
    std::vector<std::uint8_t> u(bkgr.count);
    for (std::uint64_t k = 0; k < bkgr.count; ++k)
        u[k] = algo::processed(bkgr.data[k], roi.data[k]);
    return u;
}

} // namespace

void directional_gauss_core(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int iterations, float dx, float dy) {
    algo::detail::require_masks(data, bkgr, roi);
    if (double(dx) < 0.001)
        return;
    // Keeps the division in the column kernel finite; with so small a dy the column pass below is
    // skipped anyway.
    if (double(dy) < 0.001)
        dy = 0.001f;
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;
    // Built once, because the iterations write values only and leave the masks alone.
    const std::vector<std::uint8_t> used = used_map(bkgr, roi);
    int gx = 0, gy = 0;
    const std::vector<float> Kx = directional_kernel(dx, nx, gx);
    const std::vector<float> Ky = directional_kernel(dy, ny, gy);
    std::vector<float> S(data.count);
    for (int it = 0; it < iterations; ++it) {
        std::copy_n(data.data, data.count, S.data());
        directional_pass(data, S, used, Kx, gx, true);
        if (dy > 0.5f) {
            // A second snapshot, so that the column pass smooths the result of the row pass.
            std::copy_n(data.data, data.count, S.data());
            directional_pass(data, S, used, Ky, gy, false);
        }
    }
}

void directional_median_core(float_store &data, const bool_store &bkgr, const bool_store &roi,
                             int iterations, int length, int width) {
    algo::detail::require_masks(data, bkgr, roi);
    if (length < 3)
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;
    // Half sizes, so even sizes widen by one: length 3 and length 4 give 3 and 5 columns. A width
    // of 0 or 1 keeps to the pixel's own row. The upper limits bound the buffer without dropping a
    // neighbour.
    const int hl = std::min(length / 2, nx - 1), hw = std::min(std::max(width, 1) / 2, ny - 1);
    const std::vector<std::uint8_t> used = used_map(bkgr, roi);
    std::vector<float> S(data.count);
    // One extra element because the values are stored from index 1.
    std::vector<float> v(std::size_t(2 * hl + 1) * std::size_t(2 * hw + 1) + 1);
    for (int it = 0; it < iterations; ++it) {
        std::copy_n(data.data, data.count, S.data());
        for (int y = 0; y < ny; ++y) {
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!used[std::size_t(y) * std::size_t(nx) + std::size_t(x)])
                    continue;
                int n = 0;
                for (int yy = std::max(0, y - hw); yy <= std::min(ny - 1, y + hw); ++yy) {
                    const std::size_t at = std::size_t(yy) * std::size_t(nx);
                    for (int xx = std::max(0, x - hl); xx <= std::min(nx - 1, x + hl); ++xx)
                        if (used[at + std::size_t(xx)])
                            v[std::size_t(++n)] = S[at + std::size_t(xx)];
                }
                heapsort_floats(n, v);
                // The lower middle for an even count: n = 4 takes element 2, n = 5 element 3. n is
                // at least 1, as the pixel itself is used.
                out[x] = v[std::size_t((n + 1) / 2)];
            }
        }
    }
}
