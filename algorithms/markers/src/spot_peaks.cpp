/*
 * Measures spot heights and filters images with square windows, using running extremes whose work
 * per entry does not grow with the window. The row and column passes are the shared engine: a row
 * pass followed by a column pass gives the extreme over a square. spot_peaks uses them separately
 * to get the four sides of square rings, while open_square chains them, first with minima and then
 * with maxima at twice the half-size.
 */
#include "spot_peaks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct take_max {
    float operator()(float a, float b) const { return b > a ? b : a; }
};
struct take_min {
    float operator()(float a, float b) const { return b < a ? b : a; }
};

// out[i] = op over in[i - h .. i + h], entries outside 0..n-1 counting as pad:
// blocks of 2h + 1 over the padded line v, prefix extremes g and suffix
// extremes s within each block.
template <class Op>
void window_line(const float *in, int n, int h, float pad, Op op, float *out, std::vector<float> &v,
                 std::vector<float> &g, std::vector<float> &s) {
    // With n = 5 and h = 1 the line has 7 entries in blocks 0-2, 3-5 and 6. out[1] covers entries
    // 1 to 3: s[1] gives 1 and 2, g[3] gives 3.
    const std::int64_t w = 2 * std::int64_t(h) + 1, len = n + 2 * std::int64_t(h);
    v.assign(std::size_t(len), pad);
    g.resize(std::size_t(len));
    s.resize(std::size_t(len));
    for (std::int64_t i = 0; i < n; ++i)
        v[std::size_t(h + i)] = in[i];
    for (std::int64_t b0 = 0; b0 < len; b0 += w) {
        const std::int64_t b1 = std::min(b0 + w, len);
        g[b0] = v[b0];
        for (std::int64_t p = b0 + 1; p < b1; ++p)
            g[p] = op(g[p - 1], v[p]);
        s[b1 - 1] = v[b1 - 1];
        for (std::int64_t p = b1 - 2; p >= b0; --p)
            s[p] = op(s[p + 1], v[p]);
    }
    // A window is as long as a block, so it touches at most two. When it fills just one, s and g
    // both cover it, so op must be one that may take a value twice, like a maximum.
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = op(s[i], g[i + 2 * h]);
}

// Along each row (window 2h + 1 across columns).
template <class Op>
void window_rows(const float_store &in, float_store &out, int h, float pad, Op op) {
    std::vector<float> v, g, s;
    for (int y = 0; y < in.size[1]; ++y)
        window_line(in.row(y), in.size[0], h, pad, op, out.row(y), v, g, s);
}

// Along each column, a strip of columns at a time so that rows are read whole.
template <class Op>
void window_columns(const float_store &in, float_store &out, int h, float pad, Op op) {
    const int nx = in.size[0], ny = in.size[1];
    const int strip = 64;
    const std::int64_t w = 2 * std::int64_t(h) + 1, len = ny + 2 * std::int64_t(h);
    // Entry p of column i sits at p * strip + i, so i - strip and i + strip reach the neighbouring
    // entries of the same column. Padding rows are served from pads instead of being copied in.
    std::vector<float> g(std::size_t(len) * strip), s(std::size_t(len) * strip), pads(strip, pad);
    for (int x0 = 0; x0 < nx; x0 += strip) {
        const int sw = std::min(strip, nx - x0);
        auto value = [&](std::int64_t p) {
            const std::int64_t y = p - h;
            return y >= 0 && y < ny ? in.row(int(y)) + x0 : pads.data();
        };
        for (std::int64_t p = 0; p < len; ++p) {
            const float *v = value(p);
            float *gp = &g[std::size_t(p) * strip];
            if (p % w == 0)
                std::copy(v, v + sw, gp);
            else
                for (int i = 0; i < sw; ++i)
                    gp[i] = op(gp[i - strip], v[i]);
        }
        for (std::int64_t p = len - 1; p >= 0; --p) {
            const float *v = value(p);
            float *sp = &s[std::size_t(p) * strip];
            if (p % w == w - 1 || p == len - 1)
                std::copy(v, v + sw, sp);
            else
                for (int i = 0; i < sw; ++i)
                    sp[i] = op(sp[i + strip], v[i]);
        }
        for (int y = 0; y < ny; ++y) {
            const float *sp = &s[std::size_t(y) * strip];
            const float *gp = &g[std::size_t(y + 2 * std::int64_t(h)) * strip];
            float *o = out.row(y) + x0;
            for (int i = 0; i < sw; ++i)
                o[i] = op(sp[i], gp[i]);
        }
    }
}

} // namespace

namespace algo::detail {

void spot_peaks(const float_store &K, const bool_store &bkgr, const bool_store &zone, int r1,
                int r2, float_store &peaks) {
    const int nx = K.size[0], ny = K.size[1];
    peaks.fill(0.0f);
    if (nx <= 0 || ny <= 0)
        return;
    // A ring's largest value starts at -1e30 and only a larger value replaces
    // it, so NaN and values not above -1e30 count as -1e30.
    float_store V(nx, ny), rows(nx, ny), cols(nx, ny), q(nx, ny);
    for (std::uint64_t i = 0; i < K.count; ++i)
        V.data[i] = K.data[i] > -1e30f ? K.data[i] : -1e30f;
    q.fill(1e30f);
    for (std::int64_t r = r1; r < r2; r += 2) {
        // A window that already covers the image gains nothing by growing, so the cap changes no
        // result and limits the buffers.
        const int hr = int(std::min<std::int64_t>(r, std::max(nx, ny)));
        window_rows(V, rows, hr, -1e30f, take_max());
        // The sides use r - 1 because the rows hold the corners: ring 3 has rows of 7 and sides of
        // 5. r1 must therefore be at least 1.
        window_columns(V, cols, int(std::min<std::int64_t>(r - 1, ny)), -1e30f, take_max());
        for (int y = 0; y < ny; ++y) {
            float *qr = q.row(y);
            const bool *b = bkgr.row(y), *z = zone.row(y);
            const float *up = y - r >= 0 ? rows.row(int(y - r)) : nullptr;
            const float *down = y + r < ny ? rows.row(int(y + r)) : nullptr;
            const float *side = cols.row(y);
            for (int x = 0; x < nx; ++x) {
                if (b[x] || !z[x])
                    continue;
                float m = -1e30f;
                if (up)
                    m = take_max()(m, up[x]);
                if (down)
                    m = take_max()(m, down[x]);
                if (x - r >= 0)
                    m = take_max()(m, side[x - r]);
                if (x + r < nx)
                    m = take_max()(m, side[x + r]);
                // Keeps the lowest of the ring maxima: with rings at 5, 3 and 4, a pixel of 10
                // gets a peak of 10 - 3 = 7.
                if (m < qr[x])
                    qr[x] = m;
            }
        }
    }
    for (int y = 0; y < ny; ++y) {
        const float *k = K.row(y), *qr = q.row(y);
        const bool *b = bkgr.row(y), *z = zone.row(y);
        float *p = peaks.row(y);
        for (int x = 0; x < nx; ++x)
            if (!b[x] && z[x] && k[x] >= 0.001f) {
                const float v = k[x] - qr[x];
                p[x] = v > 0 ? v : 0.0f;
            }
    }
}

void open_square(float_store &image, float_store &scratch, int M) {
    const int nx = image.size[0], ny = image.size[1];
    // scratch ends up holding the minima and image the final maxima; on the early return below
    // scratch is zero and image unchanged.
    scratch.fill(0.0f);
    if (M < 0 || nx <= 0 || ny <= 0)
        return;
    float_store a(nx, ny), b(nx, ny);
    const int m = int(std::min<std::int64_t>(M, std::max(nx, ny)));
    window_rows(image, a, m, 0.0f, take_min());
    window_columns(a, b, m, 0.0f, take_min());
    // Only pixels whose whole window lies inside are written; the border of scratch stays 0. For
    // nx = 10 and M = 2 that is x from 2 to 7.
    for (std::int64_t y = m; y <= std::int64_t(ny) - 1 - m; ++y)
        for (std::int64_t x = m; x <= std::int64_t(nx) - 1 - m; ++x)
            scratch(int(x), int(y)) = b(int(x), int(y));
    const std::int64_t m2 = 2 * std::int64_t(M);
    // Beyond this size no window would fit, so image keeps its input while scratch already holds
    // the minima.
    if (m2 > std::max(nx, ny))
        return;
    window_rows(scratch, a, int(m2), 0.0f, take_max());
    window_columns(a, b, int(m2), 0.0f, take_max());
    // In the same example the margin is now 4, so only x = 4 and 5 are replaced and the border
    // keeps its input values.
    for (std::int64_t y = m2; y <= std::int64_t(ny) - 1 - m2; ++y)
        for (std::int64_t x = m2; x <= std::int64_t(nx) - 1 - m2; ++x)
            image(int(x), int(y)) = b(int(x), int(y));
}

} // namespace algo::detail
