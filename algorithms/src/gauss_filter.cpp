#include "algorithms/gauss_filter.h"

#include "count_check.h"
#include "float_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using algo::detail::f32x4;
using algo::detail::lanes;
using algo::detail::load4;
using algo::detail::select4;
using algo::detail::store4;

struct kernel {
    int hw = 2;
    std::vector<float> w; // offsets -hw .. hw at w[t + hw]
    float full_sum = 0;   // the weights summed in tap order
};

// Taps further than `reach` never land inside the image, so hw is capped there;
// this also keeps huge or non-finite diameters from overflowing the int.
kernel make_kernel(float diameter, int reach) {
    const double d = diameter;
    const float r = float(d * 0.5);
    double extent;
    float c2;
    if (diameter <= 3.0f) {
        extent = std::trunc(3.0 * d + 0.5);
        c2 = float(std::max(9.0 * r * r, 4.0));
    } else if (diameter <= 7.0f) {
        extent = std::trunc(2.0 * d + 0.5);
        c2 = float(std::max(4.0 * r * r, 4.0));
    } else {
        extent = std::trunc(d + 0.5);
        c2 = r * r;
    }
    const int cap = std::max(reach, 2);
    kernel k;
    if (!(extent < 2.0 * cap))
        k.hw = cap; // also NaN
    else if (extent >= 4.0)
        k.hw = int(extent) / 2;
    const float inv = float(1.0 / double(r));
    k.w.resize(std::size_t(2 * k.hw + 1));
    for (int t = -k.hw; t <= k.hw; ++t) {
        const float ft = float(t);
        const float a = ft * inv;
        k.w[std::size_t(t + k.hw)] = ft * ft <= c2 ? float(std::exp(double(-(a * a)))) : 0.0f;
    }
    for (float x : k.w)
        k.full_sum += x;
    return k;
}

// Per-pixel flags, made once per call (the masks do not change).
constexpr std::uint8_t skipped = 1;
constexpr std::uint8_t column_full = 2; // every tap of the column pass inside and used
constexpr std::uint8_t row_full = 4;    // every tap of the row pass inside and used
constexpr std::uint8_t above_full = 8;  // scratch while the column flags are made

std::vector<std::uint8_t> pixel_flags(const bool_store &bkgr, const bool_store &roi, int hw) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    std::vector<std::uint8_t> f(std::size_t(nx) * std::size_t(ny));
    auto at = [&](int y) { return f.data() + std::size_t(y) * std::size_t(nx); };
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        std::uint8_t *g = at(y);
        for (int x = 0; x < nx; ++x)
            g[x] = algo::processed(b[x], r[x]) ? 0 : skipped;
    }
    // Column runs of used pixels, from above, then from below.
    std::vector<int> run(std::size_t(nx), 0);
    for (int y = 0; y < ny; ++y) {
        std::uint8_t *g = at(y);
        for (int x = 0; x < nx; ++x) {
            run[std::size_t(x)] = (g[x] & skipped) ? 0 : run[std::size_t(x)] + 1;
            if (run[std::size_t(x)] > hw)
                g[x] |= above_full;
        }
    }
    std::fill(run.begin(), run.end(), 0);
    for (int y = ny - 1; y >= 0; --y) {
        std::uint8_t *g = at(y);
        for (int x = 0; x < nx; ++x) {
            run[std::size_t(x)] = (g[x] & skipped) ? 0 : run[std::size_t(x)] + 1;
            if (run[std::size_t(x)] > hw && (g[x] & above_full))
                g[x] |= column_full;
            g[x] &= std::uint8_t(~above_full);
        }
    }
    // Row runs, from the left into run, then from the right.
    for (int y = 0; y < ny; ++y) {
        std::uint8_t *g = at(y);
        int left = 0;
        for (int x = 0; x < nx; ++x) {
            left = (g[x] & skipped) ? 0 : left + 1;
            run[std::size_t(x)] = left;
        }
        int right = 0;
        for (int x = nx - 1; x >= 0; --x) {
            right = (g[x] & skipped) ? 0 : right + 1;
            if (right > hw && run[std::size_t(x)] > hw)
                g[x] |= row_full;
        }
    }
    return f;
}

// One pass's result for a pixel from its sum and its weights.
inline float normalised(float s, float w, float old) {
    if (!(double(w) > 1.0e-10))
        return old;
    const float q = s / w;
    return double(std::fabs(q)) < 1.0e20 ? q : old;
}

// sums[x] = the sum over t of w[t] * rows[t][x], t in tap order, for x in
// [x0, x1). Several blocks of lanes run side by side to hide the adds' latency.
void weighted_sum(const float *const *rows, const float *w, int taps, float *sums, int x0, int x1) {
    int x = x0;
    for (; x + 4 * lanes <= x1; x += 4 * lanes) {
        f32x4 a = {}, b = {}, c = {}, d = {};
        for (int t = 0; t < taps; ++t) {
            const float *p = rows[t] + x;
            const float wt = w[t];
            a += wt * load4(p);
            b += wt * load4(p + lanes);
            c += wt * load4(p + 2 * lanes);
            d += wt * load4(p + 3 * lanes);
        }
        store4(sums + x, a);
        store4(sums + x + lanes, b);
        store4(sums + x + 2 * lanes, c);
        store4(sums + x + 3 * lanes, d);
    }
    for (; x + lanes <= x1; x += lanes) {
        f32x4 a = {};
        for (int t = 0; t < taps; ++t)
            a += w[t] * load4(rows[t] + x);
        store4(sums + x, a);
    }
    for (; x < x1; ++x) {
        float a = 0;
        for (int t = 0; t < taps; ++t)
            a += w[t] * rows[t][x];
        sums[x] = a;
    }
}

// The results of a row: full pixels from their sums, eight at a time where
// all eight are full; the others tap by tap through `partial(x)`.
template <class Partial>
void finish_row(const std::uint8_t *g, std::uint8_t full, const float *sums, const float *own,
                float *o, int nx, float full_sum, Partial partial) {
    const bool sum_ok = double(full_sum) > 1.0e-10;
    auto one = [&](int x) {
        if (g[x] & skipped)
            o[x] = own[x];
        else if (g[x] & full)
            o[x] = normalised(sums[x], full_sum, own[x]);
        else
            o[x] = partial(x);
    };
    int x = 0;
    for (; x + lanes <= nx; x += lanes) {
        bool all = sum_ok;
        for (int j = 0; j < lanes; ++j)
            all &= (g[x + j] & full) != 0;
        if (!all) {
            for (int j = 0; j < lanes; ++j)
                one(x + j);
            continue;
        }
        // |q| < 1e20 in double and in float agree: no float lies in [1e20, 1e20f).
        const f32x4 q = load4(sums + x) / full_sum;
        const f32x4 keep = load4(own + x);
        store4(o + x, select4((q < 1e20f) & (q > -1e20f), q, keep));
    }
    for (; x < nx; ++x)
        one(x);
}

struct pass_context {
    const kernel &k;
    const std::uint8_t *flags;
    int nx, ny;
    std::vector<float> &sums;         // one row
    std::vector<const float *> &rows; // one per tap
};

// Column pass over rows [y0, y1): reads `in`, writes `out`.
void column_pass(const pass_context &c, const float_store &in, float_store &out, int y0, int y1) {
    const int hw = c.k.hw, nx = c.nx, ny = c.ny, taps = 2 * hw + 1;
    const float *w = c.k.w.data() + hw; // w[t], t = -hw .. hw
    float *sums = c.sums.data();
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t *g = c.flags + std::size_t(y) * std::size_t(nx);
        if (y >= hw && y + hw < ny) {
            for (int t = 0; t < taps; ++t)
                c.rows[std::size_t(t)] = in.row(y - hw + t);
            weighted_sum(c.rows.data(), w - hw, taps, sums, 0, nx);
        }
        const float *own = in.row(y);
        finish_row(g, column_full, sums, own, out.row(y), nx, c.k.full_sum, [&](int x) {
            float s = 0, sw = 0;
            const int t0 = std::max(-hw, -y), t1 = std::min(hw, ny - 1 - y);
            for (int t = t0; t <= t1; ++t)
                if (!(g[std::ptrdiff_t(t) * nx + x] & skipped)) {
                    s += w[t] * in.row(y + t)[x];
                    sw += w[t];
                }
            return normalised(s, sw, own[x]);
        });
    }
}

// Row pass over rows [y0, y1): reads `in`, writes `out`.
void row_pass(const pass_context &c, const float_store &in, float_store &out, int y0, int y1) {
    const int hw = c.k.hw, nx = c.nx, taps = 2 * hw + 1;
    const float *w = c.k.w.data() + hw;
    float *sums = c.sums.data();
    for (int y = y0; y < y1; ++y) {
        const float *r = in.row(y);
        const std::uint8_t *g = c.flags + std::size_t(y) * std::size_t(nx);
        if (2 * hw < nx) {
            // Tap t of pixel x reads r[x - hw + t]: row t is the row shifted.
            for (int t = 0; t < taps; ++t)
                c.rows[std::size_t(t)] = r - hw + t;
            weighted_sum(c.rows.data(), w - hw, taps, sums, hw, nx - hw);
        }
        finish_row(g, row_full, sums, r, out.row(y), nx, c.k.full_sum, [&](int x) {
            float s = 0, sw = 0;
            const int t0 = std::max(-hw, -x), t1 = std::min(hw, nx - 1 - x);
            for (int t = t0; t <= t1; ++t)
                if (!(g[x + t] & skipped)) {
                    s += w[t] * r[x + t];
                    sw += w[t];
                }
            return normalised(s, sw, r[x]);
        });
    }
}

} // namespace

void gauss_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  float diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;
    const kernel k = make_kernel(diameter, std::max(nx, ny));
    const std::vector<std::uint8_t> flags = pixel_flags(bkgr, roi, k.hw);
    float_store work(nx, ny);
    std::vector<float> sums(static_cast<std::size_t>(nx));
    std::vector<const float *> rows(std::size_t(2 * k.hw + 1));
    const pass_context c{k, flags.data(), nx, ny, sums, rows};
    for (int i = 0; i < iterations; ++i) {
        column_pass(c, data, work, 0, ny);
        row_pass(c, work, data, 0, ny);
    }
}

void gauss_filter_fast(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter) {
    gauss_filter(data, bkgr, roi, iterations, diameter);
}
