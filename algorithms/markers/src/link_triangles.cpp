// LINK's search: three well-spread pattern markers, then every image triangle
// similar enough to them, each giving an affine map through which all markers
// are paired.
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/sorting.h"
#include "algorithms/core/triangle_geometry.h"
#include "algorithms/markers/zl_matrix.h"
#include "link_search.h"

#include <algorithm>
#include <cmath>

namespace algo::link_detail {

namespace {

// A marker this close to the line P1 P2, relative to the coordinates' size, lies on it.
constexpr double on_line = 1e-9;

double distance(const marker_list &l, int a, int b) {
    const double dx = l.rx[b] - l.rx[a], dy = l.ry[b] - l.ry[a];
    return std::sqrt(dx * dx + dy * dy);
}

// P1, P2 and P3 as retained pattern indices; false when the search fails.
bool choose_base(search_state &s, int base[3]) {
    const marker_list &p = s.pattern;
    const int n = p.size();
    // Candidates: the heaviest markers, equal weights in list order.
    const std::vector<int> order = algo_detail::descending_order(std::span<const double>(p.rw), n);
    const int count = s.fixed == 0 && n <= 6 ? n : n / 2;
    if (count == 0)
        return false;
    const std::span<const int> candidates(order.data(), std::size_t(count));
    if (s.fixed == 0) {
        int x_min = candidates[0], x_max = x_min, y_min = x_min, y_max = x_min;
        for (int k : candidates) {
            if (p.rx[k] < p.rx[x_min])
                x_min = k;
            if (p.rx[k] > p.rx[x_max])
                x_max = k;
            if (p.ry[k] < p.ry[y_min])
                y_min = k;
            if (p.ry[k] > p.ry[y_max])
                y_max = k;
        }
        const bool taller = p.ry[y_max] - p.ry[y_min] > p.rx[x_max] - p.rx[x_min];
        base[0] = taller ? x_min : y_min;
        base[1] = taller ? x_max : y_max;
    } else if (s.fixed == 1) {
        base[0] = 0;
        base[1] = candidates[0];
        double farthest = distance(p, 0, base[1]);
        for (int k : candidates)
            if (distance(p, 0, k) > farthest) {
                farthest = distance(p, 0, k);
                base[1] = k;
            }
    } else {
        base[0] = 0;
        base[1] = 1;
    }
    const double d = distance(p, base[0], base[1]);
    if (d == 0) {
        algo::report("***LINK*** P1 == P2 ? Check Please.\n");
        return false;
    }
    // P3: the candidate farthest from the line P1 P2, measured across the
    // line after turning it onto the x axis.
    const double c = (p.rx[base[1]] - p.rx[base[0]]) / d, sn = (p.ry[base[1]] - p.ry[base[0]]) / d;
    forward_map = {{0, c, sn}, {0, -sn, c}};
    const auto across = [&](int k) {
        double x = 0, y = 0;
        poly_map_eval(3, p.rx[k], p.ry[k], x, y);
        return y;
    };
    const double y1 = across(base[0]);
    double largest = 0, size = std::fabs(p.rx[base[0]]) + std::fabs(p.ry[base[0]]);
    base[2] = -1;
    for (int k : candidates) {
        const double off = std::fabs(across(k) - y1);
        size = std::max(size, std::fabs(p.rx[k]) + std::fabs(p.ry[k]));
        if (off > largest) {
            largest = off;
            base[2] = k;
        }
    }
    // Markers on the line keep a distance of a few rounding errors.
    if (base[2] < 0 || !(largest > on_line * size)) {
        algo::report("***LINK*** P3 is on (P1, P2) ? Check Please.\n");
        return false;
    }
    return true;
}

// The tests an image triangle Q1 Q2 Q3 must pass: angles between half the
// base triangle's smallest angle and pi less that, a perimeter from half to
// twice the base's, the base's orientation. The results are those of
// triangle_angle, triangle_perimeter and orientation_sign; most angles are
// decided on their cosine, acos is taken only near the limits.
class triangle_filter {
  public:
    triangle_filter(const double x[3], const double y[3]) {
        const std::array<double, 12> e = triangle_edges(x[0], y[0], x[1], y[1], x[2], y[2]);
        const std::array<double, 3> angles = triangle_angles(e);
        _lo = *std::min_element(angles.begin(), angles.end()) / 2;
        _hi = 3.14159265359 - _lo;
        _perimeter = triangle_perimeter(e[0], e[1], e[2], e[3], e[4], e[5]);
        _orientation = orientation_sign(e[0], e[1], e[6], e[7]);
        _by_cosine = _lo > 1e-6;
        const double margin = 1e-9;
        _inside_max = std::cos(_lo) - margin;
        _inside_min = std::cos(_hi) + margin;
        _outside_max = std::cos(_lo) + margin;
        _outside_min = std::cos(_hi) - margin;
    }

    // No side of a passing triangle is longer than this.
    double longest_side() const { return _perimeter * (1 + 1e-9); }

    // Q1 = (x1, y1) ... with the side lengths d12 = |Q2 - Q1| and d13.
    bool passes(double x1, double y1, double x2, double y2, double x3, double y3, double d12,
                double d13) const {
        if (orientation_sign(x2 - x1, y2 - y1, x3 - x1, y3 - y1) != _orientation ||
            !angle_ok((x2 - x1) * (x3 - x1) + (y2 - y1) * (y3 - y1), d12 * d13))
            return false;
        const double d23 = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
        const double perimeter = d12 + d23 + d13;
        return perimeter >= 0.5 * _perimeter && perimeter <= 2 * _perimeter &&
               angle_ok((x1 - x2) * (x3 - x2) + (y1 - y2) * (y3 - y2), d12 * d23) &&
               angle_ok((x1 - x3) * (x2 - x3) + (y1 - y3) * (y2 - y3), d13 * d23);
    }

  private:
    // Whether triangle_angle of two vectors with this dot product and this
    // product of lengths lies in [lo, hi]. Far from the limits the cosine
    // decides; the margin is far above the rounding of the products.
    bool angle_ok(double dot, double lengths) const {
        if (_by_cosine && lengths > 0 && lengths < INFINITY) {
            if (dot < _inside_max * lengths && dot > _inside_min * lengths)
                return true;
            if (dot > _outside_max * lengths || dot < _outside_min * lengths)
                return false;
        }
        double angle = 0;
        if (lengths != 0) {
            const double k = dot / lengths;
            angle = std::fabs(k) < 1 ? std::acos(k) : 0;
        }
        return angle >= _lo && angle <= _hi;
    }

    double _lo, _hi, _perimeter;
    int _orientation;
    bool _by_cosine;
    double _inside_max, _inside_min, _outside_max, _outside_min;
};

// The base triangle: its filter and its factored 3-pair fit (the sources are
// the same for every candidate).
struct base_triangle {
    double x[3], y[3];
    triangle_filter filter;
    algo::detail::zl_sources fit;
    bool fit_ok;

    base_triangle(const marker_list &p, const int base[3])
        : x{p.rx[base[0]], p.rx[base[1]], p.rx[base[2]]},
          y{p.ry[base[0]], p.ry[base[1]], p.ry[base[2]]}, filter(x, y) {
        fit_ok = fit.factor(x, y, 3, 3);
    }

    // forward_map := the affine map carrying the base onto (tx, ty).
    void map_onto(const double tx[3], const double ty[3]) const {
        fit.solve(tx, ty, forward_map.cx, forward_map.cy);
    }
};

// The candidate triangles: Q1 runs over `first`, Q2 over `second`, Q3 over
// every other marker.
struct candidate_ranges {
    int first_begin, first_end, second_begin, second_end;
    explicit candidate_ranges(int fixed, int m)
        : first_begin(0), first_end(fixed == 0 ? m : 1), second_begin(fixed == 2 ? 1 : 0),
          second_end(fixed == 2 ? 2 : m) {}
};

// A score that the best pairing of the search is sure to reach: candidates
// that map the base onto a similar image triangle are tried first, out of
// order and without any effect but forward_map, so that the search can pass
// over most other candidates quickly. 0 when none pairs well.
double likely_best_score(search_state &s, const base_triangle &b, const candidate_ranges &r) {
    const marker_list &p = s.pattern, &q = s.image;
    const int n = p.size();
    // (P3 - P1) / (P2 - P1) as complex numbers.
    const double ux = b.x[1] - b.x[0], uy = b.y[1] - b.y[0];
    const double vx = b.x[2] - b.x[0], vy = b.y[2] - b.y[0];
    const double uu = ux * ux + uy * uy;
    const double ratio_re = (vx * ux + vy * uy) / uu, ratio_im = (vy * ux - vx * uy) / uu;
    const int probes = std::min(n, 8);
    const double window = std::sqrt(s.limit2);
    double found = 0;
    for (int i = r.first_begin; i < r.first_end; ++i)
        for (int j = r.second_begin; j < r.second_end; ++j) {
            if (j == i)
                continue;
            const double dx = q.rx[j] - q.rx[i], dy = q.ry[j] - q.ry[i];
            const double x3 = q.rx[i] + ratio_re * dx - ratio_im * dy;
            const double y3 = q.ry[i] + ratio_re * dy + ratio_im * dx;
            const double reach = 0.05 * std::sqrt(dx * dx + dy * dy) + window;
            double d2 = 0;
            const int k = s.work.grid().nearest_within(x3, y3, reach * reach, d2);
            if (k < 0 || k == i || k == j ||
                !b.filter.passes(q.rx[i], q.ry[i], q.rx[j], q.ry[j], q.rx[k], q.ry[k],
                                 distance(q, i, j), distance(q, i, k)))
                continue;
            const double tx[3] = {q.rx[i], q.rx[j], q.rx[k]}, ty[3] = {q.ry[i], q.ry[j], q.ry[k]};
            b.map_onto(tx, ty);
            int hits = 0;
            for (int t = 0; t < probes; ++t) {
                const int a = t * n / probes;
                double cx = 0, cy = 0;
                poly_map_eval(3, p.rx[a], p.ry[a], cx, cy);
                hits += s.work.partner(cx, cy) >= 0;
            }
            if (2 * hits < probes)
                continue;
            const prune_rule better{found, 0};
            const int pairs = pair_through_map(3, s, &better);
            if (pairs < 6)
                continue;
            double rms = 0;
            found = std::max(found, fit_pairs(3, pairs, s, rms, false));
        }
    return found;
}

} // namespace

bool triangle_search(search_state &s) {
    int base[3];
    if (!choose_base(s, base))
        return false;
    const base_triangle b(s.pattern, base);
    const marker_list &q = s.image;
    const int m = q.size();
    const candidate_ranges r(s.fixed, m);
    const double floor = b.fit_ok ? likely_best_score(s, b, r) : 0;
    const double longest = b.filter.longest_side();
    std::vector<double> from_first(static_cast<std::size_t>(m));
    for (int i = r.first_begin; i < r.first_end; ++i) {
        for (int k = 0; k < m; ++k)
            from_first[std::size_t(k)] = distance(q, i, k);
        for (int j = r.second_begin; j < r.second_end; ++j) {
            const double d12 = from_first[std::size_t(j)];
            if (j == i || !(d12 <= longest))
                continue;
            for (int k = 0; k < m; ++k) {
                const double d13 = from_first[std::size_t(k)];
                if (k == i || k == j || !(d13 <= longest) ||
                    !b.filter.passes(q.rx[i], q.ry[i], q.rx[j], q.ry[j], q.rx[k], q.ry[k], d12,
                                     d13))
                    continue;
                const double tx[3] = {q.rx[i], q.rx[j], q.rx[k]};
                const double ty[3] = {q.ry[i], q.ry[j], q.ry[k]};
                if (!b.fit_ok) {
                    // Shows why; the zero map it leaves pairs one marker at most.
                    ZlMatrix(b.x, b.y, tx, ty, 3, 3, forward_map.cx, forward_map.cy);
                    continue;
                }
                b.map_onto(tx, ty);
                const prune_rule cannot_matter{s.best_score, floor};
                score_pairs(3, s, &cannot_matter);
            }
        }
    }
    return s.take_best_pairing();
}

} // namespace algo::link_detail
