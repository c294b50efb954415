#include "algorithms/morphology/binary_fill.h"

#include "algorithms/core/quiet_mode.h"
#include "api/wide_loops.h"
#include "count_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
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

// Rows of the disc growth of the ROI's non-background pixels, from the top;
// half[|dy|] is the disc's half-width in row dy (-1: none). Source rows enter
// a ring as they come into reach, padded with zeros; level l of a ring row
// holds the or of 2^l consecutive cells, so each row of the disc is the or of
// two overlapping runs of one level. Rows are read from the mask before the
// growth writes them, as every row above the one returned is done with.
class disc_growth {
  public:
    disc_growth(const bool_store &mask, const bool_store &roi, std::vector<int> half)
        : _mask(mask), _roi(roi), _nx(mask.size[0]), _ny(mask.size[1]),
          _r(int(half.size()) - 1), _half(std::move(half)) {
        for (int &w : _half)
            w = std::min(w, _nx - 1); // wider runs reach no further cell
        _pad = std::max(0, *std::max_element(_half.begin(), _half.end()));
        _padded = _nx + 2 * _pad;
        _levels = level_of(_pad) + 1;
        _slots = std::min(2 * _r + 1, _ny);
        _ring.assign(std::size_t(_slots) * std::size_t(_levels) * std::size_t(_padded), 0);
        _out.resize(std::size_t(_nx));
        // A square is a run along the row, then a count of the 2r + 1 runs
        // over each column: rows enter at the bottom and leave at the top.
        _square = _r >= 1 && _r < 32767 &&
                  std::all_of(_half.begin(), _half.end(), [&](int w) { return w == _half[0]; });
        if (_square) {
            _runs.assign(std::size_t(2 * _r + 2) * std::size_t(_nx), 0);
            _count.assign(std::size_t(_nx), 0);
        }
    }

    // The cells of the next row that the disc of a source reaches.
    const byte *next() {
        const int y = _y++;
        for (const int last = std::min(y + _r, _ny - 1); _loaded <= last;)
            load(_loaded++);
        byte *__restrict out = _out.data();
        if (_square) {
            std::uint16_t *__restrict c = _count.data();
            if (y == 0)
                for (int ys = 0; ys <= std::min(_r, _ny - 1); ++ys)
                    count_run(ys, 1);
            else if (y + _r < _ny)
                count_run(y + _r, 1);
            if (y - _r - 1 >= 0)
                count_run(y - _r - 1, -1);
            for (int x = 0; x < _nx; ++x)
                out[x] = c[x] != 0;
            return out;
        }
        std::fill(_out.begin(), _out.end(), 0);
        for (int dy = std::max(-_r, -y); dy <= std::min(_r, _ny - 1 - y); ++dy) {
            const int w = _half[std::size_t(std::abs(dy))];
            if (w < 0)
                continue;
            const int l = level_of(w);
            const byte *row = level(y + dy, l) + _pad;
            const byte *__restrict a = row - w;
            const byte *__restrict b = row + w - (1 << l) + 1;
            for (int x = 0; x < _nx; ++x)
                out[x] |= a[x] | b[x];
        }
        return out;
    }

  private:
    static int level_of(int w) { return std::bit_width(unsigned(2 * w + 1)) - 1; }

    byte *run(int ys) {
        return _runs.data() + std::size_t(ys % (2 * _r + 2)) * std::size_t(_nx);
    }

    void count_run(int ys, int sign) {
        const byte *__restrict h = run(ys);
        std::uint16_t *__restrict c = _count.data();
        if (sign > 0)
            for (int x = 0; x < _nx; ++x)
                c[x] = std::uint16_t(c[x] + h[x]);
        else
            for (int x = 0; x < _nx; ++x)
                c[x] = std::uint16_t(c[x] - h[x]);
    }

    byte *level(int ys, int l) {
        return _ring.data() +
               (std::size_t(ys % _slots) * std::size_t(_levels) + std::size_t(l)) *
                   std::size_t(_padded);
    }

    void load(int ys) {
        byte *__restrict l0 = level(ys, 0) + _pad;
        const byte *__restrict m = bytes(_mask.row(ys));
        const byte *__restrict r = bytes(_roi.row(ys));
        for (int x = 0; x < _nx; ++x)
            l0[x] = byte(m[x] ^ 1u) & r[x];
        for (int l = 1; l < _levels; ++l) {
            const byte *__restrict a = level(ys, l - 1);
            byte *__restrict o = level(ys, l);
            const int step = 1 << (l - 1), n = _padded - (1 << l) + 1;
            for (int i = 0; i < n; ++i)
                o[i] = a[i] | a[i + step];
        }
        if (_square) {
            const int w = _half[0], l = level_of(w);
            const byte *row = level(ys, l) + _pad;
            const byte *__restrict a = row - w;
            const byte *__restrict b = row + w - (1 << l) + 1;
            byte *__restrict h = run(ys);
            for (int x = 0; x < _nx; ++x)
                h[x] = a[x] | b[x];
        }
    }

    const bool_store &_mask;
    const bool_store &_roi;
    int _nx, _ny, _r;
    std::vector<int> _half;
    int _pad = 0, _padded = 0, _levels = 1, _slots = 1;
    int _y = 0, _loaded = 0;
    std::vector<byte> _ring, _out;
    bool _square = false;
    std::vector<byte> _runs;            // the row runs of the last 2r + 2 rows
    std::vector<std::uint16_t> _count;  // runs over each column in reach
};

// One growth of the non-background pixels of the ROI by the disc, into the ROI.
QOR_WIDE_FLAT_LOOPS void grow_by_disc(bool_store &mask, const bool_store &roi, std::vector<int> half) {
    disc_growth g(mask, roi, std::move(half));
    for (int y = 0; y < mask.size[1]; ++y)
        clear_reached(mask.row(y), g.next(), roi.row(y), mask.size[0]);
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
    grow_by_disc(mask, roi, std::move(half));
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
    if (radius <= 0)
        return;
    // With the whole image in the ROI nothing bends the growth: its steps
    // add up to one square (8) or diamond (4) of the radius.
    if (!mask_any_clear(roi)) {
        const int k = std::min(radius, std::max(nx, ny) - 1);
        std::vector<int> half(std::size_t(k) + 1);
        for (int dy = 0; dy <= k; ++dy)
            half[std::size_t(dy)] = connectivity == 8 ? k : k - dy;
        grow_by_disc(mask, roi, std::move(half));
        return;
    }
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
