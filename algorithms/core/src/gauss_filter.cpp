#include "algorithms/core/gauss_filter.h"

#include "algorithms/core/row_workers.h"
#include "count_check.h"
#include "float_math.h"
#include "lane_kernels.h"
#include "row_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using algo::detail::normalised;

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
        k.w[std::size_t(t + k.hw)] = ft * ft <= c2 ? algo::detail::exp_float(-(a * a)) : 0.0f;
    }
    for (float x : k.w)
        k.full_sum += x;
    return k;
}

// One iteration streams down the rows of each band: the column pass of row y
// reads the data rows y - hw .. y + hw, and the row pass turns its result into
// the new row y. One object per worker.
class gauss_rows {
  public:
    gauss_rows(float_store &data, const bool_store &bkgr, const bool_store &roi, const kernel &k,
               const algo::detail::skipped_rows &skipped)
        : _data(data), _bkgr(bkgr), _roi(roi), _k(k), _nx(data.size[0]), _ny(data.size[1]),
          _hw(k.hw), _lanes(algo::detail::lane_kernels_for_this_processor()), _w(k.w.data() + k.hw),
          _column_skips(std::size_t(_nx)), _column_full(std::size_t(_nx)),
          _row_full(std::size_t(_nx)), _run(std::size_t(_nx)), _sums(std::size_t(_nx)),
          _mid(std::size_t(_nx)), _rows(std::size_t(2 * _hw + 1)), _skipped(skipped) {}

    void band(algo::detail::banded_rows &bands, int band) {
        // Skipped pixels per column among the window's rows inside the image,
        // as they stand before the band's first row adds and drops its rows.
        const int y0 = bands.first(band);
        std::fill(_column_skips.begin(), _column_skips.end(), 0);
        for (int y = std::max(y0 - _hw - 1, 0); y <= std::min(y0 + _hw - 1, _ny - 1); ++y)
            count_row(y, 1);
        bands.rewrite_band(_data, band, _ring, [&](int y, float *out) {
            if (y + _hw < _ny)
                count_row(y + _hw, 1);
            if (y - _hw - 1 >= 0)
                count_row(y - _hw - 1, -1);
            column_pass(y);
            row_pass(y, out);
        });
    }

  private:
    bool used(int x, int y) const { return algo::processed(_bkgr(x, y), _roi(x, y)); }

    void count_row(int y, int delta) {
        if (_skipped.in(y, y + 1) == 0)
            return;
        // The masks' bytes (0 or 1) as numbers, which the compiler turns into
        // lanes where it does not for bools.
        const auto *b = reinterpret_cast<const unsigned char *>(_bkgr.row(y));
        const auto *r = reinterpret_cast<const unsigned char *>(_roi.row(y));
        int *skips = _column_skips.data();
        const int nx = _nx;
        for (int x = 0; x < nx; ++x)
            skips[x] += ((r[x] & (b[x] ^ 1)) ^ 1) * delta;
    }

    // Column pass of row y into _mid.
    void column_pass(int y) {
        const float *own = _data.row(y);
        const bool interior = y >= _hw && y + _hw < _ny;
        if (interior) {
            for (int t = 0; t <= 2 * _hw; ++t)
                _rows[std::size_t(t)] = _data.row(y - _hw + t);
            _lanes.weighted_sum(_rows.data(), _w - _hw, 2 * _hw + 1, _sums.data(), 0, _nx);
            if (_skipped.in(y - _hw, y + _hw + 1) == 0) { // every pixel has every tap
                full_range(own, _mid.data(), 0, _nx);
                return;
            }
        }
        {
            // Locals: the byte stores could alias the members.
            std::uint8_t *full = _column_full.data();
            const int *skips = _column_skips.data();
            const int nx = _nx;
            for (int x = 0; x < nx; ++x)
                full[x] = interior && skips[x] == 0;
        }
        finish(y, _column_full.data(), own, _mid.data(), [&](int x) {
            float s = 0, sw = 0;
            const int t0 = std::max(-_hw, -y), t1 = std::min(_hw, _ny - 1 - y);
            for (int t = t0; t <= t1; ++t)
                if (used(x, y + t)) {
                    s += _w[t] * _data.row(y + t)[x];
                    sw += _w[t];
                }
            return normalised(s, sw, own[x]);
        });
    }

    // Row pass of _mid (row y) into out.
    void row_pass(int y, float *out) {
        const float *r = _mid.data();
        const bool *b = _bkgr.row(y);
        const bool *m = _roi.row(y);
        auto partial = [&](int x) {
            float s = 0, sw = 0;
            const int t0 = std::max(-_hw, -x), t1 = std::min(_hw, _nx - 1 - x);
            for (int t = t0; t <= t1; ++t)
                if (algo::processed(b[x + t], m[x + t])) {
                    s += _w[t] * r[x + t];
                    sw += _w[t];
                }
            return normalised(s, sw, r[x]);
        };
        if (2 * _hw < _nx) {
            // Tap t of pixel x reads r[x - hw + t]: each tap's row is the row shifted.
            for (int t = 0; t <= 2 * _hw; ++t)
                _rows[std::size_t(t)] = r - _hw + t;
            _lanes.weighted_sum(_rows.data(), _w - _hw, 2 * _hw + 1, _sums.data(), _hw, _nx - _hw);
            if (_skipped.in(y, y + 1) == 0) { // every pixel has every tap but near the ends
                for (int x = 0; x < _hw; ++x)
                    out[x] = partial(x);
                full_range(r, out, _hw, _nx - _hw);
                for (int x = _nx - _hw; x < _nx; ++x)
                    out[x] = partial(x);
                return;
            }
        }
        {
            // A pixel has every tap when the n = 2 hw + 1 pixels from x - hw
            // are processed and inside the row: e(s) = the AND of the flags
            // from s over widths doubling up to P, the largest power of two
            // up to n, then two windows of P cover the n.
            std::uint8_t *e = _run.data(), *full = _row_full.data();
            const auto *bb = reinterpret_cast<const unsigned char *>(b);
            const auto *mm = reinterpret_cast<const unsigned char *>(m);
            const int nx = _nx, hw = _hw, n = 2 * hw + 1;
            for (int x = 0; x < nx; ++x)
                e[x] = std::uint8_t(mm[x] & (bb[x] ^ 1));
            int width = 1;
            for (; 2 * width <= n; width *= 2) {
                for (int x = 0; x + width < nx; ++x)
                    e[x] &= e[x + width];
                std::fill(e + std::max(nx - width, 0), e + nx, std::uint8_t(0));
            }
            std::fill(full, full + nx, std::uint8_t(0));
            for (int x = hw; x + hw < nx; ++x)
                full[x] = e[x - hw] & e[x - hw + n - width];
        }
        finish(y, _row_full.data(), r, out, partial);
    }

    // Pixels x0 .. x1 - 1 all have every tap: results from their sums.
    void full_range(const float *own, float *out, int x0, int x1) {
        if (double(_k.full_sum) > 1.0e-10)
            _lanes.normalise(_sums.data() + x0, own + x0, out + x0, x1 - x0, _k.full_sum);
        else
            std::copy(own + x0, own + x1, out + x0);
    }

    // The results of a row: pixels with every tap from their sums, runs of them
    // across the lanes; the others tap by tap through `partial(x)`; pixels not
    // processed keep their values.
    template <class Partial>
    void finish(int y, const std::uint8_t *full, const float *own, float *out, Partial partial) {
        const bool *b = _bkgr.row(y);
        const bool *m = _roi.row(y);
        const bool sum_ok = double(_k.full_sum) > 1.0e-10;
        const int nx = _nx;
        std::copy_n(own, nx, out); // what the pixels not processed keep
        int x = 0;
        while ((x = algo::next_processed(b, m, x, nx)) < nx) {
            if (sum_ok && full[x]) {
                int end = x + 1;
                while (end < nx && full[end])
                    ++end;
                full_range(own, out, x, end);
                x = end;
                continue;
            }
            if (full[x])
                out[x] = normalised(_sums[std::size_t(x)], _k.full_sum, own[x]);
            else
                out[x] = partial(x);
            ++x;
        }
    }

    float_store &_data;
    const bool_store &_bkgr, &_roi;
    const kernel &_k;
    const int _nx, _ny, _hw;
    const algo::detail::lane_kernels &_lanes;
    const float *_w;                // w[t], t = -hw .. hw
    std::vector<int> _column_skips; // skipped pixels per column in the window's rows
    std::vector<std::uint8_t> _column_full, _row_full;
    std::vector<std::uint8_t> _run; // the row's window flags
    std::vector<float> _sums, _mid;
    std::vector<const float *> _rows; // one per tap
    std::vector<float> _ring;
    const algo::detail::skipped_rows &_skipped;
};

} // namespace

void gauss_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                  float diameter) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    if (iterations <= 0 || nx == 0 || ny == 0)
        return;
    const kernel k = make_kernel(diameter, std::max(nx, ny));
    const algo::detail::skipped_rows skipped(&bkgr, &roi, ny);
    algo::detail::banded_passes<gauss_rows>(data, k.hw, iterations, 4 * k.hw + 4, [&] {
        return std::make_unique<gauss_rows>(data, bkgr, roi, k, skipped);
    });
}

int algo::detail::gauss_half_width(float diameter, int reach) {
    return make_kernel(diameter, reach).hw;
}

void gauss_filter_fast(float_store &data, const bool_store &bkgr, const bool_store &roi,
                       int iterations, float diameter) {
    gauss_filter(data, bkgr, roi, iterations, diameter);
}
