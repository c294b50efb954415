#pragma once
// An image's values and processed flags inside a margin of pixels that are
// never processed, so that window loops over a pixel's neighbours need no
// bounds tests: a neighbour outside the image reads as not processed. Window
// offsets are kept as steps in the padded layout, in window order.

#include "algorithms/core/mask_arithmetic.h"
#include "float_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace algo::detail {

// trunc(d + 0.5), the sum in double; held to +-2^30 (NaN gives 0) so that the
// windows built from it stay in range. Windows wider than the image lose only
// offsets that never reach another pixel.
inline std::int64_t rounded_size(float d) {
    const double t = std::trunc(double(d) + 0.5);
    if (!(t == t))
        return 0;
    return std::int64_t(std::clamp(t, -1073741824.0, 1073741824.0));
}

// The half-width (trunc(d + 0.5) + 1) / 2 of the round and square windows.
inline std::int64_t round_radius(float d) {
    return (rounded_size(d) + 1) / 2;
}

// The reach of a half-width along an image side of n pixels: offsets beyond it
// never land inside (n - 1 at most, -1 for an empty side).
inline int reach(std::int64_t half, int n) {
    return int(std::min<std::int64_t>(half, std::int64_t(n) - 1));
}

class padded_plane {
  public:
    // Extra values after the last row, so that lanes running past a row's
    // end stay inside the buffers.
    static constexpr int tail = 64;

    // The processed flags of the masks (of one size) with margins of mx
    // columns and my rows; every value 0.
    padded_plane(const bool_store &bkgr, const bool_store &roi, int mx, int my)
        : _nx(bkgr.size[0]), _ny(bkgr.size[1]), _mx(std::max(mx, 0)), _my(std::max(my, 0)),
          _stride(_nx + 2 * _mx), _values(size(), 0.0f), _used(size(), 0) {
        for (int y = 0; y < _ny; ++y) {
            const bool *b = bkgr.row(y);
            const bool *r = roi.row(y);
            std::int8_t *u = _used.data() + index(0, y);
            for (int x = 0; x < _nx; ++x)
                u[x] = algo::processed(b[x], r[x]) ? -1 : 0;
        }
    }

    int nx() const { return _nx; }
    int ny() const { return _ny; }
    std::ptrdiff_t stride() const { return _stride; }
    std::ptrdiff_t step(int dx, int dy) const { return std::ptrdiff_t(dy) * _stride + dx; }

    float *row(int y) { return _values.data() + index(0, y); }
    const float *row(int y) const { return _values.data() + index(0, y); }
    // 1 (as -1) where the pixel is processed, 0 elsewhere, margin included.
    const std::int8_t *used_row(int y) const { return _used.data() + index(0, y); }
    bool used(int x, int y) const { return _used[index(x, y)] != 0; }

    // Every pixel's value from rows of nx values each.
    void take_values(const float *first, std::ptrdiff_t row_step) {
        for (int y = 0; y < _ny; ++y)
            std::copy_n(first + y * row_step, _nx, row(y));
    }
    void take_values(const float_store &s) { take_values(s.data, _nx); }

    // The processed pixels' values, 0 at the others (margin already 0).
    void take_processed(const float_store &s) {
        for (int y = 0; y < _ny; ++y) {
            const float *d = s.row(y);
            const std::int8_t *u = used_row(y);
            float *o = row(y);
            for (int x = 0; x < _nx; ++x)
                o[x] = u[x] ? d[x] : 0.0f;
        }
    }

    // out's value at every processed pixel becomes f(c, cu), c and cu pointing at
    // the pixel's value and flag here (its neighbours at their steps); the other
    // pixels keep theirs.
    template <class F> void map_processed(float_store &out, F f) const {
        for (int y = 0; y < _ny; ++y) {
            const std::int8_t *u = used_row(y);
            const float *r = row(y);
            float *o = out.row(y);
            for (int x = 0; x < _nx; ++x)
                if (u[x])
                    o[x] = f(r + x, u + x);
        }
    }

  private:
    std::size_t size() const {
        return std::size_t(_stride) * std::size_t(_ny + 2 * _my) + std::size_t(tail);
    }
    std::size_t index(int x, int y) const {
        return std::size_t(y + _my) * std::size_t(_stride) + std::size_t(x + _mx);
    }

    int _nx, _ny, _mx, _my;
    std::ptrdiff_t _stride;
    std::vector<float> _values;
    std::vector<std::int8_t> _used;
};

// Window offsets (dx, dy), dy outer and dx inner from -ry .. ry and -rx .. rx,
// kept where keep(dx, dy) holds, with their steps in a padded plane.
struct window_steps {
    std::vector<int> dx, dy;
    std::vector<std::ptrdiff_t> step;
    int count() const { return int(dx.size()); }
};

// exp(-(dx q)^2 - (dy q)^2) for each offset of a window.
inline std::vector<float> spatial_weights(const window_steps &w, float q) {
    std::vector<float> s(std::size_t(w.count()));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float a = float(w.dx[i]) * q, b = float(w.dy[i]) * q;
        s[i] = exp_float(-(a * a) - (b * b));
    }
    return s;
}

template <class Keep>
window_steps make_window_steps(int rx, int ry, const padded_plane &plane, Keep keep) {
    window_steps w;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (keep(dx, dy)) {
                w.dx.push_back(dx);
                w.dy.push_back(dy);
                w.step.push_back(plane.step(dx, dy));
            }
    return w;
}

} // namespace algo::detail
