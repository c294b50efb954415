#include "algorithms/core/median_filter.h"

#include "algorithms/core/sorting.h"
#include "count_check.h"
#include "lane_kernels.h"
#include "row_ring.h"
#include "square_median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The window: offsets in window order, and as element distances in the store.
struct window {
    std::vector<int> dx, dy;
    std::vector<std::ptrdiff_t> step;
    std::vector<int> half_row; // largest |dx| of the rows dy = -hw .. hw (circle)
    int hw = 0;
    int count() const { return int(dx.size()); }
};

// Offsets that cannot reach another pixel of an nx x ny image are left out;
// they never take part.
window make_window(int hw, bool circle, int nx, int ny) {
    window w;
    w.hw = hw;
    const float h = float(2 * std::int64_t(hw) + 1) * 0.5f;
    const float r2 = h * h;
    auto inside = [&](std::int64_t dx, std::int64_t dy) {
        return !circle || float(dx * dx + dy * dy) <= r2;
    };
    const int ry = int(std::min<std::int64_t>(hw, ny - 1));
    const int rx = int(std::min<std::int64_t>(hw, nx - 1));
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (inside(dx, dy)) {
                w.dx.push_back(dx);
                w.dy.push_back(dy);
                w.step.push_back(std::ptrdiff_t(dy) * nx + dx);
            }
    if (circle && hw <= 253)
        for (int dy = -hw; dy <= hw; ++dy) {
            int a = 0;
            while (a < hw && inside(a + 1, dy))
                ++a;
            w.half_row.push_back(a);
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

// The bands of a pass of either median over the rows, in place. One object
// per worker.
class median_rows {
  public:
    // Without masks every pixel of [hw, nx - hw) x [hw, ny - hw) takes the full
    // square; with them the processed pixels take their processed neighbours.
    median_rows(float_store &data, const bool_store *bkgr, const bool_store *roi, const window &w,
                const algo::detail::skipped_rows &skipped)
        : _data(data), _bkgr(bkgr), _roi(roi), _w(w), _nx(data.size[0]), _ny(data.size[1]),
          _lanes(algo::detail::lane_kernels_for_this_processor()),
          _blocks(algo::detail::has_selection_network(w.count(), (w.count() + 1) / 2 - 1)),
          _v(std::size_t(w.count()) + 1), _scratch(std::size_t(w.count()) + 1),
          _full(std::size_t(_nx)), _skipped(skipped) {
        // The circle's full windows: each row's used run through a pixel,
        // 1 + its shorter side (capped at 255), kept for the window's rows.
        _reach_rows = masked() && !w.half_row.empty() && 2 * w.hw < _nx && 2 * w.hw < _ny;
        if (_reach_rows) {
            _reach.resize(std::size_t(2 * w.hw + 1) * std::size_t(_nx));
            _reach_clean.resize(std::size_t(2 * w.hw + 1));
            _left.resize(std::size_t(_nx));
        }
    }

    void band(algo::detail::banded_rows &bands, int band) {
        // Row y adds the runs of row y + hw to the ring; the window of the
        // band's first row y0 takes those of rows y0 - hw .. y0 + hw - 1 too.
        if (_reach_rows) {
            const int y0 = bands.first(band);
            for (int y = std::max(y0 - _w.hw, 0); y < std::min(y0 + _w.hw, _ny); ++y)
                reach_row(y);
        }
        bands.rewrite_band(_data, band, _ring, [&](int y, float *out) { row(y, out); });
    }

  private:
    bool masked() const { return _bkgr != nullptr; }
    bool used(int x, int y) const {
        return !masked() || algo::processed((*_bkgr)(x, y), (*_roi)(x, y));
    }
    std::uint8_t *reach_of(int y) {
        return _reach.data() + std::size_t(y % (2 * _w.hw + 1)) * std::size_t(_nx);
    }

    // A row without skipped pixels is only marked: its runs reach the ends.
    // The loops here keep the sizes in locals: their byte stores could alias
    // the members, which would be read again at every pixel.
    void reach_row(int y) {
        const bool clean = _skipped.in(y, y + 1) == 0;
        _reach_clean[std::size_t(y % (2 * _w.hw + 1))] = clean;
        if (clean)
            return;
        const bool *b = _bkgr->row(y);
        const bool *r = _roi->row(y);
        std::uint8_t *q = reach_of(y);
        int *left = _left.data();
        const int nx = _nx;
        // Without branches: mask edges come too often to predict.
        int run = 0;
        for (int x = 0; x < nx; ++x) {
            run = (run + 1) & -algo::processed_bit(b[x], r[x]);
            left[x] = run;
        }
        run = 0;
        for (int x = nx - 1; x >= 0; --x) {
            run = (run + 1) & -algo::processed_bit(b[x], r[x]);
            q[x] = std::uint8_t(std::min({run, left[x], 255}));
        }
    }

    // Which pixels of row y (masked) have every offset inside and used.
    void full_flags(int y) {
        const int hw = _w.hw, nx = _nx;
        std::uint8_t *f = _full.data();
        if (!_reach_rows || y < hw || y + hw >= _ny) {
            std::fill(_full.begin(), _full.end(), 0);
            return;
        }
        std::fill(_full.begin(), _full.end(), 1);
        for (int dy = -hw; dy <= hw; ++dy) {
            const int need = _w.half_row[std::size_t(dy + hw)];
            if (_reach_clean[std::size_t((y + dy) % (2 * hw + 1))]) {
                // The runs of a clean row: x + 1 from the left, nx - x from the right.
                std::fill(f, f + std::min(need, nx), 0);
                std::fill(f + std::max(nx - need, 0), f + nx, 0);
                continue;
            }
            const std::uint8_t *q = reach_of(y + dy);
            for (int x = 0; x < nx; ++x)
                f[x] &= q[x] > need;
        }
    }

    // The plain median of pixel (x, y) over its used neighbours inside.
    float one(int x, int y) {
        const int m = _w.count();
        int n = 0;
        for (int i = 0; i < m; ++i) {
            const int X = x + _w.dx[std::size_t(i)], Y = y + _w.dy[std::size_t(i)];
            if (X >= 0 && X < _nx && Y >= 0 && Y < _ny && used(X, Y))
                _v[std::size_t(++n)] = _data(X, Y);
        }
        return median_value(_v, _scratch, n);
    }

    // The medians of pixels x0 .. x1 - 1 of row y, all full: blocks of lanes,
    // the last one moved back to end at x1 (its overlap computed twice alike).
    void full_run(int y, float *out, int x0, int x1) {
        const int lanes = _lanes.lanes, m = _w.count();
        if (!_blocks && !masked() && x1 - x0 >= 8) {
            sliding_run(y, out, x0, x1);
            return;
        }
        if (!_blocks || x1 - x0 < lanes) {
            for (int x = x0; x < x1; ++x)
                out[x] = one(x, y);
            return;
        }
        const float *s = _data.row(y);
        for (int x = x0;; x += lanes) {
            x = std::min(x, x1 - lanes);
            const int redo =
                _lanes.select(m, (m + 1) / 2 - 1, true, s + x, _w.step.data(), out + x);
            for (int j = 0; j < lanes; ++j)
                if ((redo >> j) & 1)
                    out[x + j] = one(x + j, y);
            if (x + lanes == x1)
                break;
        }
    }

    // The whole square's medians along a run by a sorted window: each step
    // drops the sorted leaving column and merges in the sorted entering one.
    // Without NaN the sorted window's middle is the value the heap sort leaves
    // there; a window with NaN, or a zero middle (whose sign only the heap sort
    // decides), takes the plain median.
    void sliding_run(int y, float *out, int x0, int x1) {
        const int hw = _w.hw, n = 2 * hw + 1, k = (n * n + 1) / 2 - 1;
        const int c0 = x0 - hw, c1 = x1 + hw; // the columns the run reads
        _cols.resize(std::size_t(n) * std::size_t(c1 - c0));
        _col_len.resize(std::size_t(c1 - c0));
        for (int c = c0; c < c1; ++c) {
            float *col = _cols.data() + std::size_t(n) * std::size_t(c - c0);
            int len = 0;
            for (int r = y - hw; r <= y + hw; ++r) {
                const float v = _data.row(r)[c];
                if (std::isnan(v))
                    continue;
                int i = len++;
                for (; i > 0 && v < col[i - 1]; --i)
                    col[i] = col[i - 1];
                col[i] = v;
            }
            _col_len[std::size_t(c - c0)] = len;
        }
        auto column = [&](int c) { return _cols.data() + std::size_t(n) * std::size_t(c - c0); };
        auto length = [&](int c) { return _col_len[std::size_t(c - c0)]; };
        _win.clear();
        int missing = 0;
        for (int c = x0 - hw; c <= x0 + hw; ++c) {
            _win.insert(_win.end(), column(c), column(c) + length(c));
            missing += n - length(c);
        }
        std::sort(_win.begin(), _win.end());
        for (int x = x0;; ++x) {
            out[x] =
                missing == 0 && _win[std::size_t(k)] != 0.0f ? _win[std::size_t(k)] : one(x, y);
            if (x + 1 == x1)
                break;
            const float *o = column(x - hw), *in = column(x + hw + 1);
            const int lo = length(x - hw), li = length(x + hw + 1);
            missing += (n - li) - (n - lo);
            _next.resize(_win.size() - std::size_t(lo) + std::size_t(li));
            std::size_t t = 0;
            int j = 0, q = 0;
            for (const float v : _win) {
                if (j < lo && v == o[j]) {
                    ++j;
                    continue;
                }
                while (q < li && in[q] < v)
                    _next[t++] = in[q++];
                _next[t++] = v;
            }
            while (q < li)
                _next[t++] = in[q++];
            _win.swap(_next);
        }
    }

    void row(int y, float *out) {
        const int hw = _w.hw;
        if (_reach_rows && y + hw < _ny)
            reach_row(y + hw);
        const bool interior = y >= hw && y + hw < _ny && 2 * hw < _nx;
        const bool clean =
            !masked() || _skipped.in(std::max(y - hw, 0), std::min(y + hw + 1, _ny)) == 0;
        if (clean) { // every pixel of the window's rows is used
            if (!interior) {
                for (int x = 0; x < _nx; ++x)
                    out[x] = masked() ? one(x, y) : 0.0f; // the whole median's band is 0
                return;
            }
            for (int x = 0; x < hw; ++x) {
                out[x] = masked() ? one(x, y) : 0.0f;
                out[_nx - 1 - x] = masked() ? one(_nx - 1 - x, y) : 0.0f;
            }
            full_run(y, out, hw, _nx - hw);
            return;
        }
        const int nx = _nx;
        std::copy_n(_data.row(y), nx, out);
        full_flags(y);
        const std::uint8_t *f = _full.data();
        const bool *b = _bkgr->row(y), *r = _roi->row(y);
        int x = 0;
        while ((x = algo::next_processed(b, r, x, nx)) < nx) {
            if (f[x]) {
                int end = x + 1;
                while (end < nx && f[end])
                    ++end;
                full_run(y, out, x, end);
                x = end;
                continue;
            }
            out[x] = one(x, y);
            ++x;
        }
    }

    float_store &_data;
    const bool_store *_bkgr, *_roi;
    const window &_w;
    const int _nx, _ny;
    const algo::detail::lane_kernels &_lanes;
    const bool _blocks;
    bool _reach_rows = false;
    std::vector<float> _v, _scratch, _ring;
    std::vector<float> _cols, _win, _next; // the sliding square's sorted columns and windows
    std::vector<int> _col_len;
    std::vector<std::uint8_t> _full, _reach, _reach_clean;
    std::vector<int> _left;
    const algo::detail::skipped_rows &_skipped;
};

// Squares without a selection network go by ranks.
bool by_ranks(const window &w) {
    const int m = w.count();
    return !algo::detail::has_selection_network(m, (m + 1) / 2 - 1) &&
           algo::detail::square_medians_take(w.hw);
}

// One whole-square pass by ranks from `in` into `out` (another store of its
// size), at the wanted pixels when given.
void ranked_pass(const float_store &in, float_store &out, int hw, const bool_store *wanted) {
    const int nx = in.size[0], ny = in.size[1];
    for (int y = 0; y < ny; ++y) { // the band without whole windows
        float *d = out.row(y);
        if (y < hw || y >= ny - hw)
            std::fill(d, d + nx, 0.0f);
        else {
            std::fill(d, d + hw, 0.0f);
            std::fill(d + nx - hw, d + nx, 0.0f);
        }
    }
    algo::detail::square_medians(in, out, hw, wanted);
}

// The passes in bands of rows shared among the workers.
void median_passes(float_store &data, const bool_store *bkgr, const bool_store *roi,
                   const window &w, int iterations) {
    const algo::detail::skipped_rows skipped(bkgr, roi, data.size[1]);
    algo::detail::banded_passes<median_rows>(data, w.hw, iterations, 2 * w.count() + 4, [&] {
        return std::make_unique<median_rows>(data, bkgr, roi, w, skipped);
    });
}

} // namespace

void median_filter(float_store &data, const bool_store &bkgr, const bool_store &roi, int iterations,
                   int size) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2;
    if (iterations <= 0 || hw < 0 || nx == 0 || ny == 0)
        return;
    median_passes(data, &bkgr, &roi, make_window(hw, true, nx, ny), iterations);
}

void median_filter_whole(float_store &data, const bool_store &bkgr, const bool_store &roi,
                         int iterations, int size) {
    algo::detail::require_masks(data, bkgr, roi);
    const int nx = data.size[0], ny = data.size[1];
    const int hw = size / 2;
    if (iterations <= 0 || hw <= 0 || nx == 0 || ny == 0)
        return; // a window of one pixel, or none, changes nothing
    if (2 * std::int64_t(hw) + 1 > nx || 2 * std::int64_t(hw) + 1 > ny) {
        data.fill(0.0f); // no pixel has a whole window
        return;
    }
    const window w = make_window(hw, false, nx, ny);
    if (by_ranks(w)) {
        float_store before;
        for (int i = 0; i < iterations; ++i) {
            before = data;
            ranked_pass(before, data, hw, nullptr);
        }
        return;
    }
    median_passes(data, nullptr, nullptr, w, iterations);
}

void algo::detail::median_whole_into(const float_store &in, float_store &out,
                                     const bool_store *wanted, int size) {
    const int nx = in.size[0], ny = in.size[1];
    if (wanted)
        require_masks(in, *wanted, *wanted);
    if (out.size[0] != nx || out.size[1] != ny)
        out.resize(nx, ny);
    const int hw = size / 2;
    if (hw > 0 && 2 * std::int64_t(hw) + 1 <= nx && 2 * std::int64_t(hw) + 1 <= ny) {
        const window w = make_window(hw, false, nx, ny);
        if (by_ranks(w)) {
            ranked_pass(in, out, hw, wanted);
            return;
        }
    }
    out = in;
    if (hw > 0 && 2 * std::int64_t(hw) + 1 <= nx && 2 * std::int64_t(hw) + 1 <= ny)
        median_passes(out, nullptr, nullptr, make_window(hw, false, nx, ny), 1);
    else if (hw > 0)
        out.fill(0.0f); // no pixel has a whole window
}
