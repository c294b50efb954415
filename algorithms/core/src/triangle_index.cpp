/*
 * Answers the growth's questions about the best apex, crossed sides and listed triangles from a
 * hash of coordinate classes and a grid of cells instead of full scans. The constructor builds the
 * classes, then the grid, then files the edges it is given; add_edge and triangle_added keep the
 * index in step as the lists grow. Edges and triangles are held by position, since the lists may
 * reallocate. For a front edge, begin_edge comes first, then best_apex, and a refused point must
 * be cleared in allowed before the next search.
 */
#include "triangle_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace algo::detail {

namespace {

// -0 and +0 are one coordinate.
std::pair<std::uint64_t, std::uint64_t> key(const tri_point &p) {
    return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0)};
}

// (b - a) x (p - a).
double cross(const tri_point &a, const tri_point &b, double px, double py) {
    // Positive when p lies left of a->b; the size is p's distance from the line times the length
    // of ab.
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// A fresh stamp; the marks are cleared when the counter wraps.
std::uint64_t next_stamp(std::uint64_t &stamp, std::vector<std::uint64_t> &marks) {
    // A mark counts only if it equals the current stamp, so raising the stamp forgets the last
    // search without touching the marks. Stamp 0 is skipped because fresh marks hold 0.
    if (++stamp == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        stamp = 1;
    }
    return stamp;
}

} // namespace

std::size_t
triangle_index::key_hash::operator()(const std::pair<std::uint64_t, std::uint64_t> &k) const {
    // Without the multiplication, points with x == y would all cancel to the same value under the
    // exclusive or.
    return std::hash<std::uint64_t>()(k.first * 0x9e3779b97f4a7c15ull ^ k.second);
}

bool triangle_index::suits(const std::vector<tri_point> &points, double tolerance) {
    if (!(tolerance >= 0) || !std::isfinite(tolerance))
        return false;
    double lo = 0, hi = 0;
    for (const tri_point &p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        lo = std::min({lo, p.x, p.y});
        hi = std::max({hi, p.x, p.y});
    }
    // The tests multiply coordinate differences, so the squared span must be finite too: a
    // coordinate of 1e200 gives 1e400, which overflows, and the caller takes the plain scans.
    return std::isfinite(hi - lo) && std::isfinite((hi - lo) * (hi - lo));
}

triangle_index::triangle_index(const std::vector<tri_point> &points, std::vector<tri_edge> &edges,
                               const std::vector<tri_polygon> &triangles, std::size_t first_new,
                               double tolerance)
    : _edges(edges), _triangles(triangles), _first_new(first_new) {
    // Order matters: enter_edge looks up classes and cells, so both must exist first. make_grid
    // reads points[0], so points must not be empty.
    make_classes(points, tolerance);
    make_grid(points);
    for (std::size_t id = 0; id < _edges.size(); ++id)
        enter_edge(id);
}

// Every corner and edge end is one of the points.
std::size_t triangle_index::class_of(const tri_point &p) const {
    // at throws if the coordinates are not exactly those of an input point.
    return std::size_t(_class.at(key(p)));
}

void triangle_index::make_classes(const std::vector<tri_point> &points, double tolerance) {
    std::vector<tri_point> at; // one point per class
    for (const tri_point &p : points)
        if (_class.emplace(key(p), int(at.size())).second)
            at.push_back(p);
    const std::size_t m = at.size();
    _near.assign(m, {});
    _edges_from.assign(m, {});
    _triangles_from.assign(m, {});
    // Sweep in x order: a near pair lies within the tolerance in x.
    std::vector<int> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int i, int j) { return at[std::size_t(i)].x < at[std::size_t(j)].x; });
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t a = std::size_t(order[i]);
        _near[a].push_back(int(a));
        for (std::size_t j = i + 1; j < m; ++j) {
            const std::size_t b = std::size_t(order[j]);
            // Later classes are at least as far away in x: with tolerance 0.5 and x values 0, 0.4
            // and 1, the first is compared with 0.4 and stops at 1.
            if (at[b].x - at[a].x > tolerance)
                break;
            if (at[a].near(at[b], tolerance)) {
                _near[a].push_back(int(b));
                _near[b].push_back(int(a));
            }
        }
    }
}

void triangle_index::make_grid(const std::vector<tri_point> &points) {
    double x1 = points[0].x, y1 = points[0].y;
    _x0 = x1, _y0 = y1;
    for (const tri_point &p : points) {
        _x0 = std::min(_x0, p.x), x1 = std::max(x1, p.x);
        _y0 = std::min(_y0, p.y), y1 = std::max(y1, p.y);
    }
    _scale = std::max(x1 - _x0, y1 - _y0) + std::max({std::abs(_x0), std::abs(_y0), 1.0});
    _margin = 1e-7 * _scale;
    // About two points per cell on average, until the cap is reached: 200 points give 10 x 10
    // cells.
    _g = std::clamp(int(std::sqrt(double(points.size()) / 2.0)), 1, 1024);
    // A width of 1 when all x are equal avoids a division by zero in cell_x.
    _cw = x1 > _x0 ? (x1 - _x0) / _g : 1.0;
    _ch = y1 > _y0 ? (y1 - _y0) / _g : 1.0;
    const std::size_t cells = std::size_t(_g) * std::size_t(_g);
    _cell_edges.assign(cells, {});
    _cell_seen.assign(cells, 0);
    _cell_start.assign(cells + 1, 0);
    std::vector<std::size_t> cell_of(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        cell_of[i] =
            std::size_t(cell_y(points[i].y)) * std::size_t(_g) + std::size_t(cell_x(points[i].x));
        // Counts go one slot up so that the running sum yields start positions: cells holding 2, 0
        // and 1 points give 0, 2, 2, 3, and cell c owns _cell_start[c] up to _cell_start[c + 1].
        ++_cell_start[cell_of[i] + 1];
    }
    std::partial_sum(_cell_start.begin(), _cell_start.end(), _cell_start.begin());
    _cell_points.resize(points.size());
    std::vector<int> fill(_cell_start.begin(), _cell_start.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i)
        _cell_points[std::size_t(fill[cell_of[i]]++)] = int(i);
}

// Floor and clamp keep the order, so boxes that overlap get cell ranges that overlap.
int triangle_index::cell_x(double x) const {
    // The clamp works on doubles because a huge or infinite quotient cannot be cast to int. NaN
    // fails c > 0 and lands in cell 0.
    const double c = std::floor((x - _x0) / _cw);
    return c > 0 ? int(std::min(c, double(_g - 1))) : 0;
}
int triangle_index::cell_y(double y) const {
    const double c = std::floor((y - _y0) / _ch);
    return c > 0 ? int(std::min(c, double(_g - 1))) : 0;
}

triangle_index::cell_range triangle_index::cells_of(double x0, double x1, double y0,
                                                    double y1) const {
    return {cell_x(x0), cell_x(x1), cell_y(y0), cell_y(y1)};
}

// How far boxes and circles are widened for tests on a length: rounding
// grows with the coordinates' size and with their size over the length.
static double widening(double margin, double scale, double length) {
    // An infinite widening makes the box of a zero-length edge cover the whole grid.
    if (!(length > 0))
        return std::numeric_limits<double>::infinity();
    // Short lengths get the wider margin: at scale 1000 the margin of 1e-4 becomes about 0.1 for
    // length 1 but only about 0.0002 for length 1000.
    return margin * (1.0 + scale / length) + 1e-9 * length;
}

void triangle_index::enter_edge(std::size_t id) {
    const tri_edge &e = _edges[id];
    _edges_from[class_of(e.org)].push_back(int(id));
    const double w = widening(_margin, _scale, (e.dest - e.org).length());
    const cell_range r = cells_of(std::min(e.org.x, e.dest.x) - w, std::max(e.org.x, e.dest.x) + w,
                                  std::min(e.org.y, e.dest.y) - w, std::max(e.org.y, e.dest.y) + w);
    for (int cy = r.y0; cy <= r.y1; ++cy)
        for (int cx = r.x0; cx <= r.x1; ++cx)
            _cell_edges[std::size_t(cy) * std::size_t(_g) + std::size_t(cx)].push_back(int(id));
}

bool triangle_index::cell_left_of(int cx, int cy, const tri_edge &e, double margin) const {
    // The cross product is distance times length, so the margin is scaled by the length instead of
    // dividing. For a zero-length edge the bound is infinity times 0, a NaN; the comparison then
    // fails and no cell is skipped.
    const double bound = margin * (e.dest - e.org).length();
    const double xs[2] = {_x0 + cx * _cw, _x0 + (cx + 1) * _cw};
    const double ys[2] = {_y0 + cy * _ch, _y0 + (cy + 1) * _ch};
    for (double x : xs)
        for (double y : ys)
            if (!(cross(e.org, e.dest, x, y) > bound))
                return false;
    return true;
}

double triangle_index::cell_distance(int cx, int cy, const tri_point &p) const {
    const double bx0 = _x0 + cx * _cw, by0 = _y0 + cy * _ch;
    // The 0 wins when p lies within the cell's span on this axis; for a cell from 10 to 12 and p.x
    // = 15, dx is 3.
    const double dx = std::max({bx0 - p.x, 0.0, p.x - (bx0 + _cw)});
    const double dy = std::max({by0 - p.y, 0.0, p.y - (by0 + _ch)});
    return std::sqrt(dx * dx + dy * dy);
}

bool triangle_index::best_apex(const tri_edge &e, const std::vector<tri_point> &points,
                               const std::vector<unsigned char> &allowed, tri_point &apex,
                               int &index, double tolerance) {
    index = -1;
    if (points.empty() || allowed.size() != points.size())
        return false;
    // begin_edge resets the count; without that call a new edge would be served from the previous
    // edge's ranking.
    if (_searches++ == 0)
        return nearest_apex(e, points, allowed, apex, index, tolerance);
    // Only refused candidates have left the allowed ones since the last
    // search, so the next allowed one in the ranking is the best.
    if (_searches == 2) {
        tri_edge f = e;
        f.rot();
        _ranked.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            double t;
            // The limit also drops a NaN parameter, which would upset the sort.
            if (allowed[i] && apex_parameter(e, f, points[i], tolerance, t) && t < no_apex)
                _ranked.emplace_back(t, int(i));
        }
        std::sort(_ranked.begin(), _ranked.end());
        _next_ranked = 0;
    }
    // The position stays on the point returned; if that point is refused, its cleared flag makes
    // the next call step past it.
    for (; _next_ranked < _ranked.size(); ++_next_ranked) {
        const int i = _ranked[_next_ranked].second;
        if (allowed[std::size_t(i)]) {
            apex = points[std::size_t(i)];
            index = i;
            return true;
        }
    }
    return false;
}

bool triangle_index::nearest_apex(const tri_edge &e, const std::vector<tri_point> &points,
                                  const std::vector<unsigned char> &allowed, tri_point &apex,
                                  int &index, double tolerance) {
    tri_edge f = e;
    f.rot();
    double best = no_apex;
    const std::uint64_t stamp = next_stamp(_cell_stamp, _cell_seen);
    // Cells in any order; among equal parameters the earliest point wins, as
    // in a scan in index order.
    auto take = [&](int cx, int cy) {
        const std::size_t c = std::size_t(cy) * std::size_t(_g) + std::size_t(cx);
        _cell_seen[c] = stamp;
        for (int k = _cell_start[c]; k < _cell_start[c + 1]; ++k) {
            const int i = _cell_points[std::size_t(k)];
            double t;
            if (allowed[std::size_t(i)] &&
                apex_parameter(e, f, points[std::size_t(i)], tolerance, t) &&
                (t < best || (t == best && i < index))) {
                best = t;
                apex = points[std::size_t(i)];
                index = i;
            }
        }
    };
    const double line_margin = widening(_margin, _scale, (e.dest - e.org).length());

    // Rings of cells round the edge's midpoint until a candidate turns up.
    const tri_point mid = 0.5 * (e.org + e.dest);
    const int sx = cell_x(mid.x), sy = cell_y(mid.y);
    const int rings = std::max({sx, _g - 1 - sx, sy, _g - 1 - sy});
    for (int r = 0; r <= rings && index < 0; ++r)
        for (int cy = sy - r; cy <= sy + r; ++cy) {
            if (cy < 0 || cy >= _g)
                continue;
            // The top and bottom rows of a ring are walked in full, the rows between only at their
            // two ends: ring 2 steps by 4, from sx - 2 to sx + 2. Ring 0 is its own top row, so
            // the step is never 0.
            const int step = (cy == sy - r || cy == sy + r) ? 1 : 2 * r;
            for (int cx = sx - r; cx <= sx + r; cx += step)
                if (cx >= 0 && cx < _g && !cell_left_of(cx, cy, e, line_margin))
                    take(cx, cy);
        }
    if (index < 0)
        return false;

    // Then every other cell that meets the part of the best circle right of
    // the edge; the circle only shrinks as the best improves.
    tri_point centre;
    double reach = 0, shown = 0;
    auto circle = [&] {
        centre = f.org + best * (f.dest - f.org);
        const double radius = (e.org - centre).length();
        reach = radius + widening(_margin, _scale, radius);
        shown = best;
    };
    circle();
    // A parameter or circle beyond the doubles (no tolerance against parallel
    // bisectors): every cell.
    const bool whole =
        !std::isfinite(reach) || !std::isfinite(centre.x) || !std::isfinite(centre.y);
    // The range comes from the first circle; later, smaller circles only tighten the distance test
    // inside the loop.
    const cell_range r =
        whole ? cell_range{0, _g - 1, 0, _g - 1}
              : cells_of(centre.x - reach, centre.x + reach, centre.y - reach, centre.y + reach);
    for (int cy = r.y0; cy <= r.y1; ++cy)
        for (int cx = r.x0; cx <= r.x1; ++cx) {
            if (_cell_seen[std::size_t(cy) * std::size_t(_g) + std::size_t(cx)] == stamp)
                continue;
            if (best != shown)
                circle();
            if (cell_distance(cx, cy, centre) > reach || cell_left_of(cx, cy, e, line_margin))
                continue;
            take(cx, cy);
        }

    // A point within rounding of the edge's line may classify right by a hair
    // and get a parameter that rounding, not its place, decides (even below
    // every other one): the cells along a band round the whole line are
    // always looked through.
    const tri_point d = e.dest - e.org;
    const double length = d.length();
    if (!(length > 0))
        return true;
    const double band = 1e-6 * _scale;
    // Following the longer axis keeps the slope between -1 and 1 and the divisor away from zero.
    const bool along_x = std::abs(d.x) >= std::abs(d.y);
    const double slope = along_x ? d.y / d.x : d.x / d.y;
    // Turns the band's width at right angles to the line into its extent along the other axis: for
    // d = (3, 4) with length 5, half is 5/4 of the band.
    const double half = band * length / std::abs(along_x ? d.x : d.y);
    for (int k = 0; k < _g; ++k) {
        // The band's extent across the line over cell column (or row) k.
        const double a = along_x ? _x0 + k * _cw : _y0 + k * _ch;
        const double b = a + (along_x ? _cw : _ch);
        const double o = along_x ? e.org.x : e.org.y, o2 = along_x ? e.org.y : e.org.x;
        const double va = o2 + (a - o) * slope, vb = o2 + (b - o) * slope;
        const double lo = std::min(va, vb) - half, hi = std::max(va, vb) + half;
        const int c0 = along_x ? cell_y(lo) : cell_x(lo), c1 = along_x ? cell_y(hi) : cell_x(hi);
        for (int c = c0; c <= c1; ++c) {
            const int cx = along_x ? k : c, cy = along_x ? c : k;
            if (_cell_seen[std::size_t(cy) * std::size_t(_g) + std::size_t(cx)] != stamp)
                take(cx, cy);
        }
    }
    return true;
}

bool triangle_index::crossed(const tri_edge &e, const tri_edge &a, const tri_edge &b,
                             double tolerance) {
    // The list may have grown since the last call; new marks start at 0, which no stamp equals.
    _edge_seen.resize(_edges.size(), 0);
    const std::uint64_t stamp = next_stamp(_edge_stamp, _edge_seen);
    for (const tri_edge *side : {&a, &b}) {
        const double w = widening(_margin, _scale, (side->dest - side->org).length());
        const cell_range r = cells_of(
            std::min(side->org.x, side->dest.x) - w, std::max(side->org.x, side->dest.x) + w,
            std::min(side->org.y, side->dest.y) - w, std::max(side->org.y, side->dest.y) + w);
        for (int cy = r.y0; cy <= r.y1; ++cy)
            for (int cx = r.x0; cx <= r.x1; ++cx)
                for (int id : _cell_edges[std::size_t(cy) * std::size_t(_g) + std::size_t(cx)]) {
                    // An edge can be filed in several cells, but sides_cross tries both sides at
                    // once, so one test per call is enough.
                    if (_edge_seen[std::size_t(id)] == stamp)
                        continue;
                    _edge_seen[std::size_t(id)] = stamp;
                    if (sides_cross(e, a, b, _edges[std::size_t(id)], tolerance))
                        return true;
                }
    }
    return false;
}

bool triangle_index::listed(const tri_point (&c)[3], double tolerance) const {
    // Triangles from before this call are not filed by class and need the scan; with first_new 0
    // it is empty.
    if (listed_among(c, _triangles, 0, _first_new, tolerance))
        return true;
    // A match needs each listed vertex near some corner, the first one included, so the classes
    // near the three corners lead to any filed match.
    for (const tri_point &corner : c)
        for (int k : _near[class_of(corner)])
            for (int id : _triangles_from[std::size_t(k)])
                if (corners_match(_triangles[std::size_t(id)], c, tolerance))
                    return true;
    return false;
}

void triangle_index::add_edge(const tri_point &a, const tri_point &b, double tolerance) {
    // Looks for a->b and, if there is none, appends b->a. An edge that starts near a is filed
    // under one of the classes near a's.
    for (int k : _near[class_of(a)])
        for (int id : _edges_from[std::size_t(k)])
            if (_edges[std::size_t(id)].dest.near(b, tolerance))
                return;
    _edges.emplace_back(b, a);
    enter_edge(_edges.size() - 1);
}

void triangle_index::triangle_added(std::size_t id) {
    // The triangle must already be in the list, with its first corner still equal to an input
    // point, or class_of throws.
    _triangles_from[class_of(_triangles[id][0])].push_back(int(id));
}

} // namespace algo::detail
