// The pairings of the marker correspondence searches: the image markers'
// look-ups, the pairing through a map with its early stops, and the fit
// that scores it.
#include "algorithms/core/row_workers.h"
#include "algorithms/markers/zl_matrix.h"
#include "link_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

} // namespace

// The largest score a pairing can still reach with at most `most` pairs
// whose affine fit leaves at least `floor` as its sum of squares.
bool may_matter(const prune_rule &rule, int most, double floor) {
    const double rms = most > 1 ? std::sqrt(floor / (most - 1)) : 0;
    const double bound = pairing_score(most, rms);
    return bound > rule.best && !(bound < rule.floor);
}

namespace {

// A floor that passes the rule with `most` pairs, near the largest that
// does, or -inf for none. Each step of may_matter keeps the order of the
// floors, so every smaller floor passes as well.
double pass_mark(const prune_rule &rule, int most) {
    if (most <= 1) // no residual counts
        return may_matter(rule, most, 0) ? INFINITY : -INFINITY;
    const double p = most, p4 = p * p * p * p, bar = std::max(rule.best, rule.floor);
    double mark = std::numeric_limits<double>::max();
    if (bar > 0) {
        // score > bar while (floor / (p - 1))^(1/4) < p^4 / bar.
        const double r = p4 / bar, r2 = r * r;
        mark = std::min((p - 1) * r2 * r2 * (1 - 1e-9), mark);
    }
    return mark > 0 && may_matter(rule, most, mark) ? mark : -INFINITY;
}

} // namespace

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
    _last_column = _columns - 1;
    _last_row = _rows - 1;
    _cells.assign(std::size_t(_columns) * std::size_t(_rows), 255);
    const int span = int(std::ceil(reach * _per_cell)) + 1;
    // Bands of rows on the row workers (inside a row of another pass, on
    // this thread), each marked by every marker that reaches it: a cell keeps
    // the least of its markers' values, in any order.
    constexpr int band = 16;
    const int bands = (_rows + band - 1) / band;
    // About 40 operations a cell, (2 span + 1)^2 cells a marker.
    const std::int64_t per_band =
        std::int64_t(x.size()) * (2 * span + 1) * (2 * span + 1) * 40 / bands;
    algo::detail::for_rows(
        bands, algo::detail::in_row_pass() ? 0 : per_band,
        [&](int, int at) {
            const int first = at * band, last = std::min(first + band, _rows) - 1;
            for (std::size_t k = 0; k < x.size(); ++k) {
                if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
                    continue;
                const double fx = (x[k] - _x0) * _per_cell, fy = (y[k] - _y0) * _per_cell;
                const int ci = int(fx), cj = int(fy);
                for (int j = std::max(cj - span, first); j <= std::min(cj + span, last); ++j) {
                    // Distance from the marker to the cell's rows, then to each cell.
                    const double top = _y0 + j * cell,
                                 ay = std::max({top - y[k], y[k] - (top + cell), 0.0});
                    std::uint8_t *row = _cells.data() + std::size_t(j) * std::size_t(_columns);
                    for (int i = std::max(ci - span, 0); i <= std::min(ci + span, _columns - 1);
                         ++i) {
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
        },
        [](int) {});
    _on = true;
}

void partner_regions::build(const std::vector<double> &x, const std::vector<double> &y,
                            double window, double margin) {
    _on = false;
    const bounds b(x, y);
    if (!b.usable() || x.size() > 65533 || !(window >= 0) || !std::isfinite(window) ||
        !(margin >= 0) || !std::isfinite(margin))
        return;
    const double reach = window * (1 + 1e-9) + margin;
    // Cells of an eighth of the radius: few straddle the line between two
    // markers' regions. Two cells of room on each side keep the edge empty.
    const double cell = std::max({window / 8, (b.extent() + 2 * reach) / 2048, 1e-9});
    _x0 = b.x0 - reach - 2 * cell;
    _y0 = b.y0 - reach - 2 * cell;
    _per_cell = 1 / cell;
    _margin_cells = margin * _per_cell;
    _origin = (std::fabs(_x0) + std::fabs(_y0)) * _per_cell;
    const int columns = int((b.x1 + reach + 2 * cell - _x0) * _per_cell) + 1;
    const int rows = int((b.y1 + reach + 2 * cell - _y0) * _per_cell) + 1;
    if (!(double(columns) * rows <= double(1 << 21)))
        return;
    _columns = columns;
    _last_column = columns - 1;
    _last_row = rows - 1;
    const std::size_t cells = std::size_t(columns) * std::size_t(rows);
    // The groups: markers within a quarter of the radius, joined up to four
    // to a group; markers at the place of an earlier one left out.
    const std::size_t m = x.size();
    std::vector<int> group(m, -1), order;
    for (std::size_t k = 0; k < m; ++k)
        if (std::isfinite(x[k]) && std::isfinite(y[k]))
            order.push_back(int(k));
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) {
        return x[std::size_t(a)] < x[std::size_t(c)] ||
               (x[std::size_t(a)] == x[std::size_t(c)] && y[std::size_t(a)] < y[std::size_t(c)]);
    });
    std::vector<int> root(m), size(m, 1);
    std::iota(root.begin(), root.end(), 0);
    std::vector<unsigned char> twin(m, 0);
    const auto find = [&](int k) {
        while (root[std::size_t(k)] != k)
            k = root[std::size_t(k)] = root[std::size_t(root[std::size_t(k)])];
        return k;
    };
    const double close = window / 4;
    for (std::size_t a = 0; a < order.size(); ++a) {
        const std::size_t ka = std::size_t(order[a]);
        for (std::size_t c = a + 1; c < order.size() && x[std::size_t(order[c])] - x[ka] <= close;
             ++c) {
            const std::size_t kc = std::size_t(order[c]);
            if (x[kc] == x[ka] && y[kc] == y[ka]) {
                twin[std::max(ka, kc)] = 1; // the later of the two is never nearest
                continue;
            }
            if (std::hypot(x[kc] - x[ka], y[kc] - y[ka]) > close)
                continue;
            const int ra = find(int(ka)), rc = find(int(kc));
            if (ra != rc && size[std::size_t(ra)] + size[std::size_t(rc)] <= 4) {
                root[std::size_t(rc)] = ra;
                size[std::size_t(ra)] += size[std::size_t(rc)];
            }
        }
    }
    _group_size.clear();
    std::vector<int> id(m, -1);
    for (std::size_t k = 0; k < m; ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || twin[k])
            continue;
        const std::size_t r = std::size_t(find(int(k)));
        if (id[r] < 0) {
            id[r] = int(_group_size.size());
            _group_size.push_back(0);
        }
        group[k] = id[r];
    }
    // Twins may have joined a group before they were known: count members last.
    for (std::size_t k = 0; k < m; ++k)
        if (group[k] >= 0)
            ++_group_size[std::size_t(group[k])];
    _group_size.push_back(0);
    _group_of = group;
    // Per cell, the markers within reach of it grown by the margin, in
    // index order.
    const auto reached = [&](std::size_t k, auto visit) {
        if (group[k] < 0)
            return;
        const double r = reach + margin;
        const auto index = [&](double v, double origin, int count) {
            return std::clamp(int(std::floor((v - origin) * _per_cell)), 0, count - 1);
        };
        const int i0 = index(x[k] - r, _x0, columns), i1 = index(x[k] + r, _x0, columns);
        const int j0 = index(y[k] - r, _y0, rows), j1 = index(y[k] + r, _y0, rows);
        for (int j = j0; j <= j1; ++j) {
            const double top = _y0 + j * cell - margin;
            const double ay = std::max({top - y[k], y[k] - (top + cell + 2 * margin), 0.0});
            for (int i = i0; i <= i1; ++i) {
                const double left = _x0 + i * cell - margin;
                const double ax = std::max({left - x[k], x[k] - (left + cell + 2 * margin), 0.0});
                if (ax * ax + ay * ay <= reach * reach)
                    visit(std::size_t(j) * std::size_t(columns) + std::size_t(i));
            }
        }
    };
    std::vector<int> start(cells + 1, 0);
    for (std::size_t k = 0; k < x.size(); ++k)
        reached(k, [&](std::size_t c) { ++start[c + 1]; });
    for (std::size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    std::vector<int> item(static_cast<std::size_t>(start[cells])),
        fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < x.size(); ++k)
        reached(k, [&](std::size_t c) { item[std::size_t(fill[c]++)] = int(k); });
    // The group of the nearest to the cell's middle stands for the cell
    // when every marker of another group is farther from each corner of the
    // grown cell, by more than the squared distances' rounding: the
    // difference of two squared distances is affine in the point, least at a
    // corner.
    const double tol = 1e-9 * (1 + b.size() + reach) * (1 + reach);
    // One cell past the last, which no point takes: a read of four bytes at
    // the last cell stays inside.
    _cells.assign(cells + 1, none);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const std::size_t c = std::size_t(j) * std::size_t(columns) + std::size_t(i);
            const int from = start[c], to = start[c + 1];
            if (from == to)
                continue;
            const double left = _x0 + i * cell - margin, top = _y0 + j * cell - margin;
            const double right = left + cell + 2 * margin, bottom = top + cell + 2 * margin;
            const double mx = (left + right) / 2, my = (top + bottom) / 2;
            int best = item[std::size_t(from)];
            double nearest = INFINITY;
            for (int t = from; t < to; ++t) {
                const std::size_t k = std::size_t(item[std::size_t(t)]);
                const double d = (x[k] - mx) * (x[k] - mx) + (y[k] - my) * (y[k] - my);
                if (d < nearest)
                    nearest = d, best = int(k);
            }
            const double bx = x[std::size_t(best)], by = y[std::size_t(best)];
            bool sole = true;
            for (int t = from; t < to && sole; ++t) {
                const std::size_t k = std::size_t(item[std::size_t(t)]);
                if (group[k] == group[std::size_t(best)])
                    continue;
                for (double cx : {left, right})
                    for (double cy : {top, bottom}) {
                        const double to_k = (cx - x[k]) * (cx - x[k]) + (cy - y[k]) * (cy - y[k]);
                        const double to_best = (cx - bx) * (cx - bx) + (cy - by) * (cy - by);
                        sole = sole && to_k - to_best > tol;
                    }
            }
            _cells[c] = sole ? std::uint16_t(group[std::size_t(best)]) : unknown;
        }
    // Points past the edge take an edge cell: those must hold no marker.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            if ((i == 0 || j == 0 || i == columns - 1 || j == rows - 1) &&
                _cells[std::size_t(j) * std::size_t(columns) + std::size_t(i)] != none)
                return;
    _on = true;
}

void box_counts::build(const std::vector<double> &x, const std::vector<double> &y) {
    _on = false;
    const bounds b(x, y);
    if (!b.usable())
        return;
    int finite = 0;
    for (std::size_t k = 0; k < x.size(); ++k)
        finite += std::isfinite(x[k]) && std::isfinite(y[k]);
    const double margin = 1e-6 * (1 + b.extent() + b.size());
    _left = b.x0 - margin;
    _right = b.x1 + margin;
    _bottom = b.y0 - margin;
    _top = b.y1 + margin;
    // About two points per cell, at most 64 cells along a side.
    const int side = std::clamp(int(std::sqrt(finite / 2.0)), 1, 64);
    _columns = _rows = side;
    _per_x = side / (_right - _left);
    _per_y = side / (_top - _bottom);
    const std::size_t stride = std::size_t(_columns) + 1;
    _sums.assign(stride * (std::size_t(_rows) + 1), 0);
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
            continue;
        const int i = std::clamp(int((x[k] - _left) * _per_x), 0, _columns - 1);
        const int j = std::clamp(int((y[k] - _bottom) * _per_y), 0, _rows - 1);
        ++_sums[(std::size_t(j) + 1) * stride + std::size_t(i) + 1];
    }
    for (int j = 1; j <= _rows; ++j)
        for (int i = 1; i <= _columns; ++i) {
            const std::size_t at = std::size_t(j) * stride + std::size_t(i);
            _sums[at] += _sums[at - 1] + _sums[at - stride] - _sums[at - stride - 1];
        }
    _total = finite;
    _on = true;
}

int box_counts::at_most(double x0, double x1, double y0, double y1) const {
    if (!_on)
        return 0;
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
        return _total;
    if (x1 < _left || x0 > _right || y1 < _bottom || y0 > _top || x1 < x0 || y1 < y0)
        return 0;
    // Whole cells that the box touches: the index arithmetic is monotonic.
    const int i0 = std::clamp(int(std::max(x0 - _left, 0.0) * _per_x), 0, _columns - 1);
    const int i1 = std::clamp(int(std::min(x1 - _left, _right - _left) * _per_x), 0, _columns - 1);
    const int j0 = std::clamp(int(std::max(y0 - _bottom, 0.0) * _per_y), 0, _rows - 1);
    const int j1 = std::clamp(int(std::min(y1 - _bottom, _top - _bottom) * _per_y), 0, _rows - 1);
    const std::size_t stride = std::size_t(_columns) + 1;
    const auto at = [&](int i, int j) { return _sums[std::size_t(j) * stride + std::size_t(i)]; };
    return at(i1 + 1, j1 + 1) - at(i0, j1 + 1) - at(i1 + 1, j0) + at(i0, j0);
}

void image_lookup::build(const marker_list &image, double limit2, bool many) {
    _grid.build(image.rx.data(), image.ry.data(), image.size());
    _within.build(image.rx.data(), image.ry.data(), image.size(), limit2);
    _limit2 = limit2;
    _m = image.size();
    _x = image.rx.data();
    _y = image.ry.data();
    _counts = box_counts();
    if (many)
        _counts.build(image.rx, image.ry);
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

bool pairing_scratch::may_matter_slow(const prune_rule &rule, int most, double ss, double squares,
                                      const residual_frame &frame) {
    if (most >= 0 && most <= (1 << 20) && !std::isnan(rule.best) && !std::isnan(rule.floor)) {
        if (rule.best != _pass_rule.best || rule.floor != _pass_rule.floor) {
            _pass_rule = rule;
            if (++_rule_serial == 0) {
                std::fill(_pass_at.begin(), _pass_at.end(), 0u);
                _rule_serial = 1;
            }
        }
        const std::size_t at = std::size_t(most);
        if (at >= _pass_below.size()) {
            _pass_below.resize(at + 1, 0);
            _fail_from.resize(at + 1, 0);
            _pass_at.resize(at + 1, 0);
        }
        if (_pass_at[at] != _rule_serial) {
            const double mark = pass_mark(rule, most);
            _pass_below[at] = mark;
            // Just above the pass mark, where the test fails, it fails for
            // every larger floor too.
            const double above = std::isfinite(mark) && mark > 0 ? mark * (1 + 4e-9) : INFINITY;
            _fail_from[at] = std::isfinite(above) && !link_detail::may_matter(rule, most, above)
                                 ? above
                                 : INFINITY;
            _pass_at[at] = _rule_serial;
            if (ss < _pass_below[at])
                return true;
        }
        const double floor = frame.floor_of(ss, squares);
        if (floor >= _fail_from[at])
            return false;
        return link_detail::may_matter(rule, most, floor);
    }
    return link_detail::may_matter(rule, most, frame.floor_of(ss, squares));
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

bool four_pair_residual(const pairing_scratch &w, const residual_frame &frame, double &ss,
                        double &squares) {
    double u[4], v[4], dx[4], dy[4], size = 1;
    const double per = 1 / frame.scale;
    for (int t = 0; t < 4; ++t) {
        u[t] = (w.carried_x[std::size_t(t)] - frame.x0) * per;
        v[t] = (w.carried_y[std::size_t(t)] - frame.y0) * per;
        dx[t] = w.image_x[std::size_t(t)] - w.carried_x[std::size_t(t)];
        dy[t] = w.image_y[std::size_t(t)] - w.carried_y[std::size_t(t)];
        size = std::max(size, u[t] * u[t] + v[t] * v[t]);
    }
    const auto area = [&](int a, int b, int c) {
        return (u[b] - u[a]) * (v[c] - v[a]) - (u[c] - u[a]) * (v[b] - v[a]);
    };
    const double n[4] = {area(1, 2, 3), -area(0, 2, 3), area(0, 1, 3), -area(0, 1, 2)};
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3];
    // The areas are within 1e-14 size of their own (differences and
    // products of coordinates up to size^0.5): |n| above 1e-4 size keeps
    // n within 1e-10 of itself, and ss within 4e-10 of the displacements'
    // squares, under the floor's slack of 1e-9 of them.
    if (!(nn > 1e-8 * size * size) || !std::isfinite(nn))
        return false;
    const double along_x = n[0] * dx[0] + n[1] * dx[1] + n[2] * dx[2] + n[3] * dx[3];
    const double along_y = n[0] * dy[0] + n[1] * dy[1] + n[2] * dy[2] + n[3] * dy[3];
    ss = (along_x * along_x + along_y * along_y) / nn;
    squares = 0;
    for (int t = 0; t < 4; ++t)
        squares += dx[t] * dx[t] + dy[t] * dy[t];
    return std::isfinite(ss) && std::isfinite(squares);
}

namespace {

// Whether the base markers surely pair with the corners: no earlier pattern
// marker is carried within the pairing radius of a corner. The map carries
// a marker at distance g from a base marker at least g * (its smallest
// stretch) away from that corner, so only the nearest few need a look.
bool base_pairs_sure(const marker_list &p, const poly_map2d &map, const base_pairs &b,
                     pairing_scratch &w) {
    // Whether marker k is carried within reach of the corner at (x, y).
    const auto near = [&](int k, double x, double y, double reach) {
        double u = 0, v = 0;
        map.eval(3, p.rx[k], p.ry[k], u, v);
        // Squares that underflow make the marker look near: not sure.
        return !(std::sqrt((u - x) * (u - x) + (v - y) * (v - y)) > reach);
    };
    const double reach = b.window * (1 + 1e-9) + b.margin;
    // The marker that kept the last map's base pairs from being sure
    // decides as the loop below would when it is near again (not sure is
    // never wrong, only slower).
    if (w.unsure_base >= 0 && w.unsure_marker < p.size()) {
        double x = 0, y = 0;
        map.eval(3, p.rx[b.index[w.unsure_base]], p.ry[b.index[w.unsure_base]], x, y);
        if (near(w.unsure_marker, x, y, reach))
            return false;
    }
    const double a = map.cx[1], c = map.cx[2], d = map.cy[1], e = map.cy[2];
    const double sum = a * a + c * c + d * d + e * e, det = std::fabs(a * e - c * d);
    const double largest =
        std::sqrt((sum + std::sqrt(std::max(sum * sum - 4 * det * det, 0.0))) / 2);
    if (!(largest > 0) || !std::isfinite(largest))
        return false;
    const double smallest = det / largest * (1 - 1e-9);
    for (int t = 0; t < 3; ++t) {
        double x = 0, y = 0;
        map.eval(3, p.rx[b.index[t]], p.ry[b.index[t]], x, y);
        for (const auto &[gap, k] : b.earlier[t]) {
            if (gap * smallest > reach)
                break;
            if (near(k, x, y, reach)) {
                w.unsure_base = t;
                w.unsure_marker = k;
                return false;
            }
        }
    }
    return true;
}

// The most pairs an affine map can give: each pair takes an image marker
// within the pairing radius of the carried pattern's bounds, and a pattern
// marker carried within that radius of the image markers' bounds.
int affine_pairs_at_most(const poly_map2d &map, const image_lookup &image, const base_pairs &base) {
    const box_counts &p = base.pattern_counts, &q = image.counts();
    if (!p.on() || !q.on())
        return std::numeric_limits<int>::max();
    const double reach = base.window * (1 + 1e-9) + base.margin;
    const auto carried_box = [](const double a[3], const double b[3], double l, double r, double lo,
                                double hi, double out[4]) {
        out[0] = out[2] = INFINITY;
        out[1] = out[3] = -INFINITY;
        for (double x : {l, r})
            for (double y : {lo, hi}) {
                const double u = a[0] + a[1] * x + a[2] * y, v = b[0] + b[1] * x + b[2] * y;
                out[0] = std::min(out[0], u), out[1] = std::max(out[1], u);
                out[2] = std::min(out[2], v), out[3] = std::max(out[3], v);
            }
    };
    double box[4];
    carried_box(map.cx, map.cy, p.left(), p.right(), p.bottom(), p.top(), box);
    // The margin covers the rounding of the carried markers and corners.
    const double a = map.cx[1], c = map.cx[2], d = map.cy[1], e = map.cy[2];
    const double extent = std::max(
        {std::fabs(p.left()), std::fabs(p.right()), std::fabs(p.bottom()), std::fabs(p.top())});
    const double terms = std::fabs(map.cx[0]) + std::fabs(map.cy[0]) +
                         (std::fabs(a) + std::fabs(c) + std::fabs(d) + std::fabs(e)) * extent;
    const double forward_margin = reach + 1e-9 * terms;
    const int images = q.at_most(box[0] - forward_margin, box[1] + forward_margin,
                                 box[2] - forward_margin, box[3] + forward_margin);
    // The inverse map of the image bounds grown by the radius, for maps far
    // from singular.
    const double det = a * e - c * d, sum = a * a + c * c + d * d + e * e;
    if (!(std::fabs(det) > 1e-6 * sum) || !std::isfinite(sum))
        return images;
    const double ia[3] = {(c * map.cy[0] - e * map.cx[0]) / det, e / det, -c / det};
    const double ib[3] = {(d * map.cx[0] - a * map.cy[0]) / det, -d / det, a / det};
    carried_box(ia, ib, q.left() - reach, q.right() + reach, q.bottom() - reach, q.top() + reach,
                box);
    const double size =
        std::fabs(box[0]) + std::fabs(box[1]) + std::fabs(box[2]) + std::fabs(box[3]);
    const double back_margin = 1e-6 * (1 + size);
    return std::min(images, p.at_most(box[0] - back_margin, box[1] + back_margin,
                                      box[2] - back_margin, box[3] + back_margin));
}

template <int Terms>
int pair_with_terms(const poly_map2d &map, int terms, const marker_list &p,
                    const image_lookup &image, const residual_frame &frame, pairing_scratch &w,
                    const prune_rule *prune, const base_pairs *base, const pair_bound *bound) {
    if (Terms)
        terms = Terms;
    w.next_pairing();
    const int n = p.size();
    // Stop when the markers still to come cannot bring this many pairs.
    const int needed = std::max(6, prune ? w.pairs_needed(*prune, n) : 0);
    if (needed > std::min(n, image.size()))
        return -1;
    const bool fit_bound = prune && terms == 3;
    // The count's bound on the pairs is closer than the boxes'.
    const std::uint64_t *open = bound ? bound->open : nullptr;
    const int most_pairs = open ? bound->most : -1;
    if (most_pairs >= 0 && most_pairs < needed)
        return -1;
    // The boxes' bound, once the pairing has gone this far: most pairings
    // stop on their residuals sooner, and a bound taken later stops the same
    // pairings that cannot matter.
    constexpr int boxes_at = 8;
    const bool boxes = fit_bound && base && most_pairs < 0;
    // With the base markers sure pairs, the first other pair already leaves a
    // residual; else the fourth pair does.
    const bool seeded = fit_bound && base && base_pairs_sure(p, map, *base, w);
    int pairs = 0, others = 0, first_other = -1, seen = 0;
    const double *qx = image.x(), *qy = image.y();
    for (int k = 0; k < n; ++k) {
        if (k == boxes_at && boxes && affine_pairs_at_most(map, image, *base) < needed)
            return -1;
        // Whether k may pair, how many markers after it may, and the most
        // pairs there can be once k is done.
        const bool may = !open || (open[k >> 6] >> (k & 63) & 1u);
        seen += may;
        const int still = open ? bound->open_count - seen : n - 1 - k;
        const auto most = [&] {
            return most_pairs >= 0 ? std::min(pairs + still, most_pairs) : pairs + still;
        };
        if (!may) {
            // Carried where no image marker is within reach: no partner.
            if (most() < needed)
                return -1;
            continue;
        }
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
            double ss = 0, own = 0; // the floor's sums
            if (!seeded) {
                if (pairs < 4)
                    continue;
                if (pairs > 4) {
                    w.residuals.add(cx, cy, dx, dy);
                    ss = w.residuals.sum(), own = w.residuals.squares();
                } else if (!four_pair_residual(w, frame, ss, own) ||
                           w.may_matter(*prune, most(), ss, own, frame)) {
                    // A pairing that goes on, or four pairs too near a line
                    // for the closed form: the rotations of the four.
                    w.residuals.start(frame.x0, frame.y0, frame.scale);
                    for (int t = 0; t < 4; ++t)
                        w.residuals.add(w.carried_x[t], w.carried_y[t],
                                        w.image_x[t] - w.carried_x[t],
                                        w.image_y[t] - w.carried_y[t]);
                    ss = w.residuals.sum(), own = w.residuals.squares();
                } else {
                    return -1;
                }
            } else if (k == base->index[0] || k == base->index[1] || k == base->index[2]) {
                continue;
            } else if (++others == 1) {
                // Four points: the residual of the fourth against the plane
                // through the others, over 1 + the squares of its barycentric
                // coordinates (alpha, beta of the base frame).
                first_other = pairs - 1;
                const double a = (*base->alpha)[std::size_t(k)], b = (*base->beta)[std::size_t(k)];
                const double c = 1 - a - b;
                own = dx * dx + dy * dy;
                ss = own / (1 + a * a + b * b + c * c);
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
                ss = w.residuals.sum(), own = w.residuals.squares();
            }
            if (!w.may_matter(*prune, most(), ss, own, frame))
                return -1;
            continue;
        }
        if (most() < needed)
            return -1;
    }
    return pairs;
}

} // namespace

int pair_through_map(const poly_map2d &map, int terms, const marker_list &p,
                     const image_lookup &image, const residual_frame &frame, pairing_scratch &w,
                     const prune_rule *prune, const base_pairs *base, const pair_bound *bound) {
    // The triangle maps of the searches with their form known.
    if (terms == 3)
        return pair_with_terms<3>(map, terms, p, image, frame, w, prune, base, bound);
    return pair_with_terms<0>(map, terms, p, image, frame, w, prune, base, bound);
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
