#pragma once
// The extremum over a disc around every pixel of an image, row by row, for the
// grey-level morphology and the contour operators. The disc is given by the
// half-width of each of its rows.

#include "row_streams.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

namespace algo::detail {

// Maxima start at -1e30 and minima at 1e30; a value that does not beat the
// start (NaN included) never enters, so it can stand in for excluded pixels.
// pick keeps the first of equal values (+0 and -0), as a fold in the disc's
// row order does; any bracketing of the same sequence gives the same bits.
struct take_max {
    static constexpr float start = -1e30f;
    static float pick(float a, float b) { return b > a ? b : a; }
};
struct take_min {
    static constexpr float start = 1e30f;
    static float pick(float a, float b) { return b < a ? b : a; }
};

inline int level_of(int half_width) {
    return std::bit_width(unsigned(2 * half_width + 1)) - 1;
}

// The extremum over the disc of every pixel of a source image, one output row
// at a time from the top. Source rows, asked for once each from the top,
// enter as they come into reach, padded by q on both sides, with excluded
// pixels at the start value, so the clipped element needs no test. A small
// disc keeps, for each loaded row, its runs of the disc's few row widths, each
// read by several disc rows. A larger disc keeps levels: level l of a row
// holds the extremum of 2^l consecutive values, so a run of any width is the
// pick of two overlapping level values. Extrema are exact, so this equals the
// plain fold.
template <class Op, class Source> class disc_sweep {
  public:
    // The first row returned is first_row; the source is asked for rows from
    // first_row - q on.
    disc_sweep(Source source, const bool_store &bkgr, const bool_store &roi,
               const std::vector<int> &half, int first_row = 0)
        : _source(source), _bkgr(bkgr), _roi(roi), _nx(bkgr.size[0]), _ny(bkgr.size[1]),
          _q(int(half.size()) / 2), _padded(_nx + 2 * _q), _slots(std::min(2 * _q + 1, _ny)),
          _y(first_row), _loaded(std::max(0, first_row - _q)) {
        int top = 0;
        _width_index.assign(half.size(), -1);
        for (std::size_t i = 0; i < half.size(); ++i) {
            const int w = half[i];
            if (w < 0)
                continue;
            top = std::max(top, level_of(w));
            auto at = std::find(_widths.begin(), _widths.end(), w);
            _width_index[i] = int(at - _widths.begin());
            if (at == _widths.end())
                _widths.push_back(w);
        }
        _levels = top + 1;
        _runs =
            std::all_of(_widths.begin(), _widths.end(), [](int w) { return w <= direct_width; });
        if (_runs) {
            _ring.resize(std::size_t(_slots) * _widths.size() * std::size_t(_nx));
            _scratch.resize(std::size_t(_padded));
        } else {
            _ring.resize(std::size_t(_slots) * std::size_t(_levels) * std::size_t(_padded));
        }
        _out.resize(std::size_t(_nx));
        _from.resize(2 * half.size());
    }

    // The row after the one returned last.
    const float *next() {
        next(_out.data());
        return _out.data();
    }

    // The same into out (nx values).
    void next(float *out) {
        const int y = _y++;
        for (const int last = std::min(y + _q, _ny - 1); _loaded <= last;)
            load(_loaded++);
        // One run per row of the disc, or the two halves of each run.
        int n = 0;
        for (int dy = std::max(-_q, -y); dy <= std::min(_q, _ny - 1 - y); ++dy) {
            const int i = _width_index[std::size_t(dy + _q)];
            if (i < 0)
                continue;
            if (_runs) {
                _from[n++] = run(y + dy, i);
            } else {
                const int w = _widths[std::size_t(i)], l = level_of(w);
                const float *row = level(y + dy, l) + _q;
                _from[n++] = row - w;
                _from[n++] = row + w - (1 << l) + 1;
            }
        }
        // The centre row is always there; fold up to eight rows per pass.
        for (int k = 0; k < n; k += 8) {
            switch (std::min(8, n - k)) {
            case 1:
                fold<1>(out, k);
                break;
            case 2:
                fold<2>(out, k);
                break;
            case 3:
                fold<3>(out, k);
                break;
            case 4:
                fold<4>(out, k);
                break;
            case 5:
                fold<5>(out, k);
                break;
            case 6:
                fold<6>(out, k);
                break;
            case 7:
                fold<7>(out, k);
                break;
            default:
                fold<8>(out, k);
                break;
            }
        }
    }

  private:
    // Folds the rows _from[k ... k + K - 1] into out (the first pass sets it),
    // in their order.
    template <int K> void fold(float *__restrict out, int k) {
        const float *__restrict a[K];
        for (int i = 0; i < K; ++i)
            a[i] = _from[std::size_t(k + i)];
        auto rows = [&](int x) {
            float v = a[0][x];
            for (int i = 1; i < K; ++i)
                v = Op::pick(v, a[i][x]);
            return v;
        };
        if (k == 0)
            for (int x = 0; x < _nx; ++x)
                out[x] = rows(x);
        else
            for (int x = 0; x < _nx; ++x)
                out[x] = Op::pick(out[x], rows(x));
    }

    float *level(int ys, int l) {
        float *base = _runs ? _scratch.data()
                            : _ring.data() + std::size_t(ys % _slots) * std::size_t(_levels) *
                                                 std::size_t(_padded);
        return base + std::size_t(l) * std::size_t(_padded);
    }

    float *run(int ys, int i) {
        return _ring.data() +
               (std::size_t(ys % _slots) * _widths.size() + std::size_t(i)) * std::size_t(_nx);
    }

    // Runs of widths up to this are folded straight from the values.
    static constexpr int direct_width = 3;

    void load(int ys) {
        const float *__restrict s = _source(ys);
        const bool *__restrict b = _bkgr.row(ys);
        const bool *__restrict r = _roi.row(ys);
        const bool full = row_processed(b, r, _nx);
        if (_runs && full) {
            for (std::size_t i = 0; i < _widths.size(); ++i)
                direct_runs(s, 0, _nx - 1, _widths[i], run(ys, int(i)));
            return;
        }
        float *__restrict l0 = level(ys, 0);
        std::fill_n(l0, _q, Op::start);
        std::fill_n(l0 + _q + _nx, _q, Op::start);
        if (full)
            for (int x = 0; x < _nx; ++x)
                l0[_q + x] = Op::pick(Op::start, s[x]);
        else
            for (int x = 0; x < _nx; ++x)
                l0[_q + x] = processed_or(b[x], r[x], Op::pick(Op::start, s[x]), Op::start);
        if (_runs) {
            for (std::size_t i = 0; i < _widths.size(); ++i)
                direct_runs(l0 + _q, -_q, _nx - 1 + _q, _widths[i], run(ys, int(i)));
            return;
        }
        for (int l = 1; l < _levels; ++l) {
            const float *__restrict a = level(ys, l - 1);
            float *__restrict o = level(ys, l);
            const int step = 1 << (l - 1), n = _padded - (1 << l) + 1;
            for (int i = 0; i < n; ++i)
                o[i] = Op::pick(a[i], a[i + step]);
        }
    }

    // o[x] = the fold from the start value over s[x - w ... x + w] for x < nx,
    // where s holds values at first ... last: beyond them the start value
    // would never win, so the run is clipped there.
    void direct_runs(const float *__restrict s, int first, int last, int w, float *__restrict o) {
        auto clipped = [&](int x) {
            float m = Op::start;
            for (int k = std::max(x - w, first); k <= std::min(x + w, last); ++k)
                m = Op::pick(m, s[k]);
            return m;
        };
        // Inside [x0, x1) the whole run is there.
        const int x0 = std::clamp(first + w, 0, _nx), x1 = std::clamp(last - w + 1, x0, _nx);
        for (int x = 0; x < x0; ++x)
            o[x] = clipped(x);
        switch (w) {
        case 0:
            for (int x = x0; x < x1; ++x)
                o[x] = Op::pick(Op::start, s[x]);
            break;
        case 1:
            for (int x = x0; x < x1; ++x)
                o[x] = Op::pick(Op::pick(Op::pick(Op::start, s[x - 1]), s[x]), s[x + 1]);
            break;
        case 2:
            for (int x = x0; x < x1; ++x)
                o[x] = Op::pick(
                    Op::pick(Op::pick(Op::pick(Op::pick(Op::start, s[x - 2]), s[x - 1]), s[x]),
                             s[x + 1]),
                    s[x + 2]);
            break;
        default:
            for (int x = x0; x < x1; ++x) {
                float m = Op::start;
                for (int k = x - w; k <= x + w; ++k)
                    m = Op::pick(m, s[k]);
                o[x] = m;
            }
        }
        for (int x = x1; x < _nx; ++x)
            o[x] = clipped(x);
    }

    Source _source;
    const bool_store &_bkgr;
    const bool_store &_roi;
    int _nx, _ny, _q, _padded, _slots;
    int _y, _loaded;
    int _levels = 1;
    bool _runs = false;
    std::vector<int> _widths;      // distinct half-widths of the disc's rows
    std::vector<int> _width_index; // per disc row, its width in _widths or -1
    std::vector<float> _ring;
    std::vector<float> _scratch; // the padded values of the row being loaded
    std::vector<float> _out;
    std::vector<const float *> _from; // the rows folded into the next output row
};

} // namespace algo::detail
