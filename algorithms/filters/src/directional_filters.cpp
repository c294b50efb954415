#include "algorithms/filters/directional_filters.h"

#include "algorithms/core/row_workers.h"
#include "algorithms/core/sorting.h"
#include "api/wide_loops.h"
#include "count_check.h"
#include "float_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Taps past `cap` never land inside the image.
std::vector<float> algo::detail::directional_taps(float d, int cap, int &g) {
    const double dd = d;
    const double e = dd <= 3 ? dd * 3 : dd <= 7 ? dd * 2 : dd;
    cap = std::max(cap, 2);
    if (!(e + 0.5 < 2.0 * cap + 2))
        g = cap; // also NaN
    else
        g = std::max(int(e + 0.5) / 2, 2);
    const float q = 1.0f / (d / 2.0f);
    std::vector<float> K(std::size_t(2 * g + 1));
    for (int i = -g; i <= g; ++i) {
        const float a = float(i) * q;
        K[std::size_t(i + g)] = algo::detail::exp_float(-(a * a));
    }
    return K;
}

// The taps run across the row one at a time, each pixel's sums in tap order;
// a neighbour that is not used adds +0, which changes no sum that starts at +0.
QOR_WIDE_LOOPS void algo::detail::directional_row_pass(const float *__restrict own,
                                                       const std::uint8_t *__restrict used, int n,
                                                       const float *K, int g, float *__restrict V,
                                                       float *__restrict W, float *out) {
    std::fill(V, V + n, 0.0f);
    std::fill(W, W + n, 0.0f);
    for (int i = -g; i <= g; ++i) {
        const float k = K[i + g];
        const int x0 = std::max(0, -i), x1 = std::min(n, n - i);
        const float *__restrict o = own + i;
        const std::uint8_t *__restrict u = used + i;
        const std::uint32_t kb = std::bit_cast<std::uint32_t>(k);
        for (int x = x0; x < x1; ++x) {
            // k and k v, or +0 where the neighbour is not used, picked by bits
            // so that the loop has no branch.
            const std::uint32_t keep = 0u - std::uint32_t(u[x] != 0);
            W[x] += std::bit_cast<float>(kb & keep);
            V[x] += std::bit_cast<float>(std::bit_cast<std::uint32_t>(k * o[x]) & keep);
        }
    }
    // normalised() at the used pixels, written without a branch: the quotient
    // is formed for every pixel and out keeps own's value where it is not taken.
    for (int x = 0; x < n; ++x) {
        const float q = V[x] / W[x];
        const bool take =
            (used[x] != 0) & (double(W[x]) > 1.0e-10) & (double(std::fabs(q)) < 1.0e20);
        out[x] = take ? q : own[x];
    }
}

namespace {

// One pass along the rows (along = true) or the columns of the snapshot S into
// data, each pixel's sums in tap order as directional_row_pass makes them.
// Rows are shared among workers. Along the rows a pixel reads only its own
// row, so S is null and each worker copies the row it filters.
void directional_pass(float_store &data, const float *S, const std::uint8_t *used,
                      const std::vector<float> &K, int g, bool along) {
    const int nx = data.size[0], ny = data.size[1];
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    std::vector<float> sums(3 * workers * static_cast<std::size_t>(nx));
    algo::detail::for_rows(
        ny, std::int64_t(nx) * (2 * g + 1) * 4,
        [&](int worker, int y) {
            float *V = sums.data() + 3 * std::size_t(worker) * std::size_t(nx);
            float *W = V + nx, *own = W + nx;
            const std::uint8_t *u = used + std::size_t(y) * std::size_t(nx);
            if (along) {
                std::copy_n(data.row(y), nx, own);
                algo::detail::directional_row_pass(own, u, nx, K.data(), g, V, W, data.row(y));
                return;
            }
            std::copy_n(S + std::size_t(y) * std::size_t(nx), nx, own);
            std::fill(V, V + nx, 0.0f);
            std::fill(W, W + nx, 0.0f);
            for (int i = -g; i <= g; ++i) {
                const float k = K[std::size_t(i + g)];
                if (y + i < 0 || y + i >= ny)
                    continue;
                // Values of row y + i of the snapshot.
                const float *from = S + std::ptrdiff_t(y) * nx;
                const std::ptrdiff_t shift = std::ptrdiff_t(i) * nx;
                for (int x = 0; x < nx; ++x) {
                    const float v = from[x + shift];
                    const bool uu = u[x + shift];
                    W[x] += uu ? k : 0.0f;
                    V[x] += uu ? k * v : 0.0f;
                }
            }
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x)
                if (u[x])
                    out[x] = algo::detail::normalised(V[x], W[x], own[x]);
        },
        [](int) {});
}

// A plane of values left unset when made (every value is written before use).
template <class T> std::unique_ptr<T[]> unset_plane(std::uint64_t count) {
    return std::unique_ptr<T[]>(new T[count]);
}

std::unique_ptr<std::uint8_t[]> used_map(const bool_store &bkgr, const bool_store &roi) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    std::unique_ptr<std::uint8_t[]> u = unset_plane<std::uint8_t>(bkgr.count);
    algo::detail::for_rows(
        ny, std::int64_t(nx) * 2,
        [&](int, int y) {
            const std::size_t at = std::size_t(y) * std::size_t(nx);
            for (std::size_t k = at; k < at + std::size_t(nx); ++k)
                u[k] = algo::processed(bkgr.data[k], roi.data[k]);
        },
        [](int) {});
    return u;
}

// S takes the data's values, rows shared among workers.
void snapshot(const float_store &data, float *S) {
    const int nx = data.size[0];
    algo::detail::for_rows(
        data.size[1], std::int64_t(nx),
        [&](int, int y) { std::copy_n(data.row(y), nx, S + std::size_t(y) * std::size_t(nx)); },
        [](int) {});
}

} // namespace

void directional_gauss_core(float_store &data, const bool_store &bkgr, const bool_store &roi,
                            int iterations, float dx, float dy) {
    algo::detail::require_masks(data, bkgr, roi);
    if (double(dx) < 0.001)
        return;
    if (double(dy) < 0.001)
        dy = 0.001f;
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;
    const std::unique_ptr<std::uint8_t[]> used = used_map(bkgr, roi);
    int gx = 0, gy = 0;
    const std::vector<float> Kx = algo::detail::directional_taps(dx, nx, gx);
    const std::vector<float> Ky = algo::detail::directional_taps(dy, ny, gy);
    // The pass across the rows reads neighbouring rows: it works from a snapshot.
    const std::unique_ptr<float[]> S = unset_plane<float>(dy > 0.5f ? data.count : 0);
    for (int it = 0; it < iterations; ++it) {
        directional_pass(data, nullptr, used.get(), Kx, gx, true);
        if (dy > 0.5f) {
            snapshot(data, S.get());
            directional_pass(data, S.get(), used.get(), Ky, gy, false);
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
    const int hl = std::min(length / 2, nx - 1), hw = std::min(std::max(width, 1) / 2, ny - 1);
    const std::unique_ptr<std::uint8_t[]> used = used_map(bkgr, roi);
    std::vector<float> S(data.count);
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
                out[x] = v[std::size_t((n + 1) / 2)];
            }
        }
    }
}
