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
// at a time from the top. Source rows, asked for once each from the top, enter
// a ring as they come into reach, padded by q on both sides, with excluded
// pixels at the start value, so the clipped element needs no test. Level l of
// a ring row holds the extremum of 2^l consecutive values, so a run of any
// width is the pick of two overlapping level values. Extrema are exact, so
// this equals the plain fold.
template <class Op, class Source> class disc_sweep {
  public:
    disc_sweep(Source source, const bool_store &bkgr, const bool_store &roi,
               const std::vector<int> &half)
        : _source(source), _bkgr(bkgr), _roi(roi), _half(half), _nx(bkgr.size[0]),
          _ny(bkgr.size[1]), _q(int(half.size()) / 2), _padded(_nx + 2 * _q),
          _slots(std::min(2 * _q + 1, _ny)) {
        int top = 0;
        for (int w : half)
            top = std::max(top, w < 0 ? 0 : level_of(w));
        _levels = top + 1;
        _ring.resize(std::size_t(_slots) * _levels * _padded);
        _out.resize(std::size_t(_nx));
        _a.resize(half.size());
        _b.resize(half.size());
    }

    // The row after the one returned last.
    const float *next() {
        const int y = _y++;
        for (const int last = std::min(y + _q, _ny - 1); _loaded <= last;)
            load(_loaded++);
        // Each row of the disc is the pick of two runs of one level.
        int runs = 0;
        for (int dy = std::max(-_q, -y); dy <= std::min(_q, _ny - 1 - y); ++dy) {
            const int w = _half[dy + _q];
            if (w < 0)
                continue;
            const int l = level_of(w);
            const float *row = level(y + dy, l) + _q;
            _a[runs] = row - w;
            _b[runs] = row + w - (1 << l) + 1;
            ++runs;
        }
        // The centre row is always there; fold up to four rows per pass.
        for (int k = 0; k < runs; k += 4) {
            switch (std::min(4, runs - k)) {
            case 1:
                fold<1>(k);
                break;
            case 2:
                fold<2>(k);
                break;
            case 3:
                fold<3>(k);
                break;
            default:
                fold<4>(k);
                break;
            }
        }
        return _out.data();
    }

  private:
    // Folds rows k ... k + K - 1 of the disc into out (the first pass sets it).
    template <int K> void fold(int k) {
        float *__restrict out = _out.data();
        const float *__restrict a[K], *__restrict b[K];
        for (int i = 0; i < K; ++i)
            a[i] = _a[k + i], b[i] = _b[k + i];
        auto rows = [&](int x) {
            float v = Op::pick(a[0][x], b[0][x]);
            for (int i = 1; i < K; ++i)
                v = Op::pick(v, Op::pick(a[i][x], b[i][x]));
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
        return _ring.data() + (std::size_t(ys % _slots) * _levels + l) * _padded;
    }

    void load(int ys) {
        float *__restrict l0 = level(ys, 0);
        std::fill_n(l0, _q, Op::start);
        std::fill_n(l0 + _q + _nx, _q, Op::start);
        const float *__restrict s = _source(ys);
        const bool *__restrict b = _bkgr.row(ys);
        const bool *__restrict r = _roi.row(ys);
        for (int x = 0; x < _nx; ++x)
            l0[_q + x] =
                algo::detail::processed_or(b[x], r[x], Op::pick(Op::start, s[x]), Op::start);
        for (int l = 1; l < _levels; ++l) {
            const float *__restrict a = level(ys, l - 1);
            float *__restrict o = level(ys, l);
            const int step = 1 << (l - 1), n = _padded - (1 << l) + 1;
            for (int i = 0; i < n; ++i)
                o[i] = Op::pick(a[i], a[i + step]);
        }
    }

    Source _source;
    const bool_store &_bkgr;
    const bool_store &_roi;
    const std::vector<int> &_half;
    int _nx, _ny, _q, _padded, _slots, _levels = 1;
    int _y = 0, _loaded = 0;
    std::vector<float> _ring;
    std::vector<float> _out;
    std::vector<const float *> _a, _b; // the two runs of each row of the disc
};

} // namespace algo::detail
