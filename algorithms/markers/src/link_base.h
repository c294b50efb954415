#pragma once
// LINK's base triangle P1 P2 P3: the tests an image triangle must pass and
// the affine map that carries the base onto it.

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/triangle_geometry.h"
#include "algorithms/markers/zl_matrix.h"
#include "link_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace algo::link_detail {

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
    // Half the base's smallest angle.
    double smallest_angle() const { return _lo; }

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

    // Whether Q3 = (qx[k], qy[k]) makes a passing triangle with Q1 =
    // (qx[i], qy[i]) and Q2 = (qx[j], qy[j]): neither i nor j, d13 =
    // from_first[k] no longer than the longest side, and passes().
    bool passes_third(const double *qx, const double *qy, const double *from_first, int i, int j,
                      double d12, int k) const {
        const double d13 = from_first[k];
        return k != i && k != j && d13 <= longest_side() &&
               passes(qx[i], qy[i], qx[j], qy[j], qx[k], qy[k], d12, d13);
    }

    // The third corners k in [from, to), ascending, that passes_third() passes,
    // into `out`; returns how many. In vector lanes where the processor has
    // them, unless `lanes` is false.
    int passing_thirds(const double *qx, const double *qy, const double *from_first, int i, int j,
                       double d12, int from, int to, int *out, bool lanes = true) const;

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
// the same for every candidate). Not copied: the fit keeps pointers to x, y.
struct base_triangle {
    int index[3];
    double x[3], y[3];
    triangle_filter filter;
    algo::detail::zl_sources fit;
    bool fit_ok;

    base_triangle(const marker_list &p, const int base[3])
        : index{base[0], base[1], base[2]}, x{p.rx[base[0]], p.rx[base[1]], p.rx[base[2]]},
          y{p.ry[base[0]], p.ry[base[1]], p.ry[base[2]]}, filter(x, y) {
        fit_ok = fit.factor(x, y, 3, 3);
    }
    base_triangle(const base_triangle &) = delete;
    base_triangle &operator=(const base_triangle &) = delete;

    // map := the affine map carrying the base onto (tx, ty), as ZlMatrix fits it.
    void map_onto(const double tx[3], const double ty[3], poly_map2d &map) const {
        fit.solve(tx, ty, map.cx, map.cy);
    }

    // (x, y) = P1 + alpha (P2 - P1) + beta (P3 - P1); false for a flat base.
    bool frame(double x, double y, double &alpha, double &beta) const {
        const double e1x = this->x[1] - this->x[0], e1y = this->y[1] - this->y[0];
        const double e2x = this->x[2] - this->x[0], e2y = this->y[2] - this->y[0];
        const double det = e1x * e2y - e2x * e1y;
        const double vx = x - this->x[0], vy = y - this->y[0];
        alpha = (e2y * vx - e2x * vy) / det;
        beta = (e1x * vy - e1y * vx) / det;
        return std::fabs(det) > 0;
    }
};

// The base pairs of the pattern for this base (see base_pairs).
struct base_markers {
    std::vector<double> alpha, beta;
    base_pairs pairs;

    base_markers(const marker_list &p, const base_triangle &b, double window) {
        const int n = p.size();
        alpha.resize(std::size_t(n));
        beta.resize(std::size_t(n));
        double size = 0;
        for (int k = 0; k < n; ++k) {
            b.frame(p.rx[k], p.ry[k], alpha[std::size_t(k)], beta[std::size_t(k)]);
            size = std::max({size, std::fabs(p.rx[k]), std::fabs(p.ry[k])});
        }
        pairs.alpha = &alpha;
        pairs.beta = &beta;
        pairs.window = window;
        pairs.margin = 1e-6 * (1 + size + window);
        pairs.pattern_counts.build(p.rx, p.ry);
        for (int t = 0; t < 3; ++t) {
            const int at = b.index[t];
            pairs.index[t] = at;
            auto &earlier = pairs.earlier[t];
            for (int k = 0; k < at; ++k)
                earlier.emplace_back(std::hypot(p.rx[k] - p.rx[at], p.ry[k] - p.ry[at]), k);
            std::sort(earlier.begin(), earlier.end());
        }
    }
    base_markers(const base_markers &) = delete;
    base_markers &operator=(const base_markers &) = delete;
};

} // namespace algo::link_detail
