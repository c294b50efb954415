#include "algorithms/median_filter.h"

#include "algorithms/sorting.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include "median_network.h"
#endif

namespace {

// The window: offsets in window order and as element distances within a store.
struct window {
    std::vector<int> dx, dy;
    std::vector<std::ptrdiff_t> step;
    std::vector<int> half_row; // largest |dx| of row dy = -hw .. hw (circle only)
    int hw = 0;
    int count() const { return int(dx.size()); }
};

// Offsets that cannot reach another pixel of an nx x ny image are left out;
// they never take part.
window make_window(int hw, bool circle, int nx, int ny) {
    window w;
    w.hw = hw;
    const std::int64_t n = 2 * std::int64_t(hw) + 1;
    const float h = float(n) * 0.5f;
    const float r2 = h * h;
    const int ry = int(std::min<std::int64_t>(hw, ny - 1));
    const int rx = int(std::min<std::int64_t>(hw, nx - 1));
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx) {
            const std::int64_t d2 = std::int64_t(dx) * dx + std::int64_t(dy) * dy;
            if (circle && !(float(d2) <= r2))
                continue;
            w.dx.push_back(dx);
            w.dy.push_back(dy);
            w.step.push_back(std::ptrdiff_t(dy) * nx + dx);
        }
    if (circle && hw <= 253) {
        for (int dy = -hw; dy <= hw; ++dy) {
            int a = 0;
            while (a < hw && float(std::int64_t(a + 1) * (a + 1) + std::int64_t(dy) * dy) <= r2)
                ++a;
            w.half_row.push_back(a);
        }
    }
    return w;
}

// What the heap sort of v[1] .. v[m] leaves at (m + 1) / 2. Without NaN any
// selection finds that value; a zero result is settled by the heap sort itself,
// which alone decides the sign of a zero.
float median_value(std::vector<float> &v, std::vector<float> &scratch, int m) {
    const int k = (m + 1) / 2;
    bool nan = false;
    for (int i = 1; i <= m; ++i)
        nan |= std::isnan(v[std::size_t(i)]);
    if (!nan) {
        std::copy(v.begin() + 1, v.begin() + 1 + m, scratch.begin());
        std::nth_element(scratch.begin(), scratch.begin() + (k - 1), scratch.begin() + m);
        const float r = scratch[std::size_t(k - 1)];
        if (r != 0.0f)
            return r;
    }
    heapsort_floats(m, v);
    return v[std::size_t(k)];
}

constexpr std::uint8_t used = 1; // processed
constexpr std::uint8_t full = 2; // every offset inside the image and processed

// Whether a fast block path exists for this many offsets.
bool has_network(int m) {
#if defined(__SSE2__)
    return m == 9 || m == 21 || m == 25 || m == 37 || m == 49;
#else
    (void)m;
    return false;
#endif
}

// Medians of four pixels starting at src + x (lanes x .. x + 3), all full.
// Returns the lanes to redo plainly.
int median_block(int m, const float *at, const std::ptrdiff_t *step, float *out) {
#if defined(__SSE2__)
    using algo::detail::median4;
    switch (m) {
    case 9:
        return median4<9>(at, step, out);
    case 21:
        return median4<21>(at, step, out);
    case 25:
        return median4<25>(at, step, out);
    case 37:
        return median4<37>(at, step, out);
    case 49:
        return median4<49>(at, step, out);
    }
#endif
    (void)m, (void)at, (void)step, (void)out;
    return 0xf;
}

struct median_rows {
    const window &w;
    int nx, ny;
    const std::uint8_t *flags; // per pixel; null: every pixel in the range is full
    std::vector<float> v, scratch;

    median_rows(const window &win, int nx_, int ny_, const std::uint8_t *f)
        : w(win), nx(nx_), ny(ny_), flags(f), v(std::size_t(win.count()) + 1),
          scratch(std::size_t(win.count()) + 1) {}

    // The plain median of pixel (x, y): every offset inside and used.
    float one(const float_store &src, int x, int y) {
        const int m = w.count();
        int n = 0;
        for (int i = 0; i < m; ++i) {
            const int X = x + w.dx[std::size_t(i)], Y = y + w.dy[std::size_t(i)];
            if (X < 0 || X >= nx || Y < 0 || Y >= ny)
                continue;
            if (flags && !(flags[std::size_t(Y) * std::size_t(nx) + std::size_t(X)] & used))
                continue;
            v[std::size_t(++n)] = src(X, Y);
        }
        return median_value(v, scratch, n);
    }

    // Row y, pixels x0 .. x1 - 1 that are used (all of them without flags).
    void row(const float_store &src, float_store &dst, int y, int x0, int x1) {
        const float *s = src.row(y);
        float *d = dst.row(y);
        const std::uint8_t *g = flags ? flags + std::size_t(y) * std::size_t(nx) : nullptr;
        const bool blocks = has_network(w.count());
        auto is_full = [&](int x) { return !g || (g[x] & full); };
        int x = x0;
        while (x < x1) {
            if (g && !(g[x] & used)) {
                ++x;
                continue;
            }
            if (blocks && x + 4 <= x1 && is_full(x) && is_full(x + 1) && is_full(x + 2) &&
                is_full(x + 3)) {
                float r[4];
                const int redo = median_block(w.count(), s + x, w.step.data(), r);
                for (int j = 0; j < 4; ++j)
                    d[x + j] = (redo >> j) & 1 ? one(src, x + j, y) : r[j];
                x += 4;
                continue;
            }
            d[x] = one(src, x, y);
            ++x;
        }
    }
};

// Marks the used pixels and those whose whole window is used.
std::vector<std::uint8_t> circle_flags(const bool_store &bkgr, const bool_store &roi,
                                       const window &w) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    std::vector<std::uint8_t> f(n);
    for (int y = 0; y < ny; ++y) {
        const bool *b = bkgr.row(y);
        const bool *r = roi.row(y);
        for (int x = 0; x < nx; ++x)
            f[std::size_t(y) * std::size_t(nx) + std::size_t(x)] =
                algo::processed(b[x], r[x]) ? used : 0;
    }
    if (w.half_row.empty() || 2 * w.hw + 1 > ny || 2 * w.hw + 1 > nx)
        return f;
    // reach(x, y): how far the used run through the pixel extends to both sides
    // (1 + the smaller side, 0 for a pixel not used), capped at 255.
    std::vector<std::uint8_t> reach(n);
    std::vector<int> left(static_cast<std::size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        const std::uint8_t *g = f.data() + std::size_t(y) * std::size_t(nx);
        std::uint8_t *q = reach.data() + std::size_t(y) * std::size_t(nx);
        int run = 0;
        for (int x = 0; x < nx; ++x) {
            run = (g[x] & used) ? run + 1 : 0;
            left[std::size_t(x)] = run;
        }
        run = 0;
        for (int x = nx - 1; x >= 0; --x) {
            run = (g[x] & used) ? run + 1 : 0;
            q[x] = std::uint8_t(std::min({run, left[std::size_t(x)], 255}));
        }
    }
    const int hw = w.hw;
    for (int y = hw; y + hw < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            bool ok = true;
            for (int dy = -hw; dy <= hw && ok; ++dy)
                ok = reach[std::size_t(y + dy) * std::size_t(nx) + std::size_t(x)] >
                     w.half_row[std::size_t(dy + hw)];
            if (ok)
                f[std::size_t(y) * std::size_t(nx) + std::size_t(x)] |= full;
        }
    return f;
}

} // namespace

void median_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                   int size) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2;
    if (iterations <= 0 || hw < 0 || nx == 0 || ny == 0)
        return;
    const window w = make_window(hw, true, nx, ny);
    const std::vector<std::uint8_t> flags = circle_flags(bkgr, roi, w);
    // Both buffers hold the unprocessed pixels as they are; each pass writes the
    // processed ones of the other.
    float_store work(nx, ny);
    std::copy_n(data.data, data.count, work.data);
    float_store *src = &data, *dst = &work;
    median_rows rows(w, nx, ny, flags.data());
    for (int i = 0; i < iterations; ++i) {
        for (int y = 0; y < ny; ++y)
            rows.row(*src, *dst, y, 0, nx);
        std::swap(src, dst);
    }
    if (src != &data)
        std::copy_n(src->data, src->count, data.data);
}

void median_filter_whole(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         int iterations, int size) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2;
    if (iterations <= 0 || hw <= 0 || nx == 0 || ny == 0)
        return; // a window of one pixel, or none, changes nothing
    if (2 * std::int64_t(hw) + 1 > nx || 2 * std::int64_t(hw) + 1 > ny) {
        data.fill(0.0f);
        return;
    }
    const window w = make_window(hw, false, nx, ny);
    float_store work(nx, ny);
    float_store *src = &data, *dst = &work;
    median_rows rows(w, nx, ny, nullptr);
    for (int i = 0; i < iterations; ++i) {
        for (int y = 0; y < ny; ++y) {
            float *d = dst->row(y);
            if (y < hw || y >= ny - hw) {
                std::fill(d, d + nx, 0.0f);
                continue;
            }
            std::fill(d, d + hw, 0.0f);
            std::fill(d + nx - hw, d + nx, 0.0f);
            rows.row(*src, *dst, y, hw, nx - hw);
        }
        std::swap(src, dst);
    }
    if (src != &data)
        std::copy_n(src->data, src->count, data.data);
}
