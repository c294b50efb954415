#include "algorithms/morphology/foreground.h"

#include "algorithms/core/gauss_filter.h"
#include "count_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "api/wide_loops.h"

// Each step only changes pixels next to those the step before changed, so
// after the first step a step looks only there: the expansion scans, in each
// row, the columns next to the last ring's pixels in that row and the rows
// beside it; the thinning follows a list of the last ring. The same pixels
// change as in whole-image scans, and every value still comes from the
// stores as they stood when its step began.

namespace {

using byte = std::uint8_t;

struct offset {
    int dx, dy;
};
// In this order, which fixes the order of the sums.
constexpr offset eight[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr offset outer_ring[16] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                   {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                   {-1, 2},  {0, 2},   {1, 2},  {2, 2}};

// Flags of row 1 of three rows b (background) and r (ROI): c[x] for x = a
// ... e marks the columns of the three rows that hold a pulling pixel, then
// out[x] for x = x0 ... x1 the pixels of the middle row that may move and
// have one beside them (c[-1] and c[nx] hold the outside).
template <bool Grow>
inline void flag_rows_of(const byte *const *b, const byte *const *r, int a, int e, int x0, int x1,
                         byte *__restrict c, byte *__restrict out) {
    const byte *b0 = b[0], *b1 = b[1], *b2 = b[2], *r0 = r[0], *r1 = r[1], *r2 = r[2];
    for (int x = a; x <= e; ++x) {
        if constexpr (Grow)
            c[x] = (r0[x] & (b0[x] ^ 1)) | (r1[x] & (b1[x] ^ 1)) | (r2[x] & (b2[x] ^ 1));
        else
            c[x] = b0[x] | b1[x] | b2[x];
    }
    for (int x = x0; x <= x1; ++x) {
        const byte moves = Grow ? r1[x] & b1[x] : r1[x] & (b1[x] ^ 1);
        out[x] = moves & (c[x - 1] | c[x] | c[x + 1]);
    }
}

QOR_WIDE_LOOPS void flag_rows(const byte *const *b,
                                                                 const byte *const *r, int a, int e,
                                                                 int x0, int x1, byte *c, byte *out,
                                                                 bool grow) {
    if (grow)
        flag_rows_of<true>(b, r, a, e, x0, x1, c, out);
    else
        flag_rows_of<false>(b, r, a, e, x0, x1, c, out);
}

// The pixels that may move in a step, one row at a time: growing, background
// pixels of the ROI with a foreground pixel among their eight neighbours;
// shrinking, foreground pixels with a background pixel or the outside of the
// image among them. Rows beyond the image read as background outside the
// ROI, which pulls when shrinking and not when growing.
template <bool Grow> class movers {
  public:
    movers(const bool_store &bkgr, const bool_store &roi)
        : _bkgr(bkgr), _roi(roi), _nx(bkgr.size[0]), _ny(bkgr.size[1]), _set(std::size_t(_nx), 1),
          _clear(std::size_t(_nx), 0), _column(std::size_t(_nx) + 2, Grow ? 0 : 1),
          _flags(std::size_t(_nx) + 8, 0) {}

    // Calls f(x) for each pixel of row y between x0 and x1 that may move.
    template <class F> void row(int y, int x0, int x1, F f) {
        const bool *b[3], *r[3];
        for (int k = 0; k < 3; ++k) {
            const int yy = y - 1 + k;
            const bool inside = yy >= 0 && yy < _ny;
            b[k] = inside ? _bkgr.row(yy) : reinterpret_cast<const bool *>(_set.data());
            r[k] = inside ? _roi.row(yy) : reinterpret_cast<const bool *>(_clear.data());
        }
        flag(b, r, std::max(x0 - 1, 0), std::min(x1 + 1, _nx - 1), x0, x1);
        // Mostly clear: skip eight at a time.
        for (int x = x0; x <= x1; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, _flags.data() + x, sizeof word);
            if (word == 0)
                continue;
            for (int k = x; k <= std::min(x + 7, x1); ++k)
                if (_flags[std::size_t(k)])
                    f(k);
        }
    }

  private:
    void flag(const bool *const *b, const bool *const *r, int a, int e, int x0, int x1) {
        flag_rows(reinterpret_cast<const byte *const *>(b),
                  reinterpret_cast<const byte *const *>(r), a, e, x0, x1, _column.data() + 1,
                  _flags.data(), Grow);
        // Leave no stale flags for the words read past x1.
        std::fill(_flags.data() + x1 + 1, _flags.data() + std::min(x1 + 9, _nx + 8), byte(0));
    }

    const bool_store &_bkgr, &_roi;
    const int _nx, _ny;
    std::vector<byte> _set, _clear, _column, _flags;
};

class expansion {
  public:
    expansion(float_store &data, bool_store &bkgr, const bool_store &roi, int mode, int smoothing)
        : _data(data), _bkgr(bkgr), _roi(roi), _nx(data.size[0]), _ny(data.size[1]),
          _stride(data.stride[1]), _wide(mode == 1), _smoothing(smoothing), _movers(bkgr, roi),
          _lo(std::size_t(_ny), 0), _hi(std::size_t(_ny), _nx - 1) {}

    void run(int steps) {
        for (int s = 0; s < steps; ++s)
            if (!step())
                return;
    }

  private:
    struct fill {
        int x, y;
        float value;
    };

    // The mean of the foreground around (x, y); false when none of its eight
    // neighbours is foreground. Away from the edges no neighbour needs a
    // bounds test, and a neighbour that is not foreground adds 0, which
    // leaves the sum as it is (it starts at +0 and so never becomes -0).
    bool mean_around(int x, int y, float &mean) const {
        if (x >= 2 && y >= 2 && x < _nx - 2 && y < _ny - 2)
            return mean_of<false>(x, y, mean);
        return mean_of<true>(x, y, mean);
    }

    template <bool Edge> bool mean_of(int x, int y, float &mean) const {
        const std::ptrdiff_t at = x + std::ptrdiff_t(y) * _stride;
        const float *d = _data.data + at;
        const bool *b = _bkgr.data + at, *r = _roi.data + at;
        float sum = 0;
        int count = 0;
        auto take = [&](const offset &o) {
            if (Edge && (x + o.dx < 0 || x + o.dx >= _nx || y + o.dy < 0 || y + o.dy >= _ny))
                return;
            const std::ptrdiff_t k = o.dx + o.dy * _stride;
            const bool foreground = r[k] & !b[k];
            sum += foreground ? d[k] : 0.0f;
            count += foreground;
        };
        for (const offset &o : eight)
            take(o);
        if (count == 0)
            return false;
        if (_wide)
            for (const offset &o : outer_ring)
                take(o);
        mean = sum / float(count);
        return true;
    }

    // False when the step fills nothing, and so would every later one.
    bool step() {
        _fills.clear();
        for (int y = 0; y < _ny; ++y)
            if (_lo[std::size_t(y)] <= _hi[std::size_t(y)])
                _movers.row(y, _lo[std::size_t(y)], _hi[std::size_t(y)], [&](int x) {
                    float mean;
                    if (mean_around(x, y, mean))
                        _fills.push_back({x, y, mean});
                });
        if (_fills.empty())
            return false;
        if (_smoothing > 0)
            smooth();
        // The next step looks within one pixel of this ring.
        std::fill(_lo.begin(), _lo.end(), _nx);
        std::fill(_hi.begin(), _hi.end(), -1);
        for (const fill &f : _fills) {
            _data(f.x, f.y) = f.value;
            _bkgr(f.x, f.y) = false;
            for (int y = std::max(f.y - 1, 0); y <= std::min(f.y + 1, _ny - 1); ++y) {
                _lo[std::size_t(y)] = std::min(_lo[std::size_t(y)], std::max(f.x - 1, 0));
                _hi[std::size_t(y)] = std::max(_hi[std::size_t(y)], std::min(f.x + 1, _nx - 1));
            }
        }
        return true;
    }

    // The new values through the Gaussian, with only the new ring processed:
    // the kept mask stands in for the background and the new mask for the ROI.
    // A result comes from the processed pixels within the Gaussian's reach h
    // alone, so the ring is smoothed in tiles, each cut out of the working
    // stores with a margin of h: a thin ring costs its tiles, not the image.
    void smooth() {
        if (_values.empty()) {
            _values.resize(_nx, _ny);
            _values.fill(0.0f);
            _kept.resize(_nx, _ny);
            _kept.fill(true);
            _new.resize(_nx, _ny);
            _new.fill(false);
        }
        for (const fill &f : _fills) {
            _values(f.x, f.y) = f.value;
            _kept(f.x, f.y) = false;
            _new(f.x, f.y) = true;
        }
        const float diameter = float(double(_smoothing) + 0.5);
        const double k = diameter <= 3.0f ? 3.0 : diameter <= 7.0f ? 2.0 : 1.0;
        const double reach = std::max(std::floor(std::trunc(k * diameter + 0.5) / 2), 2.0);
        if (reach > tile / 2) {
            gauss_filter(_values, _kept, _new, 1, diameter);
            for (fill &f : _fills)
                f.value = _values(f.x, f.y);
        } else {
            smooth_in_tiles(diameter, int(reach));
        }
        for (const fill &f : _fills) {
            _values(f.x, f.y) = 0.0f;
            _kept(f.x, f.y) = true;
            _new(f.x, f.y) = false;
        }
    }

    // The fills are in row order: each band of tile rows is one run of them,
    // which goes into its tiles by column.
    void smooth_in_tiles(float diameter, int h) {
        const int columns = (_nx + tile - 1) / tile;
        std::vector<std::size_t> first(std::size_t(columns) + 1);
        std::size_t begin = 0;
        while (begin < _fills.size()) {
            const int band = _fills[begin].y / tile;
            std::size_t end = begin;
            std::fill(first.begin(), first.end(), 0);
            while (end < _fills.size() && _fills[end].y / tile == band)
                ++first[std::size_t(_fills[end++].x / tile) + 1];
            for (int c = 0; c < columns; ++c)
                first[std::size_t(c) + 1] += first[std::size_t(c)];
            _order.resize(end - begin);
            std::vector<std::size_t> next(first.begin(), first.end() - 1);
            for (std::size_t i = begin; i < end; ++i)
                _order[next[std::size_t(_fills[i].x / tile)]++] = i;
            for (int c = 0; c < columns; ++c)
                if (first[std::size_t(c)] < first[std::size_t(c) + 1])
                    smooth_tile(c * tile, band * tile, diameter, h, first[std::size_t(c)],
                                first[std::size_t(c) + 1]);
            begin = end;
        }
    }

    // The fills _order[from .. to) of the tile at (x0, y0).
    void smooth_tile(int x0, int y0, float diameter, int h, std::size_t from, std::size_t to) {
        const int cx = std::max(x0 - h, 0), cy = std::max(y0 - h, 0);
        const int w = std::min(x0 + tile + h, _nx) - cx, rows = std::min(y0 + tile + h, _ny) - cy;
        const std::size_t n = std::size_t(w) * rows;
        if (_tile_values.size() < n) {
            _tile_values.resize(n);
            _tile_kept.resize(n);
            _tile_new.resize(n);
        }
        for (int y = 0; y < rows; ++y) {
            const std::size_t at = std::size_t(y) * w;
            std::copy_n(_values.row(cy + y) + cx, w, _tile_values.data() + at);
            std::copy_n(_kept.row(cy + y) + cx, w, _tile_kept.data() + at);
            std::copy_n(_new.row(cy + y) + cx, w, _tile_new.data() + at);
        }
        float_store values(w, rows, _tile_values.data());
        const bool_store kept(w, rows, reinterpret_cast<bool *>(_tile_kept.data()));
        const bool_store fresh(w, rows, reinterpret_cast<bool *>(_tile_new.data()));
        gauss_filter(values, kept, fresh, 1, diameter);
        for (std::size_t i = from; i < to; ++i) {
            fill &f = _fills[_order[i]];
            f.value = values(f.x - cx, f.y - cy);
        }
    }

    static constexpr int tile = 64;

    float_store &_data;
    bool_store &_bkgr;
    const bool_store &_roi;
    const int _nx, _ny;
    const std::ptrdiff_t _stride;
    const bool _wide;
    const int _smoothing;
    movers<true> _movers;
    std::vector<int> _lo, _hi; // the columns to look at in each row
    std::vector<fill> _fills;
    float_store _values;
    bool_store _kept, _new;
    std::vector<std::size_t> _order;
    std::vector<float> _tile_values;
    std::vector<byte> _tile_kept, _tile_new;
};

} // namespace

void foreground_expansion(float_store &data, bool_store &background, const bool_store &roi,
                          int steps, int mode, int smoothing) {
    algo::detail::require_masks(data, background, roi);
    if (steps <= 0 || data.count == 0)
        return;
    expansion(data, background, roi, mode, smoothing).run(steps);
}

void foreground_thinning(const float_store &data, bool_store &background, const bool_store &roi,
                         int depth) {
    algo::detail::require_masks(data, background, roi);
    if (depth <= 0 || !mask_any_set(background))
        return;
    const int nx = data.size[0], ny = data.size[1];
    struct pixel {
        int x, y;
    };
    std::vector<pixel> ring, next;
    movers<false> first(background, roi);
    for (int y = 0; y < ny; ++y)
        first.row(y, 0, nx - 1, [&](int x) { ring.push_back({x, y}); });
    for (const pixel &p : ring)
        background(p.x, p.y) = true;
    // A foreground pixel next to a pixel of the last ring joins the next one
    // at once; nothing else decides whether its neighbours join.
    for (int step = 1; step < depth && !ring.empty(); ++step) {
        next.clear();
        for (const pixel &p : ring)
            for (const offset &o : eight) {
                const int x = p.x + o.dx, y = p.y + o.dy;
                if (x >= 0 && x < nx && y >= 0 && y < ny && roi(x, y) && !background(x, y)) {
                    background(x, y) = true;
                    next.push_back({x, y});
                }
            }
        ring.swap(next);
    }
}
