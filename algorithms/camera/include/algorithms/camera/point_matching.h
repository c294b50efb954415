#pragma once
// One trial of the brute-force marker correspondence search: points shifted
// by a candidate offset are paired greedily with their nearest reference
// points, and the trial's pairing replaces the best one when it scores higher.

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

// pairs^4 / sqrt(max(mean, 1e-4)).
double pairing_score(int pairs, double mean);

// poly_map_apply's sums for three terms (an affine map), in its order.
inline void affine_place(const double cx[3], const double cy[3], double x, double y, double &px,
                         double &py) {
    px = 0;
    px += cx[0];
    px += cx[1] * x;
    px += cx[2] * y;
    py = 0;
    py += cy[0];
    py += cy[1] * x;
    py += cy[2] * y;
}

// Nearest-point queries over a set of reference points: a plain scan for
// small sets, buckets on a square grid (about one point per cell) for larger
// ones, with the same answers. Points with a non-finite coordinate are never
// found.
class nearest_point_grid {
  public:
    // Indexes the m reference points. The arrays are not copied and must stay
    // as they are while queries run; once the storage has grown to the set
    // size, building allocates nothing.
    void build(const double *rx, const double *ry, int m);

    // The point with the smallest squared distance below 1e10 from (px, py),
    // the lower index on equal distances; -1 when there is none. d2 receives
    // the squared distance (1e10 when there is none).
    int nearest(double px, double py, double &d2) const;

    // nearest() when its squared distance is at most `limit`, else -1; only
    // the cells within reach of the limit are searched.
    int nearest_within(double px, double py, double limit, double &d2) const;

  private:
    int nearest_plain(double px, double py, double limit, double &d2) const;
    int nearest_rings(double px, double py, double &d2) const;
    int cell_of(int j) const;
    void visit(std::size_t cell, double px, double py, double &d2, int &found) const;

    const double *_rx = nullptr;
    const double *_ry = nullptr;
    int _m = 0;
    // Grid: points of each cell listed in index order.
    std::vector<int> _cell_start, _cell_items;
    double _x0 = 0, _y0 = 0, _cell = 1;
    int _columns = 0, _rows = 0;
    bool _grid = false;
};

// nearest_point_grid::nearest_within() for one limit fixed at build, with the
// same answers. A query reads one list: per cell of about half the limit's
// reach, the points within reach of some point of the cell. Where those lists
// would grow too long, cells at least twice the reach serve, so a query looks
// at 2 x 2 cells at most. Neither needs a square root or division. With the
// lists, sub-cells known to hold one answer everywhere (a point, or none)
// give it without reading the list. Limits that are negative, not finite or
// not below 1e10 leave it off.
class nearest_within_grid {
  public:
    void build(const double *rx, const double *ry, int m, double limit);
    bool on() const { return _on; }
    // nearest_within(px, py, limit, d2) of the points given to build.
    int nearest(double px, double py, double &d2) const {
        return _lists ? listed(px, py, d2) : nearest_in_cells(px, py, d2);
    }
    // nearest() without d2.
    int partner(double px, double py) const {
        double d2;
        return nearest(px, py, d2);
    }

    // The sub-cells sure of their answer, for callers that sort places
    // first: sure_at gives the one answer for (px, py) (>= 0), sure_none
    // when none lies within the limit (also off the raster and for NaN), or
    // sure_open when only nearest() knows.
    static constexpr int sure_none = -1, sure_open = -2;
    bool sure_on() const { return _sure_on; }
    // The sub-cells' raster by value: a loop that stores into arrays then
    // keeps its fields in registers.
    struct sure_raster {
        double x0, y0, per, columns, rows;
        int split, last_column, last_row, stride;
        const int *cells;
        // Without a branch: places off the raster (NaN too) read cell 0.
        int at(double px, double py) const {
            const double fx = (px - x0) * per, fy = (py - y0) * per;
            const bool inside = (fx >= 0) & (fx < columns) & (fy >= 0) & (fy < rows);
            const int i = std::min(int((inside ? fx : 0) * split), last_column),
                      k = std::min(int((inside ? fy : 0) * split), last_row);
            const int v = cells[std::size_t(k) * std::size_t(stride) + std::size_t(i)];
            return inside ? v : sure_none;
        }
    };
    sure_raster sure() const {
        return {_list_x0,           _list_y0,    _list_per_cell,    double(_list_columns),
                double(_list_rows), _sure_split, _sure_columns - 1, _sure_rows - 1,
                _sure_columns,      _sure.data()};
    }
    int sure_at(double px, double py) const { return sure().at(px, py); }
    // Per point k < n: its place under the affine map (cx, cy), with
    // poly_map_apply's sums for three terms, into xs[k] and ys[k], and
    // sure_at of that place into out[k]; in vector lanes where the processor
    // has them, unless `lanes` is false.
    void carry_sure(const double cx[3], const double cy[3], const double *sx, const double *sy,
                    int n, double *xs, double *ys, int *out, bool lanes = true) const;
    // The squared distance of point j from (px, py) as nearest() gives it.
    double sure_distance(int j, double px, double py) const {
        const double dx = px - _point_x[std::size_t(j)], dy = py - _point_y[std::size_t(j)];
        return dx * dx + dy * dy;
    }

  private:
    // A sub-cell known to hold one answer for all its places gives it (a
    // point or none); the others read the one list of the
    // query's small cell, in index order: the first of equal distances
    // stays. Selected without a branch: whether a listed point is nearer
    // follows no pattern.
    int listed(double px, double py, double &d2) const {
        d2 = 1e10;
        // NaN and places off the raster (no point within reach) fail here.
        const double fx = (px - _list_x0) * _list_per_cell, fy = (py - _list_y0) * _list_per_cell;
        if (!(fx >= 0 && fx < _list_columns && fy >= 0 && fy < _list_rows))
            return -1;
        if (_sure_on) {
            const int v = sure_cell(fx, fy);
            if (v >= 0) {
                d2 = sure_distance(v, px, py);
                return v;
            }
            if (v == sure_none)
                return -1;
        }
        const std::size_t cell =
            std::size_t(int(fy)) * std::size_t(_list_columns) + std::size_t(int(fx));
        double best = _limit;
        int found = -1;
        const double *const xs = _list_x.data(), *const ys = _list_y.data();
        const int *const items = _list_items.data();
        for (int s = _list_start[cell], end = _list_start[cell + 1]; s < end; ++s) {
            const double dx = px - xs[s], dy = py - ys[s];
            const double d = dx * dx + dy * dy;
            const bool nearer = (d < best) | ((d == best) & (found < 0));
            best = nearer ? d : best;
            found = nearer ? items[s] : found;
        }
        d2 = found >= 0 ? best : d2;
        return found;
    }
    int nearest_in_cells(double px, double py, double &d2) const;
    // The sub-cell's entry for a place in the lists' raster (in cells).
    int sure_cell(double fx, double fy) const {
        const int i = std::min(int(fx * _sure_split), _sure_columns - 1),
                  k = std::min(int(fy * _sure_split), _sure_rows - 1);
        return _sure[std::size_t(k) * std::size_t(_sure_columns) + std::size_t(i)];
    }

    bool _on = false;
    double _limit = 0, _reach = 0, _x0 = 0, _y0 = 0, _per_cell = 1;
    int _columns = 0, _rows = 0;
    // Points of each cell, with their coordinates beside their indices.
    std::vector<int> _cell_start, _items;
    std::vector<double> _item_x, _item_y;
    // The lists per small cell, in index order, with their coordinates.
    bool _lists = false;
    double _list_x0 = 0, _list_y0 = 0, _list_per_cell = 1;
    int _list_columns = 0, _list_rows = 0;
    std::vector<int> _list_start, _list_items;
    std::vector<double> _list_x, _list_y;
    void build_lists(const double *rx, const double *ry, int m, double x0, double x1, double y0,
                     double y1);
    // Sub-cells, _sure_split per small cell along each side, each holding the
    // one answer for every place in it, sure_none, or sure_open (read the
    // list); the points' coordinates by index for the answer's distance.
    bool _sure_on = false;
    int _sure_split = 1, _sure_columns = 0, _sure_rows = 0;
    std::vector<int> _sure;
    std::vector<double> _point_x, _point_y;
    void build_sure(double scale);
};

// The residual sum of squares of the least-squares affine map of positions
// onto displacements, pairs added one at a time: a triangle of three rows
// rotated onto each new pair, whose leftover is the pair's share. The
// rotations keep their scales apart (unit rows, weights _d), so an add takes
// one division per row and no root.
class affine_residuals {
  public:
    // Positions are taken relative to (x0, y0) over `scale`.
    void start(double x0, double y0, double scale) {
        _x0 = x0, _y0 = y0, _per = 1 / scale;
        _sum = _squares = 0;
        for (auto &row : _r)
            for (double &v : row)
                v = 0;
        for (double &d : _d)
            d = 0;
    }
    void add(double x, double y, double dx, double dy);
    // The sum of squares, and that of the displacements themselves.
    double sum() const { return _sum; }
    double squares() const { return _squares; }

  private:
    double _r[3][5] = {}; // unit diagonal: only the columns right of it are read
    double _d[3] = {};
    double _x0 = 0, _y0 = 0, _per = 1, _sum = 0, _squares = 0;
};

// Work arrays of match_nearest_points, owned by the caller and reused from
// trial to trial: once they have grown to the set sizes, a trial allocates
// nothing.
class match_workspace {
  public:
    match_workspace() = default;

  private:
    friend struct match_trial;
    std::vector<unsigned char> _taken;     // per reference point, this trial
    std::vector<int> _points, _references; // the trial's pairs
    nearest_point_grid _grid;
};

// One trial. For each point k in order, (x[k] + shift_x, y[k] + shift_y) is
// paired with its nearest reference point (squared distance below 1e10; ties
// go to the lower reference index) when that reference is still free in this
// trial and the squared distance is at most `limit`. `mean` starts at 0 and
// sums the squared squared distances of the accepted pairs. With at least 6
// pairs it becomes that sum over the pair count, and when
// pairing_score(pairs, mean) is strictly greater than best_score the trial
// becomes the best: best_count, best_score and the first `pairs` entries of
// point_index and reference_index (0-based) are written. Index arrays hold
// at least min(n, m) entries.
void match_nearest_points(double limit, double shift_x, double shift_y, int n,
                          std::span<const double> x, std::span<const double> y, int m,
                          std::span<const double> ref_x, std::span<const double> ref_y,
                          int &best_count, std::span<int> point_index,
                          std::span<int> reference_index, double &mean, double &best_score,
                          match_workspace &work);
