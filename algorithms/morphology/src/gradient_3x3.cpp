#include "algorithms/morphology/gradient_3x3.h"

#include "count_check.h"
#include "row_streams.h"

#include "algorithms/core/row_workers.h"

#include "api/wide_loops.h"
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

// The kind's results inside its reach, 0 elsewhere (every pixel for kind 0),
// into the processed pixels.
template <int Kind> void fill(float_store &data, const bool_store &bkgr, const bool_store &roi) {
    constexpr int margin = Kind == 7 || Kind == 9 ? 2 : 1;
    const int nx = data.size[0], ny = data.size[1];
    algo::detail::lagged_writer out(data, bkgr, roi, margin);
    for (int y = 0; y < ny; ++y) {
        float *o = out.row(y);
        std::fill_n(o, nx, 0.0f);
        if constexpr (Kind != 0) {
            if (y >= margin && y < ny - margin) {
                const float *p[5];
                for (int k = 0; k < 5; ++k)
                    p[k] = data.row(std::clamp(y + k - 2, 0, ny - 1));
                for (int x = margin; x < nx - margin; ++x)
                    o[x] = kernel<Kind>(p, x);
            }
        }
        out.done(y);
    }
    out.finish();
}

// sums[x] for x0 <= x < x1: rows j0 ... j1 (outer), columns x + c0 ... x + c1
// (inner), added in this order from 0 in float. Each term is one pass along
// the row, so every sum still sees the same order.
QOR_WIDE_LOOPS void window_sums(const float_store &src, int j0, int j1, int c0, int c1, int x0,
                                int x1, float *sums) {
    float *__restrict s = sums + x0;
    const int n = x1 - x0;
    std::fill_n(s, n, 0.0f);
    for (int j = j0; j <= j1; ++j)
        for (int c = c0; c <= c1; ++c) {
            const float *__restrict v = src.row(j) + (x0 + c);
            for (int x = 0; x < n; ++x)
                s[x] += v[x];
        }
}

} // namespace

namespace algo::detail {

half_window_rows::half_window_rows(const float_store &data, int n)
    : _data(data), _n(n), _nx(data.size[0]), _ny(data.size[1]),
      _w(1.0f / float(std::int64_t(n) * (2 * n + 1))), _right(std::size_t(_nx - n + 1)),
      _below(std::size_t(n + 2) * _nx), _out(std::size_t(_nx)) {
    for (int y = -1; y < n; ++y)
        window_sums(data, y + 1, y + n, -n, n, n, _nx - n, below(y));
}

// B at row y, kept for n + 2 rows.
float *half_window_rows::below(int y) {
    return _below.data() + std::size_t((y + 1) % (_n + 2)) * _nx;
}

// L at x is R at x - n - 1 and U at y is B at y - n - 1 (the same pixels in the
// same order), so only R and B are summed: R for x = -1 ... nx - n - 1
// (shifted by one), B in a ring of n + 2 rows.
bool half_window_rows::next_sums(sums &s) {
    const int y = _y++, n = _n;
    if (y < n || y >= _ny - n)
        return false;
    window_sums(_data, y + 1, y + n, -n, n, n, _nx - n, below(y));
    window_sums(_data, y - n, y + n, 1, n, -1, _nx - n, _right.data() + 1);
    s = {_right.data() + 1, below(y), below(y - n - 1)};
    return true;
}

const float *half_window_rows::next() {
    const int n = _n;
    float *o = _out.data();
    std::fill_n(o, _nx, 0.0f);
    sums s;
    if (!next_sums(s))
        return o;
    const float *r = s.r, *b = s.b, *u = s.u;
    for (int x = n; x < _nx - n; ++x) {
        const float gx = r[x] * _w - r[x - n - 1] * _w;
        const float gy = b[x] * _w - u[x] * _w;
        o[x] = std::sqrt(gy * gy + gx * gx);
    }
    return o;
}

half_window_blocks::half_window_blocks(const float_store &data, int n)
    : _data(data), _n(n), _nx(data.size[0]), _ny(data.size[1]),
      _w(1.0f / float(std::int64_t(n) * (2 * n + 1))) {
    // Blocks large enough to be worth the workers, small enough to stay near.
    const std::int64_t row_work = std::int64_t(3) * n * (2 * n + 1) * _nx;
    _block = int(std::clamp<std::int64_t>(
        (std::int64_t(1) << 25) / std::max<std::int64_t>(row_work, 1), 32, 256));
    _block = std::min(_block, _ny);
    if (row_work * _block < (std::int64_t(1) << 24) && !row_workers_forced()) {
        _plain.emplace(data, n);
        return;
    }
    _rows.resize(std::size_t(_block) * std::size_t(_nx));
    _scratch.resize(std::size_t(row_workers()) * std::size_t(3 * _nx + 1));
    _first = -_block;
}

const float *half_window_blocks::next() {
    if (_plain)
        return _plain->next();
    const int y = _y++;
    if (y >= _first + _block) {
        _first = y;
        const int rows = std::min(_block, _ny - y), n = _n, nx = _nx;
        const std::int64_t row_work = std::int64_t(3) * n * (2 * n + 1) * nx;
        for_rows(
            rows, row_work,
            [&](int worker, int i) {
                const int yy = _first + i;
                float *o = _rows.data() + std::size_t(i) * std::size_t(nx);
                std::fill_n(o, nx, 0.0f);
                if (yy < n || yy >= _ny - n)
                    return;
                float *b = _scratch.data() + std::size_t(worker) * std::size_t(3 * nx + 1);
                float *u = b + nx, *right = u + nx;
                window_sums(_data, yy + 1, yy + n, -n, n, n, nx - n, b);
                window_sums(_data, yy - n, yy - 1, -n, n, n, nx - n, u);
                window_sums(_data, yy - n, yy + n, 1, n, -1, nx - n, right + 1);
                const float *r = right + 1;
                for (int x = n; x < nx - n; ++x) {
                    const float gx = r[x] * _w - r[x - n - 1] * _w;
                    const float gy = b[x] * _w - u[x] * _w;
                    o[x] = std::sqrt(gy * gy + gx * gx);
                }
            },
            [](int) {});
    }
    return _rows.data() + std::size_t(y - _first) * std::size_t(_nx);
}

} // namespace algo::detail

void half_window_gradient(float_store &data, const bool_store &background, const bool_store &roi,
                          int diameter) {
    algo::detail::require_masks(data, background, roi);
    // n = 0 would weigh empty sums by 1 / 0.
    if (diameter < 2)
        return;
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    const int n = diameter / 2;
    if (2 * std::int64_t(n) + 1 > std::min(nx, ny)) {
        // No pixel lies n from every edge: every processed pixel becomes 0.
        algo::detail::lagged_writer out(data, background, roi, 0);
        for (int y = 0; y < ny; ++y) {
            std::fill_n(out.row(y), nx, 0.0f);
            out.done(y);
        }
        return;
    }
    algo::detail::half_window_blocks rows(data, n);
    algo::detail::lagged_writer out(data, background, roi, n);
    for (int y = 0; y < ny; ++y) {
        std::copy_n(rows.next(), nx, out.row(y));
        out.done(y);
    }
    out.finish();
}

void gradient_3x3(float_store &data, const bool_store &background, const bool_store &roi,
                  int kind) {
    algo::detail::require_masks(data, background, roi);
    if (kind == 8) {
        half_window_gradient(data, background, roi, 3);
        return;
    }
    const int nx = data.size[0], ny = data.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    switch (kind) {
    case 1:
        fill<1>(data, background, roi);
        break;
    case 2:
        fill<2>(data, background, roi);
        break;
    case 3:
        fill<3>(data, background, roi);
        break;
    case 4:
        fill<4>(data, background, roi);
        break;
    case 5:
        fill<5>(data, background, roi);
        break;
    case 6:
        fill<6>(data, background, roi);
        break;
    case 7:
        fill<7>(data, background, roi);
        break;
    case 9:
        fill<9>(data, background, roi);
        break;
    default:
        fill<0>(data, background, roi);
    }
}
