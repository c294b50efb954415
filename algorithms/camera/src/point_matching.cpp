/*
 * Pairs 2-D points with their nearest reference points and scores the pairing.
 * match_nearest_points checks sizes and runs match_trial, which builds nearest_point_grid over the
 * references and looks up each shifted point. nearest_within_grid serves one fixed limit: build
 * makes coarse cells, build_lists finer cells with their own point lists, build_sure a raster of
 * answers proven for whole sub-cells, which carry_sure reads. The first grid keeps pointers to the
 * caller's arrays, the second copies coordinates. Limits and returned distances are squared, and
 * ties go to the lower index. affine_residuals separately accumulates the residual of an affine
 * fit.
 */
#include "algorithms/camera/point_matching.h"

#include "algorithms/core/row_workers.h"
#include "count_check.h"
#include "x86_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A reference point farther than this (squared) is never taken as nearest.
constexpr double far_away = 1e10;
// Below this many reference points the plain scan is as fast as the grid.
constexpr int grid_min_references = 32;
// Query cells beyond this are clamped; such points are far outside 1e10.
constexpr double cell_clamp = 1e12;

// A NaN coordinate gives a NaN result, which fails the d < d2 tests of the searches, so such a
// point is passed over without a check of its own.
inline double squared_distance(double px, double py, double rx, double ry) {
    const double dx = px - rx, dy = py - ry;
    return dx * dx + dy * dy;
}

// The bounds of the points with finite coordinates; returns their count.
int finite_bounds(const double *rx, const double *ry, int m, double &x0, double &x1, double &y0,
                  double &y1) {
    // With no finite point the bounds stay inverted at infinity, so a caller must test the
    // returned count before it uses them.
    x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    int finite = 0;
    for (int j = 0; j < m; ++j) {
        if (!std::isfinite(rx[j]) || !std::isfinite(ry[j]))
            continue;
        x0 = std::min(x0, rx[j]);
        x1 = std::max(x1, rx[j]);
        y0 = std::min(y0, ry[j]);
        y1 = std::max(y1, ry[j]);
        ++finite;
    }
    return finite;
}

} // namespace

// The count enters by its fourth power, so more pairs usually outweigh a closer fit: 10 pairs with
// mean 1 score 10000, 12 pairs with mean 4 score 20736 / 2 = 10368. The floor of 1e-4 stops an
// exact fit from dividing by zero and caps six pairs at 1296 / 0.01 = 129600.
double pairing_score(int pairs, double mean) {
    const double p = pairs;
    return p * p * p * p / std::sqrt(std::max(mean, 1e-4));
}

// Adds one row of a least-squares fit of dx and dy on (1, x, y) by Givens rotations without square
// roots. _d holds the row weights and _r the triangular rows, so the residual is current after
// each point and no points are stored. From zero state, two points at one place with dx 0 and 2
// leave weight 0.5 and remainder 2, adding 0.5 * 4 = 2, the squared spread about their mean of 1.
void affine_residuals::add(double x, double y, double dx, double dy) {
    // Shifting and scaling x and y alike for each row leaves the residual of the fit unchanged,
    // because the constant column absorbs the shift; it only keeps the columns of similar size.
    double v[5] = {1, (x - _x0) * _per, (y - _y0) * _per, dx, dy};
    _squares += dx * dx + dy * dy;
    // The new row's weight: 0 once its leading entries are spent on rows
    // that had none (fewer than three positions leave no residual).
    double weight = 1;
    for (int k = 0; k < 3 && weight > 0; ++k) {
        const double b = v[k];
        // A zero entry needs no rotation, and skipping it also avoids 1 / 0 when _d[k] is still
        // zero.
        if (b == 0)
            continue;
        const double d = _d[k], wb = weight * b, sum = d + wb * b, per = 1 / sum;
        const double c = d * per, s = wb * per;
        weight *= c;
        _d[k] = sum;
        for (int col = k + 1; col < 5; ++col) {
            const double t = _r[k][col];
            // The stored row must be updated before v[col], since it needs the value from before
            // the elimination.
            _r[k][col] = c * t + s * v[col];
            v[col] -= b * t;
        }
    }
    _sum += weight * (v[3] * v[3] + v[4] * v[4]);
}

namespace {

#ifdef VARNOK_X86_HAND_LANES
// carry_sure eight points at a time: the same sums in the same order, the
// same clamps and truncations, off-raster places reading cell 0 and giving
// none. Returns how many points it did.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
__attribute__((target("avx512f"))) int
carry_sure_in_lanes(const nearest_within_grid::sure_raster &r, const double cx[3],
                    const double cy[3], const double *sx, const double *sy, int n, double *xs,
                    double *ys, int *out) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d c0 = _mm512_set1_pd(cx[0]), c1 = _mm512_set1_pd(cx[1]),
                  c2 = _mm512_set1_pd(cx[2]);
    const __m512d d0 = _mm512_set1_pd(cy[0]), d1 = _mm512_set1_pd(cy[1]),
                  d2 = _mm512_set1_pd(cy[2]);
    const __m512d x0 = _mm512_set1_pd(r.x0), y0 = _mm512_set1_pd(r.y0), per = _mm512_set1_pd(r.per);
    const __m512d columns = _mm512_set1_pd(r.columns), rows = _mm512_set1_pd(r.rows),
                  split = _mm512_set1_pd(double(r.split));
    const __m256i last_column = _mm256_set1_epi32(r.last_column),
                  last_row = _mm256_set1_epi32(r.last_row), stride = _mm256_set1_epi32(r.stride);
    const __m512i none = _mm512_set1_epi32(nearest_within_grid::sure_none);
    int k = 0;
    // Only full groups of eight are done here; the caller finishes the remaining points from the
    // returned count.
    for (; k + 8 <= n; k += 8) {
        const __m512d x = _mm512_loadu_pd(sx + k), y = _mm512_loadu_pd(sy + k);
        // px = 0; px += c0; px += c1 x; px += c2 y (0 + -0 is +0).
        const __m512d px = _mm512_add_pd(
            _mm512_add_pd(_mm512_add_pd(zero, c0), _mm512_mul_pd(c1, x)), _mm512_mul_pd(c2, y));
        const __m512d py = _mm512_add_pd(
            _mm512_add_pd(_mm512_add_pd(zero, d0), _mm512_mul_pd(d1, x)), _mm512_mul_pd(d2, y));
        _mm512_storeu_pd(xs + k, px);
        _mm512_storeu_pd(ys + k, py);
        const __m512d fx = _mm512_mul_pd(_mm512_sub_pd(px, x0), per),
                      fy = _mm512_mul_pd(_mm512_sub_pd(py, y0), per);
        // The comparisons are ordered, so a NaN position fails them and counts as outside.
        const __mmask8 inside =
            _mm512_cmp_pd_mask(fx, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(fx, columns, _CMP_LT_OQ) &
            _mm512_cmp_pd_mask(fy, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(fy, rows, _CMP_LT_OQ);
        // Lanes outside are zeroed before the conversion because a value too large for an int
        // converts to the most negative one, which the minimum would keep and the gather would use
        // as an address far outside the raster.
        const __m256i i = _mm256_min_epi32(
            _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_maskz_mov_pd(inside, fx), split)),
            last_column);
        const __m256i j = _mm256_min_epi32(
            _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_maskz_mov_pd(inside, fy), split)), last_row);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(j, stride), i);
        // The gather reads cell 0 even when all eight points are outside, so r.cells must hold at
        // least one readable entry.
        const __m512i v = _mm512_castsi256_si512(_mm256_i32gather_epi32(r.cells, at, 4));
        // The mask has bits only for the low eight lanes; the undefined upper half of the widened
        // vector is replaced by none and then dropped by the store.
        const __m512i kept = _mm512_mask_mov_epi32(none, __mmask16(inside), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), _mm512_castsi512_si256(kept));
    }
    return k;
}
#pragma GCC diagnostic pop
#endif

} // namespace

// Maps each source point through the affine coefficients, writes the position to xs and ys, and
// looks it up in the raster. The entry in out is a reference index, sure_none, or sure_open where
// the raster has no proven answer and a real search is still needed.
void nearest_within_grid::carry_sure(const double cx[3], const double cy[3], const double *sx,
                                     const double *sy, int n, double *xs, double *ys, int *out,
                                     bool lanes) const {
    const sure_raster r = sure();
    int k = 0;
#ifdef VARNOK_X86_HAND_LANES
    // Passing lanes as false forces the scalar loop even on a processor that has the wide
    // instructions.
    if (lanes && algo::detail::cpu_has_avx512())
        k = carry_sure_in_lanes(r, cx, cy, sx, sy, n, xs, ys, out);
#else
    (void)lanes;
#endif
    // Continues where the lanes stopped: for 19 points they do 16 and this loop the last 3.
    // Without the lanes k is still 0 and it does them all.
    for (; k < n; ++k) {
        double px = 0, py = 0;
        affine_place(cx, cy, sx[k], sy[k], px, py);
        xs[k] = px;
        ys[k] = py;
        out[k] = r.at(px, py);
    }
}

// Keeps the pointers, not the values, so rx and ry must stay alive and unchanged until the next
// build.
void nearest_point_grid::build(const double *rx, const double *ry, int m) {
    _rx = rx;
    _ry = ry;
    _m = m;
    // The flag goes up only once the cells are complete; each early return below therefore leaves
    // a usable object that answers by the plain scan.
    _grid = false;
    if (m < grid_min_references)
        return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const int finite = finite_bounds(rx, ry, m, x0, x1, y0, y1);
    const double width = x1 - x0, height = y1 - y0;
    // Two finite coordinates can still differ by more than a double can hold, and an infinite
    // width would give no usable cell size.
    if (finite == 0 || !std::isfinite(width) || !std::isfinite(height))
        return;
    // About one reference point per cell; never finer than a millionth of
    // the coordinates' size, never more than about 4 cells per point.
    const double wanted = finite;
    // For 100 points over 20 x 5 the cell is sqrt(100 / 100) = 1. When the points share a line the
    // area is zero, so the longer side is divided instead; when they all coincide this gives 0 and
    // the next floor makes it positive.
    double cell = (width > 0 && height > 0) ? std::sqrt(width * height / wanted)
                                            : std::max(width, height) / wanted;
    const double scale =
        std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 1.0});
    cell = std::max(cell, 1e-6 * scale);
    double columns = std::floor(width / cell) + 1, rows = std::floor(height / cell) + 1;
    // Long thin boxes need this, because each side rounds up to at least one cell. With 100 points
    // over 1000 x 0.001 the cell starts at 0.1 and gives about 10001 columns against a bound of
    // 416; eight enlargements bring it to about 2.56 and 391 columns.
    while (columns * rows > 4.0 * finite + 16) {
        cell *= 1.5;
        columns = std::floor(width / cell) + 1;
        rows = std::floor(height / cell) + 1;
    }
    _x0 = x0;
    _y0 = y0;
    _cell = cell;
    _columns = int(columns);
    _rows = int(rows);
    const int cells = _columns * _rows;

    // Counting sort by cell; each cell lists its points in index order.
    _cell_start.assign(std::size_t(cells) + 1, 0);
    _cell_items.resize(std::size_t(finite));
    // Counts go one slot higher than their cell, so that the running sum turns slot c into the
    // start of cell c. Only finite points are counted, matching the size of _cell_items.
    for (int j = 0; j < m; ++j)
        if (std::isfinite(rx[j]) && std::isfinite(ry[j]))
            ++_cell_start[std::size_t(cell_of(j)) + 1];
    for (int c = 0; c < cells; ++c)
        _cell_start[std::size_t(c) + 1] += _cell_start[std::size_t(c)];
    // Placing a point advances its cell's start, so afterwards each start has become the cell's
    // end and the loop below shifts the array back. Counts 2, 0, 1 give 0 2 2 3, after placing 2 2
    // 3 3, and after the shift 0 2 2 3 again.
    for (int j = 0; j < m; ++j)
        if (std::isfinite(rx[j]) && std::isfinite(ry[j]))
            _cell_items[std::size_t(_cell_start[std::size_t(cell_of(j))]++)] = j;
    for (int c = cells; c > 0; --c)
        _cell_start[std::size_t(c)] = _cell_start[std::size_t(c) - 1];
    _cell_start[0] = 0;
    _grid = true;
}

namespace {

int clamp_index(double v, double origin, double cell, int count) {
    const double c = std::floor((v - origin) / cell);
    // The clamp is done on the double, before the conversion, since converting a value outside the
    // range of int is undefined.
    return int(std::clamp(c, 0.0, double(count - 1)));
}

} // namespace

// Cells are numbered row by row. It reads the origin, cell size and column count, so build must
// set those before its counting loops, and j must be a finite point.
int nearest_point_grid::cell_of(int j) const {
    return clamp_index(_rx[j], _x0, _cell, _columns) +
           clamp_index(_ry[j], _y0, _cell, _rows) * _columns;
}

// Returns -1 with d2 at far_away when nothing is closer than that; both paths give the same index,
// so the choice affects only speed.
int nearest_point_grid::nearest(double px, double py, double &d2) const {
    return _grid ? nearest_rings(px, py, d2) : nearest_plain(px, py, INFINITY, d2);
}

int nearest_point_grid::nearest_plain(double px, double py, double limit, double &d2) const {
    d2 = far_away;
    int found = -1;
    for (int j = 0; j < _m; ++j) {
        const double d = squared_distance(px, py, _rx[j], _ry[j]);
        // The strict comparison keeps the first of several equal distances, which is the lowest
        // index.
        if (d < d2) {
            d2 = d;
            found = j;
        }
    }
    // Testing only the winner is enough: if the nearest point is beyond the limit, so are the
    // others. A NaN limit also ends in -1.
    if (found >= 0 && d2 <= limit)
        return found;
    d2 = far_away;
    return -1;
}

void nearest_point_grid::visit(std::size_t cell, double px, double py, double &d2,
                               int &found) const {
    for (int s = _cell_start[cell]; s < _cell_start[cell + 1]; ++s) {
        const int j = _cell_items[std::size_t(s)];
        const double d = squared_distance(px, py, _rx[j], _ry[j]);
        // Cells are not visited in index order, so a tie needs the explicit index test to match
        // the plain scan.
        if (d < d2 || (d == d2 && found >= 0 && j < found)) {
            d2 = d;
            found = j;
        }
    }
}

// Rings of cells around the query, until a ring lies farther than the best
// distance found; equal distances keep the lower index, as the scan does.
int nearest_point_grid::nearest_rings(double px, double py, double &d2) const {
    d2 = far_away;
    int found = -1;
    if (!std::isfinite(px) || !std::isfinite(py))
        return found;
    using i64 = std::int64_t;
    // The query's cell may lie outside the grid and be negative; the clamp keeps it within 64 bits
    // and leaves room for the ring arithmetic.
    const i64 qi = i64(std::clamp(std::floor((px - _x0) / _cell), -cell_clamp, cell_clamp));
    const i64 qj = i64(std::clamp(std::floor((py - _y0) / _cell), -cell_clamp, cell_clamp));
    const i64 last_i = _columns - 1, last_j = _rows - 1;
    // Rings that cannot touch the grid are skipped. With 10 columns and 5 rows, a query in cell
    // (-3, 2) starts at ring 3 and ends at ring 12, the distance to the last column.
    const i64 r_first = std::max({i64(0), -qi, qi - last_i, -qj, qj - last_j});
    const i64 r_last =
        std::max({std::abs(qi), std::abs(qi - last_i), std::abs(qj), std::abs(qj - last_j)});
    const auto cell = [&](i64 ci, i64 cj) { return std::size_t(cj * _columns + ci); };
    const auto visit_row = [&](i64 cj, i64 i0, i64 i1) {
        if (cj < 0 || cj > last_j)
            return;
        for (i64 ci = std::max(i0, i64(0)); ci <= std::min(i1, last_i); ++ci)
            visit(cell(ci, cj), px, py, d2, found);
    };
    const auto visit_column = [&](i64 ci, i64 j0, i64 j1) {
        if (ci < 0 || ci > last_i)
            return;
        for (i64 cj = std::max(j0, i64(0)); cj <= std::min(j1, last_j); ++cj)
            visit(cell(ci, cj), px, py, d2, found);
    };
    for (i64 r = r_first; r <= r_last; ++r) {
        // Every point of ring r lies at least r - 1 cells away; the 0.01
        // cell covers rounding in the cell indices.
        if (r >= 2) {
            // The query may sit on the edge of its own cell, hence one cell less than r. With
            // cells of 2 and a best d2 of 9, ring 2 is searched (1.98 squared is below 9) and ring
            // 3 is not (3.98 squared is above). The strict test still searches a ring that could
            // hold an equal distance with a lower index.
            const double gap = (double(r) - 1.01) * _cell;
            if (gap * gap > d2)
                break;
        }
        if (r == 0) {
            visit_row(qj, qi, qi);
            continue;
        }
        // The two rows take the corners and the two columns leave them out, so no cell of the ring
        // is visited twice.
        visit_row(qj - r, qi - r, qi + r);
        visit_row(qj + r, qi - r, qi + r);
        visit_column(qi - r, qj - r + 1, qj + r - 1);
        visit_column(qi + r, qj - r + 1, qj + r - 1);
    }
    return found;
}

// Unlike nearest, it searches a fixed box of cells sized by the limit, so its cost grows with the
// limit rather than with the distance to the nearest point.
int nearest_point_grid::nearest_within(double px, double py, double limit, double &d2) const {
    if (!_grid)
        return nearest_plain(px, py, limit, d2);
    d2 = far_away;
    int found = -1;
    if (!(limit >= 0) || !std::isfinite(px) || !std::isfinite(py))
        return found;
    // Every point within reach lies in the cells that the square of half-side
    // `reach` touches; the margin covers rounding in the cell indices.
    const double r = std::sqrt(std::min(limit, far_away));
    // r was capped through far_away, so an infinite limit still gives a finite box.
    const double reach = r + 1e-6 * (1 + r + std::fabs(px - _x0) + std::fabs(py - _y0));
    const double i0 = std::floor((px - reach - _x0) / _cell),
                 i1 = std::floor((px + reach - _x0) / _cell);
    const double j0 = std::floor((py - reach - _y0) / _cell),
                 j1 = std::floor((py + reach - _y0) / _cell);
    // The bounds are still doubles here, so a box far off the grid is rejected before anything is
    // converted to int.
    if (i1 < 0 || j1 < 0 || i0 > _columns - 1 || j0 > _rows - 1)
        return found;
    const int ci0 = int(std::max(i0, 0.0)), ci1 = int(std::min(i1, double(_columns - 1)));
    const int cj0 = int(std::max(j0, 0.0)), cj1 = int(std::min(j1, double(_rows - 1)));
    for (int cj = cj0; cj <= cj1; ++cj)
        for (int ci = ci0; ci <= ci1; ++ci)
            visit(std::size_t(cj) * std::size_t(_columns) + std::size_t(ci), px, py, d2, found);
    // The box reaches past the limit at its corners and margin, so the best point found may still
    // be too far.
    if (found < 0 || !(d2 <= limit)) {
        d2 = far_away;
        return -1;
    }
    return found;
}

// The limit is fixed here because the cell sizes and the raster depend on it; a different limit
// needs a new build. A limit that is negative, NaN or not below far_away leaves the grid off.
void nearest_within_grid::build(const double *rx, const double *ry, int m, double limit) {
    _on = false;
    _lists = false;
    _sure_on = false;
    _limit = limit;
    if (!(limit >= 0) || !(limit < far_away) || m <= 0)
        return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const int finite = finite_bounds(rx, ry, m, x0, x1, y0, y1);
    const double extent = std::max(x1 - x0, y1 - y0);
    if (finite == 0 || !std::isfinite(extent))
        return;
    // The margin covers rounding in the cell indices, far above it for any
    // query that can reach a point.
    const double r = std::sqrt(limit);
    const double scale =
        std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 1.0});
    // The margin also keeps _reach positive for a limit of 0, so the cell size derived from it can
    // be divided by.
    _reach = r + 1e-6 * (1 + r + extent + scale);
    // At most about 4 cells per point.
    const double cell = std::max(2 * _reach, extent / (2 * std::sqrt(double(finite)) + 1));
    _x0 = x0;
    _y0 = y0;
    // A cell is at least twice _reach wide, so the box around a query touches at most two cells
    // along each axis, apart from rounding.
    _per_cell = 1 / cell;
    _columns = int((x1 - x0) * _per_cell) + 1;
    _rows = int((y1 - y0) * _per_cell) + 1;
    const auto cell_of = [&](int j) {
        // No finite point lies below the origin, so truncation equals floor, and the minimum holds
        // a point on the far edge in the last cell.
        const int i = std::min(int((rx[j] - _x0) * _per_cell), _columns - 1);
        const int k = std::min(int((ry[j] - _y0) * _per_cell), _rows - 1);
        return std::size_t(k) * std::size_t(_columns) + std::size_t(i);
    };
    const std::size_t cells = std::size_t(_columns) * std::size_t(_rows);
    _cell_start.assign(cells + 1, 0);
    // The same counting sort as in nearest_point_grid::build, including the shift back after
    // placing.
    for (int j = 0; j < m; ++j)
        if (std::isfinite(rx[j]) && std::isfinite(ry[j]))
            ++_cell_start[cell_of(j) + 1];
    for (std::size_t c = 0; c < cells; ++c)
        _cell_start[c + 1] += _cell_start[c];
    _items.resize(std::size_t(finite));
    _item_x.resize(std::size_t(finite));
    _item_y.resize(std::size_t(finite));
    for (int j = 0; j < m; ++j) {
        if (!std::isfinite(rx[j]) || !std::isfinite(ry[j]))
            continue;
        const std::size_t s = std::size_t(_cell_start[cell_of(j)]++);
        _items[s] = j;
        // The coordinates are stored in cell order beside the indices, so a search reads them in
        // sequence and does not need the caller's arrays.
        _item_x[s] = rx[j];
        _item_y[s] = ry[j];
    }
    for (std::size_t c = cells; c > 0; --c)
        _cell_start[c] = _cell_start[c - 1];
    _cell_start[0] = 0;
    _on = true;
    // Comes after _on is set because the lists are optional: if they would grow too large, the
    // coarse cells still answer.
    build_lists(rx, ry, m, x0, x1, y0, y1);
}

// Lists in each fine cell the points whose reach touches it, so that one list holds each candidate
// for a query in that cell. This trades memory, as a point appears in many lists, for reading a
// single cell.
void nearest_within_grid::build_lists(const double *rx, const double *ry, int m, double x0,
                                      double x1, double y0, double y1) {
    _lists = false;
    _sure_on = false;
    // _reach already holds the margin for rounding in the cell positions.
    const double reach = _reach;
    const double extent = std::max(x1 - x0, y1 - y0) + 2 * reach;
    const double most_cells = std::max(4096.0, 16.0 * m);
    // Half a reach keeps the lists tight, while the extent term bounds the number of cells: 100
    // points allow 4096, so an extent of 640 needs cells of at least 640 / 64 = 10.
    const double cell = std::max({reach / 2, extent / std::sqrt(most_cells), 1e-300});
    _list_x0 = x0 - reach;
    _list_y0 = y0 - reach;
    _list_per_cell = 1 / cell;
    const double columns = std::floor((x1 + reach - _list_x0) * _list_per_cell) + 1,
                 rows = std::floor((y1 + reach - _list_y0) * _list_per_cell) + 1;
    // Written as a negation so that NaN also returns here, before the conversions to int.
    if (!(columns * rows <= 4 * most_cells))
        return;
    _list_columns = int(columns);
    _list_rows = int(rows);
    const auto index = [&](double v, double origin, int count) {
        return std::clamp(int(std::floor((v - origin) * _list_per_cell)), 0, count - 1);
    };
    // The cells whose rectangle lies within the reach of point j.
    const auto reached = [&](int j, auto visit) {
        if (!std::isfinite(rx[j]) || !std::isfinite(ry[j]))
            return;
        const double x = rx[j], y = ry[j];
        const int i0 = index(x - reach, _list_x0, _list_columns),
                  i1 = index(x + reach, _list_x0, _list_columns);
        const int k0 = index(y - reach, _list_y0, _list_rows),
                  k1 = index(y + reach, _list_y0, _list_rows);
        for (int k = k0; k <= k1; ++k) {
            const double top = _list_y0 + k * cell;
            const double ay = std::max({top - y, y - (top + cell), 0.0});
            for (int i = i0; i <= i1; ++i) {
                const double left = _list_x0 + i * cell;
                const double ax = std::max({left - x, x - (left + cell), 0.0});
                // Drops the corners of the bounding square. With a reach of 5, a cell 3 across and
                // 4 down is listed (25 <= 25), one 4 across and 4 down is not (32 > 25).
                if (ax * ax + ay * ay <= reach * reach)
                    visit(std::size_t(k) * std::size_t(_list_columns) + std::size_t(i));
            }
        }
    };
    const std::size_t cells = std::size_t(_list_columns) * std::size_t(_list_rows);
    _list_start.assign(cells + 1, 0);
    std::int64_t items = 0;
    for (int j = 0; j < m; ++j)
        reached(j, [&](std::size_t c) { ++_list_start[c + 1], ++items; });
    // Lists longer than about 64 points each on average cost more than the 2 x 2 cells.
    if (items > 64 * std::int64_t(m) + 4096)
        return;
    for (std::size_t c = 0; c < cells; ++c)
        _list_start[c + 1] += _list_start[c];
    // All m points are copied, non-finite ones too, so that positions here equal the caller's
    // indices.
    _point_x.assign(rx, rx + m);
    _point_y.assign(ry, ry + m);
    _list_items.resize(std::size_t(items));
    _list_x.resize(std::size_t(items));
    _list_y.resize(std::size_t(items));
    // A separate copy of the starts is advanced while filling, so _list_start needs no shifting
    // back.
    std::vector<int> fill(_list_start.begin(), _list_start.end() - 1);
    // Repeats the counting pass with the same tests, which is what makes each list fit its slots
    // exactly. As j rises, each list ends up in index order, and build_sure relies on that for
    // ties.
    for (int j = 0; j < m; ++j)
        reached(j, [&](std::size_t c) {
            const std::size_t at = std::size_t(fill[c]++);
            _list_items[at] = j;
            _list_x[at] = rx[j];
            _list_y[at] = ry[j];
        });
    _lists = true;
    const double scale =
        std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 1.0});
    build_sure(scale + reach + std::max(x1 - x0, y1 - y0));
}

// A sub-cell is sure of point j when, over the sub-cell grown by a pad for
// the rounding of the query's cell and of the corners here, j lies within
// the limit and every other listed point is a later copy of j or farther by
// a wide margin for the rounding of the squared distances; sure of none when every listed point
// lies beyond the limit. Points not listed lie beyond the limit from the
// grown sub-cell too: the pad is far below the reach's own margin.
void nearest_within_grid::build_sure(double size) {
    _sure_on = false;
    const std::size_t list_cells = std::size_t(_list_columns) * std::size_t(_list_rows);
    // At most about 128 Ki sub-cells, 16 x 16 per cell at most.
    int split = 8;
    // With 1000 list cells a split of 8 fits (64000), with 5000 it drops to 4 (80000), and with
    // 40000 even 2 is too many (160000), so no raster is built.
    while (split > 1 && list_cells * std::size_t(split) * std::size_t(split) > (1u << 17))
        split /= 2;
    if (split < 2)
        return;
    _sure_split = split;
    _sure_columns = _list_columns * split;
    _sure_rows = _list_rows * split;
    // Each sub-cell starts as open and changes only when its answer is proven, so failing the
    // proof costs a search but not a wrong result.
    _sure.assign(std::size_t(_sure_columns) * std::size_t(_sure_rows), sure_open);
    const double side = 1 / (_list_per_cell * split);
    const double pad = 1e-9 * (size + std::fabs(_list_x0) + std::fabs(_list_y0) +
                               (_list_columns + _list_rows) / _list_per_cell);
    // Distances between near and far are too close to the limit to decide, and leave the sub-cell
    // open.
    const double limit = _limit, near = limit * (1 - 1e-9), far = limit * (1 + 1e-9);
    // Rows of sub-cells on the row workers, each writing its own; inside a
    // row of another pass, on this thread.
    const std::int64_t per_list =
        1 + std::int64_t(_list_items.size() / std::max<std::size_t>(list_cells, 1));
    const std::int64_t per_row = std::int64_t(_sure_columns) * 40 * per_list;
    algo::detail::for_rows(
        _sure_rows, algo::detail::in_row_pass() ? 0 : per_row,
        [&](int, int k) {
            const double y0 = _list_y0 + k * side - pad, y1 = _list_y0 + (k + 1) * side + pad;
            for (int i = 0; i < _sure_columns; ++i) {
                const double x0 = _list_x0 + i * side - pad, x1 = _list_x0 + (i + 1) * side + pad;
                // Sub-cells divide the list cells evenly, so with a split of 8 the sub-cell in
                // column 19, row 10 reads the list of column 2, row 1.
                const std::size_t cell =
                    std::size_t(k / split) * std::size_t(_list_columns) + std::size_t(i / split);
                const int s0 = _list_start[cell], s1 = _list_start[cell + 1];
                const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
                // The listed point nearest the middle, then the proof that it
                // answers everywhere in the sub-cell.
                const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
                int sure = -1;
                bool none = true;
                double best = INFINITY;
                for (int t = s0; t < s1; ++t) {
                    const double x = _list_x[std::size_t(t)], y = _list_y[std::size_t(t)];
                    // The distance from the point to the closest place in the grown sub-cell, zero
                    // along an axis where the point lies within its span.
                    const double ax = std::max({x0 - x, x - x1, 0.0}),
                                 ay = std::max({y0 - y, y - y1, 0.0});
                    none = none && ax * ax + ay * ay > far;
                    const double d = squared_distance(mx, my, x, y);
                    if (d < best) {
                        best = d;
                        sure = t;
                    }
                }
                std::size_t at = std::size_t(k) * std::size_t(_sure_columns) + std::size_t(i);
                // An empty list ends here as well, since none stays true; past this point there is
                // at least one listed point and sure is a valid position.
                if (none) {
                    _sure[at] = sure_none;
                    continue;
                }
                const double jx = _list_x[std::size_t(sure)], jy = _list_y[std::size_t(sure)];
                double dj[4];
                bool ok = true;
                // Four corners are enough because the squared distance to a fixed point is convex,
                // so its largest value over a rectangle is at a corner.
                for (int c = 0; c < 4; ++c) {
                    dj[c] = squared_distance(cx[c], cy[c], jx, jy);
                    ok = ok && dj[c] <= near;
                }
                for (int t = s0; ok && t < s1; ++t) {
                    const double x = _list_x[std::size_t(t)], y = _list_y[std::size_t(t)];
                    // A copy of j lies later in index order (the first of equal
                    // distances was taken) and loses every tie to it.
                    if (t == sure || (x == jx && y == jy))
                        continue;
                    // The difference of the squared distances to two fixed points is linear in the
                    // query position, so if j is closer at all four corners it is closer
                    // throughout the sub-cell.
                    for (int c = 0; ok && c < 4; ++c) {
                        const double di = squared_distance(cx[c], cy[c], x, y);
                        ok = di - dj[c] > 1e-9 * (limit + di + dj[c]);
                    }
                }
                if (ok)
                    _sure[at] = _list_items[std::size_t(sure)];
            }
        },
        [](int) {});
    _sure_on = true;
}

int nearest_within_grid::nearest_in_cells(double px, double py, double &d2) const {
    d2 = far_away;
    int found = -1;
    if (!std::isfinite(px) || !std::isfinite(py))
        return found;
    // Every point within the limit lies in the cells that the square of
    // half-side _reach touches (the index arithmetic is monotonic).
    const double fx0 = (px - _reach - _x0) * _per_cell, fx1 = (px + _reach - _x0) * _per_cell;
    const double fy0 = (py - _reach - _y0) * _per_cell, fy1 = (py + _reach - _y0) * _per_cell;
    // The comparisons are made on doubles so that a query far from the grid leaves before any
    // conversion to int.
    if (!(fx1 >= 0 && fy1 >= 0 && fx0 < _columns && fy0 < _rows))
        return found;
    const int i0 = fx0 > 0 ? int(fx0) : 0, i1 = fx1 < _columns - 1 ? int(fx1) : _columns - 1;
    const int j0 = fy0 > 0 ? int(fy0) : 0, j1 = fy1 < _rows - 1 ? int(fy1) : _rows - 1;
    for (int cj = j0; cj <= j1; ++cj) {
        const std::size_t row = std::size_t(cj) * std::size_t(_columns);
        // One run covers columns i0 to i1 of this row, from the start of the first cell to the end
        // of the last.
        const int end = _cell_start[row + std::size_t(i1) + 1];
        // The cells of a row are adjacent in the lists.
        for (int s = _cell_start[row + std::size_t(i0)]; s < end; ++s) {
            const double d =
                squared_distance(px, py, _item_x[std::size_t(s)], _item_y[std::size_t(s)]);
            const int j = _items[std::size_t(s)];
            if (d < d2 || (d == d2 && found >= 0 && j < found)) {
                d2 = d;
                found = j;
            }
        }
    }
    // The limit is checked last because the cells also hold points beyond it: with a limit of 4, a
    // best d2 of 5 gives -1.
    if (found < 0 || !(d2 <= _limit)) {
        d2 = far_away;
        return -1;
    }
    return found;
}

// One trial of the greedy pairing.
struct match_trial {
    // Buffers and grid are reused between trials to save allocation, and each run overwrites them,
    // so one workspace must not serve two calls at once.
    match_workspace &w;
    const double *rx;
    const double *ry;
    int m;

    // Points are taken in input order and each claims its nearest reference. A point whose nearest
    // is already taken is dropped, not given its second nearest, so the order of the points can
    // change the result. best_count, best_score and the index arrays change only when the trial
    // beats best_score; mean is written by each run.
    void run(double limit, double shift_x, double shift_y, int n, const double *x, const double *y,
             int &best_count, int *point_index, int *reference_index, double &mean,
             double &best_score) {
        w._taken.assign(std::size_t(m), 0);
        w._points.clear();
        w._references.clear();
        w._points.reserve(std::size_t(std::min(n, m)));
        w._references.reserve(std::size_t(std::min(n, m)));
        w._grid.build(rx, ry, m);

        mean = 0;
        for (int k = 0; k < n; ++k) {
            double d2;
            const int j = w._grid.nearest(x[k] + shift_x, y[k] + shift_y, d2);
            if (j < 0 || w._taken[std::size_t(j)] || !(d2 <= limit))
                continue;
            w._taken[std::size_t(j)] = 1;
            w._points.push_back(k);
            w._references.push_back(j);
            // Squares an already squared distance, so the mean is of fourth powers and pairs near
            // the limit weigh heavily: distances 1 and 2 add 1 and 16.
            mean += d2 * d2;
        }
        const int pairs = int(w._points.size());
        if (pairs < 6)
            return;
        mean /= pairs;
        const double score = pairing_score(pairs, mean);
        // An equal score keeps the earlier trial, and a NaN score never replaces it.
        if (!(score > best_score))
            return;
        best_count = pairs;
        best_score = score;
        // Entry i of both arrays describes one pair. Only the first best_count entries are
        // written; the rest keep their old contents.
        std::copy(w._points.begin(), w._points.end(), point_index);
        std::copy(w._references.begin(), w._references.end(), reference_index);
    }
};

// Meant to be usable over several shifts: best_score is read as well as written, so the caller
// must set it before the first call and may pass it on to keep the best trial. The limit is
// compared with squared distances.
void match_nearest_points(double limit, double shift_x, double shift_y, int n,
                          std::span<const double> x, std::span<const double> y, int m,
                          std::span<const double> ref_x, std::span<const double> ref_y,
                          int &best_count, std::span<int> point_index,
                          std::span<int> reference_index, double &mean, double &best_score,
                          match_workspace &work) {
    // Negative counts become zero before the size checks and the buffer sizes that follow depend
    // on them.
    n = std::max(n, 0);
    m = std::max(m, 0);
    using algo::detail::require_size;
    require_size(x.size(), n);
    require_size(y.size(), n);
    require_size(ref_x.size(), m);
    require_size(ref_y.size(), m);
    // A pair uses up one point and one reference, so there can be no more pairs than the smaller
    // count.
    require_size(point_index.size(), std::min(n, m));
    require_size(reference_index.size(), std::min(n, m));

    match_trial trial{work, ref_x.data(), ref_y.data(), m};
    trial.run(limit, shift_x, shift_y, n, x.data(), y.data(), best_count, point_index.data(),
              reference_index.data(), mean, best_score);
}
