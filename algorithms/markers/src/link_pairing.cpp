// The pairings of the marker correspondence searches: the image markers'
// look-ups, the pairing through a map with its early stops, and the fit
// that scores it.
#include "algorithms/markers/zl_matrix.h"
#include "link_search.h"

#include <algorithm>
#include <cmath>

namespace algo::link_detail {

namespace {

struct bounds {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    explicit bounds(const std::vector<double> &x, const std::vector<double> &y) {
        for (std::size_t k = 0; k < x.size(); ++k)
            if (std::isfinite(x[k]) && std::isfinite(y[k])) {
                x0 = std::min(x0, x[k]);
                x1 = std::max(x1, x[k]);
                y0 = std::min(y0, y[k]);
                y1 = std::max(y1, y[k]);
            }
    }
    bool usable() const { return x0 <= x1 && std::isfinite(x1 - x0) && std::isfinite(y1 - y0); }
    double extent() const { return std::max(x1 - x0, y1 - y0); }
    double size() const {
        return std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    }
};

// The largest score a pairing can still reach with at most `most` pairs
// whose affine fit leaves at least `floor` as its sum of squares.
bool may_matter(const prune_rule &rule, int most, double floor) {
    const double rms = most > 1 ? std::sqrt(floor / (most - 1)) : 0;
    const double bound = pairing_score(most, rms);
    return bound > rule.best && !(bound < rule.floor);
}

} // namespace

void reach_raster::build(const std::vector<double> &x, const std::vector<double> &y,
                         double limit2) {
    _on = false;
    const bounds b(x, y);
    if (!(limit2 >= 0) || !std::isfinite(limit2) || !b.usable())
        return;
    // The margin covers rounding in the cell positions.
    const double extent = b.extent(), window = std::sqrt(limit2);
    const double reach = window + 1e-6 * (1 + window + extent + b.size());
    // Cells about the pairing radius, at most 2048 x 2048 of them.
    const double cell = std::max({window, (extent + 2 * reach) / 2047, 1e-9});
    _x0 = b.x0 - reach;
    _y0 = b.y0 - reach;
    _per_cell = 1 / cell;
    _columns = int((b.x1 + reach - _x0) * _per_cell) + 1;
    _rows = int((b.y1 + reach - _y0) * _per_cell) + 1;
    _bits.assign((std::size_t(_columns) * std::size_t(_rows) + 63) / 64, 0);
    const auto index = [&](double v, double origin, int count) {
        return std::clamp(int(std::floor((v - origin) * _per_cell)), 0, count - 1);
    };
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
            continue;
        const int i0 = index(x[k] - reach, _x0, _columns), i1 = index(x[k] + reach, _x0, _columns);
        const int j0 = index(y[k] - reach, _y0, _rows), j1 = index(y[k] + reach, _y0, _rows);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const std::size_t cell = std::size_t(j) * std::size_t(_columns) + std::size_t(i);
                _bits[cell / 64] |= std::uint64_t(1) << (cell % 64);
            }
    }
    _on = true;
}

void distance_raster::build(const std::vector<double> &x, const std::vector<double> &y,
                            double reach) {
    _on = false;
    const bounds b(x, y);
    if (!b.usable() || !(reach > 0) || !std::isfinite(reach))
        return;
    // The margin covers rounding in the cell positions and distances.
    const double margin = 1e-6 * (1 + reach + b.extent() + b.size());
    const double extent = b.extent() + 2 * reach;
    // Cells of a few pixels, at most about 1024 along a side: a raster that
    // stays in a core's cache.
    const double cell = std::max({reach / 32, extent / 1024, 1e-9});
    _reach = reach;
    _unit = reach / 255;
    _x0 = b.x0 - reach;
    _y0 = b.y0 - reach;
    _per_cell = 1 / cell;
    _columns = int((b.x1 + reach - _x0) * _per_cell) + 1;
    _rows = int((b.y1 + reach - _y0) * _per_cell) + 1;
    _cells.assign(std::size_t(_columns) * std::size_t(_rows), 255);
    const int span = int(std::ceil(reach * _per_cell)) + 1;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
            continue;
        const double fx = (x[k] - _x0) * _per_cell, fy = (y[k] - _y0) * _per_cell;
        const int ci = int(fx), cj = int(fy);
        for (int j = std::max(cj - span, 0); j <= std::min(cj + span, _rows - 1); ++j) {
            // Distance from the marker to the cell's rows, then to each cell.
            const double top = _y0 + j * cell,
                         ay = std::max({top - y[k], y[k] - (top + cell), 0.0});
            std::uint8_t *row = _cells.data() + std::size_t(j) * std::size_t(_columns);
            for (int i = std::max(ci - span, 0); i <= std::min(ci + span, _columns - 1); ++i) {
                const double left = _x0 + i * cell;
                const double ax = std::max({left - x[k], x[k] - (left + cell), 0.0});
                const double d = std::sqrt(ax * ax + ay * ay) - margin;
                if (d < reach) {
                    const auto u = std::uint8_t(std::max(d, 0.0) / _unit);
                    row[i] = std::min(row[i], u);
                }
            }
        }
    }
    _on = true;
}

void image_lookup::build(const marker_list &image, double limit2, bool raster) {
    _grid.build(image.rx.data(), image.ry.data(), image.size());
    _within.build(image.rx.data(), image.ry.data(), image.size(), limit2);
    _limit2 = limit2;
    _m = image.size();
    _x = image.rx.data();
    _y = image.ry.data();
    if (raster)
        _reach.build(image.rx, image.ry, limit2);
}

void affine_residuals::add(double x, double y, double dx, double dy) {
    double v[5] = {1, (x - _x0) * _per, (y - _y0) * _per, dx, dy};
    _squares += dx * dx + dy * dy;
    for (int k = 0; k < 3; ++k) {
        const double a = _r[k][k], b = v[k];
        if (b == 0)
            continue;
        const double h = std::sqrt(a * a + b * b), c = a / h, s = b / h;
        for (int col = k; col < 5; ++col) {
            const double t = _r[k][col];
            _r[k][col] = c * t + s * v[col];
            v[col] = c * v[col] - s * t;
        }
    }
    _sum += v[3] * v[3] + v[4] * v[4];
}

residual_frame residual_frame::of(const marker_list &pattern, const marker_list &image,
                                  double limit2) {
    residual_frame f;
    const bounds b(image.rx, image.ry), a(pattern.rx, pattern.ry);
    if (b.usable()) {
        f.x0 = (b.x0 + b.x1) / 2;
        f.y0 = (b.y0 + b.y1) / 2;
        f.scale = std::max(b.extent(), 1.0);
    }
    // A residual's rounding, with room for maps that stretch a lot.
    const double size = std::max(b.usable() ? b.size() : 0.0, a.usable() ? a.size() : 0.0);
    f.rounding = 1e-12 * (1 + size + std::sqrt(std::max(limit2, 0.0)));
    return f;
}

double residual_frame::floor_of(double ss, double squares) const {
    if (!std::isfinite(ss) || !std::isfinite(squares) || !(ss > 0))
        return 0;
    // Rounding of the rotations, and of the residuals of the final fit
    // (at most 1000 pairs are fitted; more make no fit).
    const double slack = 1e-9 * (ss + squares) + 100 * rounding * std::sqrt(ss);
    return std::max(ss - slack, 0.0);
}

void pairing_scratch::prepare(int most_pairs, int image_count) {
    _taken.assign(std::size_t(image_count), 0);
    _pairing = 0;
    const std::size_t most = std::size_t(std::max(most_pairs, 0));
    for (auto *v : {&pattern_index, &image_index})
        v->resize(most);
    for (auto *v : {&carried_x, &carried_y, &image_x, &image_y})
        v->resize(most);
}

void pairing_scratch::next_pairing() {
    if (++_pairing == 0) {
        std::fill(_taken.begin(), _taken.end(), 0u);
        _pairing = 1;
    }
}

int pairing_scratch::pairs_needed(const prune_rule &rule, int most) {
    if (rule.best != _rule.best || rule.floor != _rule.floor || most != _most) {
        const auto passes = [&](int q) {
            const double bound = pairing_score(q, 0);
            return bound > rule.best && !(bound < rule.floor);
        };
        // The bound grows with the pairs: the first q that passes.
        int lo = 0, hi = most + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (passes(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        _rule = rule;
        _most = most;
        _needed = lo;
    }
    return _needed;
}

namespace {

// Whether the base markers surely pair with the corners: no earlier pattern
// marker is carried within the pairing radius of a corner. The map carries
// a marker at distance g from a base marker at least g * (its smallest
// stretch) away from that corner, so only the nearest few need a look.
bool base_pairs_sure(const marker_list &p, const poly_map2d &map, const base_pairs &b) {
    const double a = map.cx[1], c = map.cx[2], d = map.cy[1], e = map.cy[2];
    const double sum = a * a + c * c + d * d + e * e, det = std::fabs(a * e - c * d);
    const double largest =
        std::sqrt((sum + std::sqrt(std::max(sum * sum - 4 * det * det, 0.0))) / 2);
    if (!(largest > 0) || !std::isfinite(largest))
        return false;
    const double smallest = det / largest * (1 - 1e-9);
    const double reach = b.window * (1 + 1e-9) + b.margin;
    for (int t = 0; t < 3; ++t) {
        double x = 0, y = 0;
        map.eval(3, p.rx[b.index[t]], p.ry[b.index[t]], x, y);
        for (const auto &[gap, k] : b.earlier[t]) {
            if (gap * smallest > reach)
                break;
            double u = 0, v = 0;
            map.eval(3, p.rx[k], p.ry[k], u, v);
            if (!(std::hypot(u - x, v - y) > reach))
                return false;
        }
    }
    return true;
}

template <int Terms>
int pair_with_terms(const poly_map2d &map, int terms, const marker_list &p,
                    const image_lookup &image, const residual_frame &frame, pairing_scratch &w,
                    const prune_rule *prune, const base_pairs *base) {
    if (Terms)
        terms = Terms;
    w.next_pairing();
    const int n = p.size();
    // Stop when the markers still to come cannot bring this many pairs.
    const int needed = std::max(6, prune ? w.pairs_needed(*prune, n) : 0);
    if (needed > std::min(n, image.size()))
        return -1;
    const bool fit_bound = prune && terms == 3;
    // With the base markers sure pairs, the first other pair already leaves a
    // residual; else the fourth pair does.
    const bool seeded = fit_bound && base && base_pairs_sure(p, map, *base);
    if (fit_bound && !seeded)
        w.residuals.start(frame.x0, frame.y0, frame.scale);
    int pairs = 0, others = 0, first_other = -1;
    const double *qx = image.x(), *qy = image.y();
    for (int k = 0; k < n; ++k) {
        double cx = p.rx[k], cy = p.ry[k];
        map.eval(terms, p.rx[k], p.ry[k], cx, cy);
        const int j = image.partner(cx, cy);
        if (j >= 0 && w.take(j)) {
            w.pattern_index[pairs] = k;
            w.image_index[pairs] = j;
            w.carried_x[pairs] = cx;
            w.carried_y[pairs] = cy;
            w.image_x[pairs] = qx[j];
            w.image_y[pairs] = qy[j];
            ++pairs;
            if (!fit_bound)
                continue;
            const double dx = qx[j] - cx, dy = qy[j] - cy;
            double floor = 0;
            if (!seeded) {
                w.residuals.add(cx, cy, dx, dy);
                if (pairs < 4)
                    continue;
                floor = frame.floor_of(w.residuals);
            } else if (k == base->index[0] || k == base->index[1] || k == base->index[2]) {
                continue;
            } else if (++others == 1) {
                // Four points: the residual of the fourth against the plane
                // through the others, over 1 + the squares of its barycentric
                // coordinates (alpha, beta of the base frame).
                first_other = pairs - 1;
                const double a = (*base->alpha)[std::size_t(k)], b = (*base->beta)[std::size_t(k)];
                const double c = 1 - a - b, squares = dx * dx + dy * dy;
                floor = frame.floor_of(squares / (1 + a * a + b * b + c * c), squares);
            } else {
                if (others == 2) {
                    w.residuals.start(frame.x0, frame.y0, frame.scale);
                    for (int t : base->index) {
                        double bx = p.rx[t], by = p.ry[t];
                        map.eval(terms, p.rx[t], p.ry[t], bx, by);
                        w.residuals.add(bx, by, 0, 0);
                    }
                    const std::size_t f = std::size_t(first_other);
                    w.residuals.add(w.carried_x[f], w.carried_y[f], w.image_x[f] - w.carried_x[f],
                                    w.image_y[f] - w.carried_y[f]);
                }
                w.residuals.add(cx, cy, dx, dy);
                floor = frame.floor_of(w.residuals);
            }
            if (!may_matter(*prune, pairs + n - 1 - k, floor))
                return -1;
            continue;
        }
        if (pairs + n - 1 - k < needed)
            return -1;
    }
    return pairs;
}

} // namespace

int pair_through_map(const poly_map2d &map, int terms, const marker_list &p,
                     const image_lookup &image, const residual_frame &frame, pairing_scratch &w,
                     const prune_rule *prune, const base_pairs *base) {
    // The triangle maps of the searches with their form known.
    if (terms == 3)
        return pair_with_terms<3>(map, terms, p, image, frame, w, prune, base);
    return pair_with_terms<0>(map, terms, p, image, frame, w, prune, base);
}

double fit_pairs(int terms, int pairs, pairing_scratch &w, poly_map2d &map, double &rms,
                 bool report) {
    algo::detail::zl_fit(w.carried_x, w.carried_y, w.image_x, w.image_y, pairs, terms, map.cx,
                         map.cy, report);
    double mean = 0, root = 0, largest = 0;
    int flag = 0;
    poly_map_residuals(map, w.carried_x, w.carried_y, w.image_x, w.image_y, pairs, terms, mean,
                       root, largest, flag);
    if (flag == 0)
        rms = root;
    return pairing_score(pairs, rms);
}

} // namespace algo::link_detail
