#include "algorithms/binary_fill.h"

#include "algorithms/quiet_mode.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using byte = std::uint8_t;

// Bool rows as bytes (0 or 1), so the loops run on vectors.
const byte *bytes(const bool *p) {
    return reinterpret_cast<const byte *>(p);
}
byte *bytes(bool *p) {
    return reinterpret_cast<byte *>(p);
}

// The ROI's non-background pixels, 1 per byte, inside a margin of zeros.
class source_plane {
  public:
    source_plane(int nx, int ny, int margin)
        : _stride(std::size_t(nx) + 2 * std::size_t(margin)), _margin(margin),
          _cells(_stride * (std::size_t(ny) + 2 * std::size_t(margin)), 0) {}

    byte *row(int y) {
        return _cells.data() + std::size_t(y + _margin) * _stride + std::size_t(_margin);
    }
    const byte *row(int y) const {
        return _cells.data() + std::size_t(y + _margin) * _stride + std::size_t(_margin);
    }

    // Cells 1 where the mask is false (and, with a ROI, the ROI true); returns
    // whether any cell is 1.
    bool take(const bool_store &mask, const bool_store *roi) {
        byte any = 0;
        for (int y = 0; y < mask.size[1]; ++y) {
            const byte *m = bytes(mask.row(y));
            const byte *r = roi ? bytes(roi->row(y)) : nullptr;
            byte *s = row(y);
            for (int x = 0; x < mask.size[0]; ++x) {
                s[x] = byte(m[x] ^ 1u) & (r ? r[x] : byte(1));
                any |= s[x];
            }
        }
        return any != 0;
    }

  private:
    std::size_t _stride;
    int _margin;
    std::vector<byte> _cells;
};

// mask &= !(reach & roi) over one row; whether anything changed.
bool clear_reached(bool *mask_row, const byte *reach, const bool *roi_row, int nx) {
    byte *m = bytes(mask_row);
    const byte *r = bytes(roi_row);
    byte changed = 0;
    for (int x = 0; x < nx; ++x) {
        const byte hit = reach[x] & r[x] & m[x];
        changed |= hit;
        m[x] = m[x] & byte(hit ^ 1u);
    }
    return changed != 0;
}

// Per source row, the distance from each column to the row's nearest source,
// at most `far`; rows without a source are left at far.
template <class D>
void row_distances(const source_plane &s, int nx, int ny, D far, std::vector<D> &dist) {
    dist.assign(std::size_t(nx) * std::size_t(ny), far);
    for (int y = 0; y < ny; ++y) {
        const byte *c = s.row(y);
        D *d = dist.data() + std::size_t(y) * std::size_t(nx);
        std::int64_t last = -1;
        for (int x = 0; x < nx; ++x) {
            if (c[x])
                last = x;
            if (last >= 0)
                d[x] = D(std::min<std::int64_t>(x - last, far));
        }
        last = -1;
        for (int x = nx - 1; x >= 0; --x) {
            if (c[x])
                last = x;
            if (last >= 0)
                d[x] = std::min(d[x], D(std::min<std::int64_t>(last - x, far)));
        }
    }
}

// A pixel is reached when some row dy of the disc has a source within the
// disc's half-width of that row.
template <class D>
void fill_rows(bool_store &mask, const bool_store &roi, const std::vector<int> &half,
               const source_plane &s, D far) {
    const int nx = mask.size[0], ny = mask.size[1], r = int(half.size()) - 1;
    std::vector<D> dist;
    row_distances(s, nx, ny, far, dist);
    std::vector<byte> reach(static_cast<std::size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        std::fill(reach.begin(), reach.end(), 0);
        for (int dy = std::max(-r, -y); dy <= std::min(r, ny - 1 - y); ++dy) {
            const int w = half[std::size_t(std::abs(dy))];
            if (w < 0)
                continue;
            const D lim = D(w);
            const D *__restrict d = dist.data() + std::size_t(y + dy) * std::size_t(nx);
            byte *__restrict out = reach.data();
            for (int x = 0; x < nx; ++x)
                out[x] |= byte(d[x] <= lim);
        }
        clear_reached(mask.row(y), reach.data(), roi.row(y), nx);
    }
}

// Counts of non-background pixels along one line direction at every pixel of a
// row, with the image's outside as background.
struct line_direction {
    int sx, sy;
};
constexpr line_direction mending_lines[4] = {{-1, 0}, {0, -1}, {1, -1}, {-1, -1}};

// Positions j = -h .. h, j != 0, of the line through (x, y) outside the image.
int outside(int d, int h, int x, int y, int nx, int ny) {
    auto beyond = [h](int room) { return std::max(0, h - room); };
    const int right = nx - 1 - x, below = ny - 1 - y;
    switch (d) {
    case 0:
        return beyond(x) + beyond(right);
    case 1:
        return beyond(y) + beyond(below);
    case 2:
        return beyond(std::min(right, y)) + beyond(std::min(x, below));
    default:
        return beyond(std::min(x, y)) + beyond(std::min(right, below));
    }
}

template <class C> bool mending_pass(bool_store &mask, int h, source_plane &w) {
    const int nx = mask.size[0], ny = mask.size[1];
    w.take(mask, nullptr);
    std::vector<C> count(std::size_t(nx) * 4);
    bool changed = false;
    std::vector<byte> reach(static_cast<std::size_t>(nx));
    for (int y = 0; y < ny; ++y) {
        for (int d = 0; d < 4; ++d) {
            const line_direction s = mending_lines[d];
            C *__restrict c = count.data() + std::size_t(d) * std::size_t(nx);
            std::fill_n(c, nx, C(0));
            for (int j = -h; j <= h; ++j) {
                if (j == 0)
                    continue;
                const byte *__restrict src = w.row(y + j * s.sy) + j * s.sx;
                for (int x = 0; x < nx; ++x)
                    c[x] = C(c[x] + src[x]);
            }
        }
        // Away from the edges every limit is h.
        const bool inner_row = y >= h && y < ny - h;
        const int x0 = inner_row ? std::min(h, nx) : nx;
        const int x1 = inner_row ? std::max(x0, nx - h) : nx;
        auto edge_hit = [&](int x) {
            byte hit = 0;
            for (int d = 0; d < 4 && !hit; ++d) {
                const int limit = std::max(0, h - outside(d, h, x, y, nx, ny));
                hit = int(count[std::size_t(d) * std::size_t(nx) + std::size_t(x)]) > limit;
            }
            reach[std::size_t(x)] = hit;
        };
        for (int x = 0; x < x0; ++x)
            edge_hit(x);
        {
            const C *__restrict c0 = count.data(), *__restrict c1 = c0 + nx;
            const C *__restrict c2 = c1 + nx, *__restrict c3 = c2 + nx;
            byte *__restrict out = reach.data();
            const C lim = C(h);
            for (int x = x0; x < x1; ++x)
                out[x] = byte((c0[x] > lim) | (c1[x] > lim) | (c2[x] > lim) | (c3[x] > lim));
        }
        for (int x = x1; x < nx; ++x)
            edge_hit(x);
        byte *m = bytes(mask.row(y));
        for (int x = 0; x < nx; ++x) {
            changed |= (reach[std::size_t(x)] & m[x]) != 0;
            m[x] &= byte(reach[std::size_t(x)] ^ 1u);
        }
    }
    return changed;
}

// Runs f with the whole mask negated before and after.
template <class F> void negated(bool_store &mask, F f) {
    invert_mask(mask);
    struct restore {
        bool_store &m;
        ~restore() { invert_mask(m); }
    } back{mask};
    f();
}

} // namespace

void binary_fill_4conn(bool_store &mask, const bool_store &roi, float radius) {
    algo::detail::require_masks(mask, mask, roi);
    // A radius that is not a number would make the window size undefined.
    if (!std::isfinite(radius) || radius < 0.0f)
        return;
    const int nx = mask.size[0], ny = mask.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    // Offsets past the image's larger side never land inside it.
    const int reach_max = std::max(nx, ny) - 1;
    const int r = int(std::min(std::trunc(double(radius) + 0.5), double(reach_max)));
    std::vector<int> half(std::size_t(r) + 1, -1);
    for (int dy = 0; dy <= r; ++dy)
        for (int dx = 0; dx <= r; ++dx) {
            const std::int64_t s = std::int64_t(dx) * dx + std::int64_t(dy) * dy;
            if (radius >= std::sqrt(float(s)))
                half[std::size_t(dy)] = dx;
        }
    source_plane s(nx, ny, 0);
    if (!s.take(mask, &roi))
        return;
    if (reach_max < std::numeric_limits<std::uint16_t>::max())
        fill_rows<std::uint16_t>(mask, roi, half, s, std::numeric_limits<std::uint16_t>::max());
    else
        fill_rows<std::uint32_t>(mask, roi, half, s, std::numeric_limits<std::uint32_t>::max());
}

void binary_fill_4conn_inverted(bool_store &mask, const bool_store &roi, float radius) {
    algo::detail::require_masks(mask, mask, roi);
    negated(mask, [&] { binary_fill_4conn(mask, roi, radius); });
}

void binary_mending(bool_store &mask, int length, int iterations) {
    const int nx = mask.size[0], ny = mask.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    // Beyond the image's larger side every limit is 0 whatever h is.
    const int h = std::min(length / 2, std::max(nx, ny));
    if (h < 1)
        return;
    source_plane w(nx, ny, h);
    // A pass that changes nothing would be repeated unchanged.
    for (int it = 0; it < iterations; ++it) {
        const bool changed = 2 * h <= 255 ? mending_pass<byte>(mask, h, w)
                                          : mending_pass<std::int32_t>(mask, h, w);
        if (!changed)
            break;
    }
}

void binary_mending_inverted(bool_store &mask, int length, int iterations) {
    negated(mask, [&] { binary_mending(mask, length, iterations); });
}

void binary_spreading(bool_store &mask, const bool_store &roi, int radius, int connectivity) {
    algo::detail::require_masks(mask, mask, roi);
    if (connectivity != 4 && connectivity != 8) {
        algo::report("Connectivity May be Only 4 or 8");
        return;
    }
    const int nx = mask.size[0], ny = mask.size[1];
    if (nx <= 0 || ny <= 0)
        return;
    source_plane s(nx, ny, 1);
    std::vector<byte> across(std::size_t(nx) * 3), reach(static_cast<std::size_t>(nx));
    // A pass that changes nothing would be repeated unchanged.
    for (int it = 0; it < radius; ++it) {
        if (!s.take(mask, &roi))
            return;
        bool changed = false;
        // across holds, for rows y - 1, y and y + 1, each cell or'ed with its
        // left and right neighbours (connectivity 8) or the cell alone (4).
        auto across_row = [&](int y) {
            byte *__restrict a = across.data() + std::size_t((y + 3) % 3) * std::size_t(nx);
            const byte *__restrict c = s.row(y);
            if (connectivity == 8 && y >= 0 && y < ny)
                for (int x = 0; x < nx; ++x)
                    a[x] = c[x - 1] | c[x] | c[x + 1];
            else
                for (int x = 0; x < nx; ++x)
                    a[x] = c[x];
        };
        across_row(-1);
        across_row(0);
        for (int y = 0; y < ny; ++y) {
            across_row(y + 1);
            const byte *__restrict up = across.data() + std::size_t((y + 2) % 3) * std::size_t(nx);
            const byte *__restrict mid = across.data() + std::size_t(y % 3) * std::size_t(nx);
            const byte *__restrict down =
                across.data() + std::size_t((y + 1) % 3) * std::size_t(nx);
            const byte *__restrict c = s.row(y);
            byte *__restrict out = reach.data();
            if (connectivity == 8)
                for (int x = 0; x < nx; ++x)
                    out[x] = up[x] | mid[x] | down[x];
            else
                for (int x = 0; x < nx; ++x)
                    out[x] = up[x] | down[x] | c[x - 1] | c[x] | c[x + 1];
            changed |= clear_reached(mask.row(y), reach.data(), roi.row(y), nx);
        }
        if (!changed)
            return;
    }
}

void binary_spreading_inverted(bool_store &mask, const bool_store &roi, int radius,
                               int connectivity) {
    algo::detail::require_masks(mask, mask, roi);
    negated(mask, [&] { binary_spreading(mask, roi, radius, connectivity); });
}
