#include "algorithms/gradient_3x3.h"

#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Rows y - 2 ... y + 2 of the data around the current row y.
using rows5 = const float *const *;

// The kind's result at column x of the middle row, in the order of its formula.
template <int Kind> float kernel(rows5 p, int x) {
    const float *u = p[1], *m = p[2], *d = p[3];
    const float nw = u[x - 1], n = u[x], ne = u[x + 1];
    const float w = m[x - 1], c = m[x], e = m[x + 1];
    const float sw = d[x - 1], s = d[x], se = d[x + 1];
    if constexpr (Kind == 1) {
        return std::sqrt((s - e) * (s - e) + (c - se) * (c - se));
    } else if constexpr (Kind == 2) {
        return std::fabs(s - e) + std::fabs(c - se);
    } else if constexpr (Kind == 3 || Kind == 4) {
        const float gx = (ne + 2.0f * e + se) - (nw + 2.0f * w + sw);
        const float gy = (nw + 2.0f * n + ne) - (sw + 2.0f * s + se);
        if constexpr (Kind == 3)
            return std::sqrt(gx * gx + gy * gy);
        else
            return std::fabs(gx) + std::fabs(gy);
    } else if constexpr (Kind == 5) {
        // Three consecutive ring neighbours against the other five, taken in
        // ring order after the three.
        const float ring[8] = {nw, n, ne, e, se, s, sw, w};
        float best = 0.0f;
        for (int k = 0; k < 8; ++k) {
            const float three = ring[k] + ring[(k + 1) % 8] + ring[(k + 2) % 8];
            const float five = ring[(k + 3) % 8] + ring[(k + 4) % 8] + ring[(k + 5) % 8] +
                               ring[(k + 6) % 8] + ring[(k + 7) % 8];
            const float v = std::fabs(5.0f * three - 3.0f * five);
            if (k == 0 || v > best)
                best = v;
        }
        return best;
    } else if constexpr (Kind == 6) {
        return 3.0f * c * c - 0.5f * se * nw - 0.5f * ne * sw - w * e - n * s;
    } else if constexpr (Kind == 7) {
        const float *uu = p[0], *dd = p[4];
        const float c4 = 4.0f * c;
        const float lines[4] = {
            c4 - nw - uu[x - 2] - se - dd[x + 2], // main diagonal
            c4 - ne - uu[x + 2] - sw - dd[x - 2], // other diagonal
            c4 - n - uu[x] - s - dd[x],           // column
            c4 - w - m[x - 2] - e - m[x + 2],     // row
        };
        float best = std::fabs(lines[0]);
        for (int k = 1; k < 4; ++k)
            if (std::fabs(lines[k]) > best)
                best = std::fabs(lines[k]);
        return best;
    } else {
        static_assert(Kind == 9);
        return (n + s + w + e) - (p[0][x] + p[4][x] + m[x - 2] + m[x + 2]);
    }
}

// Results of the kind inside its reach into the buffer (nx per row).
template <int Kind> void fill(const float_store &data, std::vector<float> &buffer) {
    constexpr int margin = Kind == 7 || Kind == 9 ? 2 : 1;
    const int nx = data.size[0], ny = data.size[1];
    for (int y = margin; y < ny - margin; ++y) {
        const float *p[5];
        for (int k = 0; k < 5; ++k)
            p[k] = data.row(std::clamp(y + k - 2, 0, ny - 1));
        float *out = buffer.data() + std::size_t(y) * nx;
        for (int x = margin; x < nx - margin; ++x)
            out[x] = kernel<Kind>(p, x);
    }
}

// Processed pixels take the buffer's values; the others keep theirs.
void take_processed(float_store &data, const bool_store &bkgr, const bool_store &roi,
                    const std::vector<float> &buffer) {
    const int nx = data.size[0];
    for (int y = 0; y < data.size[1]; ++y) {
        float *d = data.row(y);
        const float *v = buffer.data() + std::size_t(y) * nx;
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            d[x] = (r[x] & !b[x]) ? v[x] : d[x];
    }
}

// sums[x] for x0 <= x < x1: rows j0 ... j1 (outer), columns x + c0 ... x + c1
// (inner), added in this order from 0 in float. Columns run in blocks, each
// block's sums kept in registers; every sum still sees the same order.
void window_sums(const float_store &src, int j0, int j1, int c0, int c1, int x0, int x1,
                 float *sums) {
    constexpr int block = 16;
    int x = x0;
    for (; x + block <= x1; x += block) {
        float acc[block] = {};
        for (int j = j0; j <= j1; ++j) {
            const float *row = src.row(j);
            for (int c = x + c0; c <= x + c1; ++c)
                for (int k = 0; k < block; ++k)
                    acc[k] += row[c + k];
        }
        std::copy_n(acc, block, sums + x);
    }
    for (; x < x1; ++x) {
        float s = 0.0f;
        for (int j = j0; j <= j1; ++j) {
            const float *row = src.row(j);
            for (int c = x + c0; c <= x + c1; ++c)
                s += row[c];
        }
        sums[x] = s;
    }
}

} // namespace

void half_window_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                          int diameter) {
    algo::detail::require_mask_sizes(data, background, roi);
    // n = 0 would weigh empty sums by 1 / 0.
    if (diameter < 2)
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const int n = diameter / 2;
    std::vector<float> magnitude(std::size_t(nx) * ny, 0.0f);
    if (2 * std::int64_t(n) + 1 <= std::min(nx, ny)) {
        const float w = 1.0f / float(std::int64_t(n) * (2 * n + 1));
        // L at x is R at x - n - 1 and U at y is B at y - n - 1 (the same
        // pixels in the same order), so only R and B are summed: R for
        // x = -1 ... nx - n - 1 (shifted by one), B in a ring of n + 2 rows.
        std::vector<float> right(std::size_t(nx - n + 1));
        std::vector<float> below(std::size_t(n + 2) * nx);
        auto below_row = [&](int y) { return below.data() + std::size_t((y + 1) % (n + 2)) * nx; };
        for (int y = -1; y < n; ++y)
            window_sums(data, y + 1, y + n, -n, n, n, nx - n, below_row(y));
        for (int y = n; y < ny - n; ++y) {
            window_sums(data, y + 1, y + n, -n, n, n, nx - n, below_row(y));
            window_sums(data, y - n, y + n, 1, n, -1, nx - n, right.data() + 1);
            const float *r = right.data() + 1, *b = below_row(y), *u = below_row(y - n - 1);
            float *out = magnitude.data() + std::size_t(y) * nx;
            for (int x = n; x < nx - n; ++x) {
                const float gx = r[x] * w - r[x - n - 1] * w;
                const float gy = b[x] * w - u[x] * w;
                out[x] = std::sqrt(gy * gy + gx * gx);
            }
        }
    }
    take_processed(data, background, roi, magnitude);
}

void gradient_3x3(float_store &data, const bool_store &background, const bool_store &roi,
                  int kind) {
    algo::detail::require_mask_sizes(data, background, roi);
    if (kind == 8) {
        half_window_gradient(data, background, roi, 3);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    std::vector<float> buffer(std::size_t(nx) * ny, 0.0f);
    switch (kind) {
    case 1:
        fill<1>(data, buffer);
        break;
    case 2:
        fill<2>(data, buffer);
        break;
    case 3:
        fill<3>(data, buffer);
        break;
    case 4:
        fill<4>(data, buffer);
        break;
    case 5:
        fill<5>(data, buffer);
        break;
    case 6:
        fill<6>(data, buffer);
        break;
    case 7:
        fill<7>(data, buffer);
        break;
    case 9:
        fill<9>(data, buffer);
        break;
    default:
        break; // every processed pixel becomes 0
    }
    take_processed(data, background, roi, buffer);
}
