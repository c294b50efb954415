#include "algorithms/core/morph_int.h"

#include "algorithms/core/quiet_mode.h"

#include "exchange_sort.h"

#include <cstdint>
#include <vector>

namespace {

struct tap {
    int dv, du; // row and column offsets
    float w;
};

// For the centre of four source pixels.
constexpr tap centre_taps[12] = {
    {-3, -1, -0.125f}, {-3, 1, -0.125f}, {-1, -3, -0.125f}, {-1, -1, 0.5f},
    {-1, 1, 0.5f},     {-1, 3, -0.125f}, {1, -3, -0.125f},  {1, -1, 0.5f},
    {1, 1, 0.5f},      {1, 3, -0.125f},  {3, -1, -0.125f},  {3, 1, -0.125f},
};
// For the midpoint between two source pixels.
constexpr tap mid_taps[12] = {
    {-2, -1, -0.125f}, {-2, 1, -0.125f}, {-1, -2, -0.125f}, {-1, 0, 0.5f},
    {-1, 2, -0.125f},  {0, -1, 0.5f},    {0, 1, 0.5f},      {1, -2, -0.125f},
    {1, 0, 0.5f},      {1, 2, -0.125f},  {2, -1, -0.125f},  {2, 1, -0.125f},
};
constexpr tap row_taps[4] = {{0, -3, -0.5f}, {0, -1, 1.0f}, {0, 1, 1.0f}, {0, 3, -0.5f}};
constexpr tap column_taps[4] = {{-3, 0, -0.5f}, {-1, 0, 1.0f}, {1, 0, 1.0f}, {3, 0, -0.5f}};

// The working grid of 2 NX0 x 2 NY0: source pixel (c, r) at (2c, 2r), the
// centres at odd (u, v), the midpoints where u + v is odd. Centres read only
// source positions and midpoints only source and centre positions, so one
// grid serves where separate snapshots would give the same values.
struct grid {
    int w, h;
    std::vector<float> g;
    float at(int u, int v) const { return g[std::size_t(v) * std::size_t(w) + std::size_t(u)]; }
    float &at(int u, int v) { return g[std::size_t(v) * std::size_t(w) + std::size_t(u)]; }

    // Weighted mean of the taps inside the grid that are not negative; when
    // the weights used add up to 0 (none used, or cancelling), the fallback.
    template <std::size_t N>
    float estimate(const tap (&taps)[N], int u, int v, float fallback) const {
        float num = 0.0f, den = 0.0f;
        for (const tap &t : taps) {
            const int x = u + t.du, y = v + t.dv;
            if (x < 0 || x >= w || y < 0 || y >= h)
                continue;
            const float value = at(x, y);
            if (value < 0.0f)
                continue;
            num += t.w * value;
            den += t.w;
        }
        return den == 0.0f ? fallback : num / den;
    }
};

float median_of_seven(float (&c)[7]) {
    algo::detail::exchange_sort_descending(c, 7);
    return c[3];
}

float mean_of_four(float a, float b, float c, float d) {
    return (a + b + c + d) * 0.25f;
}

} // namespace

void MorphInt(const float_store &source, float_store &destination) {
    const int nx0 = source.size[0], ny0 = source.size[1];
    const int nx1 = destination.size[0], ny1 = destination.size[1];
    if (std::int64_t(nx1) != 2 * std::int64_t(nx0) - 6) {
        algo::report_always("MorphInt: NX1 != 2*NX0-6 , Procedure is Canceled");
        return;
    }
    if (std::int64_t(ny1) != 2 * std::int64_t(ny0) - 6) {
        algo::report_always("MorphInt: NY1 != 2*NY0-6 , Procedure is Canceled");
        return;
    }
    grid b{2 * nx0, 2 * ny0, {}};
    b.g.assign(std::size_t(b.w) * std::size_t(b.h), 0.0f);
    for (int r = 0; r < ny0; ++r) {
        const float *s = source.row(r);
        for (int c = 0; c < nx0; ++c)
            b.at(2 * c, 2 * r) = s[c];
    }
    // Centre points.
    for (int v = 1; v <= b.h - 3; v += 2)
        for (int u = 1; u <= b.w - 3; u += 2) {
            const float ul = b.at(u - 1, v - 1), ur = b.at(u + 1, v - 1);
            const float ll = b.at(u - 1, v + 1), lr = b.at(u + 1, v + 1);
            float c[7] = {ul, ur, ll, lr, (lr + ul) * 0.5f, (ur + ll) * 0.5f, 0.0f};
            c[6] = b.estimate(centre_taps, u, v, mean_of_four(ul, ur, ll, lr));
            b.at(u, v) = median_of_seven(c);
        }
    // Midpoints, only those that reach the result: 3 <= u <= W - 4, 3 <= v <= H - 4.
    for (int v = 3; v <= b.h - 4; ++v)
        for (int u = (v % 2 == 0) ? 3 : 4; u <= b.w - 4; u += 2) {
            const float left = b.at(u - 1, v), right = b.at(u + 1, v);
            const float up = b.at(u, v - 1), down = b.at(u, v + 1);
            const float fallback = mean_of_four(left, right, up, down);
            float c[7] = {left,
                          right,
                          up,
                          down,
                          b.estimate(row_taps, u, v, fallback),
                          b.estimate(column_taps, u, v, fallback),
                          b.estimate(mid_taps, u, v, fallback)};
            b.at(u, v) = median_of_seven(c);
        }
    for (int y = 0; y < ny1; ++y) {
        float *d = destination.row(y);
        for (int x = 0; x < nx1; ++x)
            d[x] = b.at(x + 3, y + 3);
    }
}
