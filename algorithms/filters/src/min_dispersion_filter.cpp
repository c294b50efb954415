#include "algorithms/filters/min_dispersion_filter.h"

#include "algorithms/core/line_drawing.h"
#include "algorithms/core/progress.h"
#include "count_check.h"
#include "padded_plane.h"
#include "algorithms/core/row_workers.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

using algo::detail::padded_plane;

// The segments of one call. A segment is given by its two end cells in the
// n x n window; its cells, as steps in the snapshot, are drawn once per call.
class segments {
  public:
    segments(int hw, const padded_plane &plane) : _hw(hw), _n(2 * hw + 1), _plane(plane) {}

    // The cells of the segment from (x0, y0) to (x1, y1), row by row.
    const std::vector<std::ptrdiff_t> &cells(int x0, int y0, int x1, int y1) {
        const std::uint32_t key = std::uint32_t(x0) | std::uint32_t(y0) << 7 |
                                  std::uint32_t(x1) << 14 | std::uint32_t(y1) << 21;
        auto [at, fresh] = _index.try_emplace(key, _lists.size());
        if (fresh)
            _lists.push_back(draw(x0, y0, x1, y1));
        return _lists[at->second];
    }

  private:
    std::vector<std::ptrdiff_t> draw(int x0, int y0, int x1, int y1) {
        float_store L(_n, _n);
        L.fill(0.0f);
        draw_line(x0, y0, x1, y1, 88.0f, L);
        std::vector<std::ptrdiff_t> c;
        for (int i = 0; i < _n; ++i)
            for (int j = 0; j < _n; ++j)
                if (std::fabs(L(j, i)) >= 1.0e-10f)
                    c.push_back(_plane.step(j - _hw, i - _hw));
        return c;
    }

    int _hw, _n;
    const padded_plane &_plane;
    std::unordered_map<std::uint32_t, std::size_t> _index;
    std::deque<std::vector<std::ptrdiff_t>> _lists; // stays put as it grows
};

// Where the ends of a direction's segment fall in the window: per column x the
// two end columns, per row y the two end rows.
struct direction {
    std::vector<int> x0, x1, y0, y1;
};

// A worker's segments and, per direction, the one it looked up last (the ends
// change only near the image's edges).
struct segment_finder {
    struct last {
        const std::vector<std::ptrdiff_t> *cells = nullptr;
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    };
    segments lines;
    std::vector<last> seen;

    segment_finder(int hw, const padded_plane &plane, std::size_t directions)
        : lines(hw, plane), seen(directions) {}

    const std::vector<std::ptrdiff_t> &cells(std::size_t d, int x0, int y0, int x1, int y1) {
        last &l = seen[d];
        if (!l.cells || x0 != l.x0 || x1 != l.x1 || y0 != l.y0 || y1 != l.y1)
            l = {&lines.cells(x0, y0, x1, y1), x0, y0, x1, y1};
        return *l.cells;
    }
};

int window_cell(float end, int at, int hw) {
    const int c = int(double(end) + 0.5) - at + hw;
    return c < 0 ? 0 : c > 2 * hw ? 2 * hw : c;
}

} // namespace

void min_dispersion_filter(float_store &data, const bool_store &bkgr, const bool_store &roi,
                           int iterations, int length, int step) {
    algo::detail::require_masks(data, bkgr, roi);
    const int hw = length / 2, n = 2 * hw + 1;
    if (n < 3 || n > 99)
        return;
    algo::library_progress bar(algo::filter_bar_box);
    const int nx = data.size[0], ny = data.size[1];
    // A step of 0 has no directions and one above 180 none either.
    if (step < 1 || step > 180 || iterations <= 0 || nx == 0 || ny == 0)
        return;

    padded_plane C(bkgr, roi, hw, hw);
    const float h = float(n) * 0.5f;
    std::vector<direction> dirs(std::size_t(180 / step));
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        const float a = float(int(d) * step) * 0.017453292f;
        const float ca = std::cos(a), sa = std::sin(a);
        direction &r = dirs[d];
        for (int x = 0; x < nx; ++x) {
            r.x0.push_back(window_cell(float(x) - h * ca, x, hw));
            r.x1.push_back(window_cell(float(x) + h * ca, x, hw));
        }
        for (int y = 0; y < ny; ++y) {
            r.y0.push_back(window_cell(float(y) + h * sa, y, hw));
            r.y1.push_back(window_cell(float(y) - h * sa, y, hw));
        }
    }
    std::vector<segment_finder> finders;
    for (int w = 0; w < algo::detail::row_workers(); ++w)
        finders.emplace_back(hw, C, dirs.size());

    const std::int64_t rows = std::int64_t(iterations) * ny;
    for (int it = 0; it < iterations; ++it) {
        C.take_processed(data);
        auto row = [&](int worker, int y) {
            segment_finder &find = finders[std::size_t(worker)];
            const float *c = C.row(y);
            const std::int8_t *u = C.used_row(y);
            float *out = data.row(y);
            for (int x = 0; x < nx; ++x) {
                if (!u[x])
                    continue;
                float best = 1.0e30f, best_sum = 0, best_count = 0;
                for (std::size_t d = 0; d < dirs.size(); ++d) {
                    const direction &r = dirs[d];
                    const auto &cells = find.cells(d, r.x0[std::size_t(x)], r.y0[std::size_t(y)],
                                                   r.x1[std::size_t(x)], r.y1[std::size_t(y)]);
                    // A cell that is not processed adds +0, as if skipped.
                    int m = 0;
                    float s = 0, q = 0;
                    for (std::ptrdiff_t cell : cells) {
                        const bool k = u[x + cell] != 0;
                        const float v = c[x + cell];
                        m += k;
                        s += k ? v : 0.0f;
                        q += k ? v * v : 0.0f;
                    }
                    float p = 1.0e30f;
                    if (m > 2) {
                        const float fm = float(m);
                        const float var = (q - s * s / fm) / (fm - 1);
                        if (var >= 0)
                            p = std::sqrt(var) / fm;
                    }
                    if (p < best) {
                        best = p;
                        best_sum = s;
                        best_count = float(m);
                    }
                }
                if (best_count > 1.0e-6f)
                    out[x] = best_sum / best_count;
            }
        };
        const std::int64_t done = std::int64_t(it) * ny;
        algo::detail::for_rows(ny, std::int64_t(nx) * std::int64_t(dirs.size()) * n, row,
                               [&](int y) { bar.set_done(done + y, rows); });
    }
}
