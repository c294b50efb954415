/*
 * Pairs the markers of set p with those of set q and gives each paired p marker its partner's
 * position and weight. run drops near-duplicates from both sets, takes the first pairs from the
 * fixed markers or from a search over triangles, and refits them in four passes. Trial maps go
 * through the shared forward_map: ZlMatrix fills it, score maps p through it and keeps the best
 * pairing, and current_from_best reloads that pairing for the next fit. The lists and the best
 * score are not reset, so a plain_link object serves one run.
 */
#pragma once
// The plain form of LINK for the tests and the benchmark: the search as the
// algorithm reads, with the same messages (tests only).

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/triangle_geometry.h"
#include "algorithms/markers/zl_matrix.h"
#include "link_sets.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace plain_form {

using coords = std::vector<double>;

inline const std::string p1_is_p2 = "***LINK*** P1 == P2 ? Check Please.\n";
inline const std::string p3_on_line = "***LINK*** P3 is on (P1, P2) ? Check Please.\n";

// px, py and pw must hold p.size() elements before run, which writes only the paired ones; the
// others keep the caller's values. count becomes the size of p, paired or not, and only on
// success.
struct outcome {
    bool ok = false;
    std::vector<unsigned char> paired;
    coords px, py, pw;
    int count = -1;
};

// The plain form: LINK as the algorithm reads, every nearest marker by a full
// scan, every fit through ZlMatrix, every angle through triangle_angle.
class plain_link {
  public:
    bool run(const marker_set &p, const marker_set &q, int window, int fixed, outcome &o) {
        o.paired.assign(std::size_t(p.size()), 0);
        if (!_p.build(p) || !_q.build(q))
            return false;
        int sp = 0, si = 0;
        // fixed counts input markers, but the lists lack those set aside, so the larger loss of
        // the two sets comes off: fixed = 5 with one set aside in p and two in q leaves 3.
        for (int k = 0; k < fixed; ++k) {
            sp += k < p.size() && _p.aside[std::size_t(k)];
            si += k < q.size() && _q.aside[std::size_t(k)];
        }
        fixed -= std::max(sp, si);
        const int n = int(_p.x.size()), m = int(_q.x.size());
        if (((fixed == 1 || fixed == 2) && n < 2) || fixed > n || fixed > m)
            return false;
        _limit2 = double(window) * window;
        _bp.assign(std::size_t(std::max(n, m)), 0);
        _bi = _bp;
        // Three or more fixed markers pair by index without a search. The best score stays 0, so
        // the first pairing of six or more that score finds replaces them.
        if (fixed >= 3) {
            _best_count = fixed;
            std::iota(_bp.begin(), _bp.begin() + fixed, 0);
            std::iota(_bi.begin(), _bi.begin() + fixed, 0);
        } else if (!search(fixed))
            return false;
        current_from_best();
        for (int pass = 1; pass <= 4; ++pass) {
            const int c = int(_cp.size());
            // The degree rises only with pairs to spare: 9 pairs give 3, 6, 6, 6 terms over the
            // passes and 20 pairs give 3, 6, 10, 10, if the count holds.
            const int terms = pass >= 3 && c >= 12 ? 10 : pass >= 2 && c >= 8 ? 6 : c >= 3 ? 3 : 1;
            ZlMatrix(_cpx, _cpy, _cqx, _cqy, c, terms, forward_map.cx, forward_map.cy);
            score(terms);
            current_from_best();
        }
        // Scoring may have kept fewer pairs than were fixed, or the search may have found none;
        // the fixed markers then pair by index again.
        if (int(_cp.size()) < fixed) {
            _best_count = fixed;
            std::iota(_bp.begin(), _bp.begin() + fixed, 0);
            std::iota(_bi.begin(), _bi.begin() + fixed, 0);
            current_from_best();
        }
        // A p marker set aside takes the partner of the marker it stands for, so several entries
        // can receive the same q marker.
        for (int i = 0; i < p.size(); ++i)
            for (std::size_t k = 0; k < _cp.size(); ++k)
                if (_cp[k] == _p.stands_for[std::size_t(i)]) {
                    const int j = _q.input[std::size_t(_cq[k])];
                    o.paired[std::size_t(i)] = 1;
                    o.px[std::size_t(i)] = q.x[std::size_t(j)];
                    o.py[std::size_t(i)] = q.y[std::size_t(j)];
                    o.pw[std::size_t(i)] = q.w[std::size_t(j)];
                }
        o.count = p.size();
        return true;
    }

  private:
    // input leads from a list index back to the input index, stands_for the other way; aside is
    // indexed by input.
    struct list {
        coords x, y, w;
        std::vector<int> input, stands_for, aside;
        bool build(const marker_set &s) {
            const int n = s.size();
            for (int i = 0; i < n; ++i) {
                // The last marker is compared with the first, so a lone marker meets itself, is
                // set aside and leaves the list empty, which fails. Of a run of duplicates the
                // last is kept: A, A, B gives aside 1, 0, 0.
                const int next = (i + 1) % n;
                aside.push_back(std::fabs(s.x[i] - s.x[next]) <= 0.01 &&
                                std::fabs(s.y[i] - s.y[next]) <= 0.01);
                stands_for.push_back(aside.back() ? -1 : int(x.size()));
                if (!aside.back()) {
                    x.push_back(s.x[i]);
                    y.push_back(s.y[i]);
                    w.push_back(s.w[i]);
                    input.push_back(i);
                }
            }
            if (x.empty())
                return false;
            for (int i = 0; i < n; ++i) {
                int k = i;
                // Ends because at least one marker was kept.
                while (aside[std::size_t(k)])
                    k = (k + 1) % n;
                stands_for[std::size_t(i)] = stands_for[std::size_t(k)];
            }
            return true;
        }
    };

    bool search(int fixed) {
        const int n = int(_p.x.size()), m = int(_q.x.size());
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return _p.w[a] > _p.w[b]; });
        const int count = fixed == 0 && n <= 6 ? n : n / 2;
        if (count == 0)
            return false;
        order.resize(std::size_t(count));
        const auto dist = [&](int a, int b) {
            return std::sqrt((_p.x[b] - _p.x[a]) * (_p.x[b] - _p.x[a]) +
                             (_p.y[b] - _p.y[a]) * (_p.y[b] - _p.y[a]));
        };
        int p1 = 0, p2 = 1;
        if (fixed == 0) {
            int x0 = order[0], x1 = x0, y0 = x0, y1 = x0;
            for (int k : order) {
                x0 = _p.x[k] < _p.x[x0] ? k : x0;
                x1 = _p.x[k] > _p.x[x1] ? k : x1;
                y0 = _p.y[k] < _p.y[y0] ? k : y0;
                y1 = _p.y[k] > _p.y[y1] ? k : y1;
            }
            // A set 300 wide and 800 high takes its leftmost and rightmost markers; one at least
            // as wide as high takes those of least and greatest y.
            const bool taller = _p.y[y1] - _p.y[y0] > _p.x[x1] - _p.x[x0];
            p1 = taller ? x0 : y0;
            p2 = taller ? x1 : y1;
        } else if (fixed == 1) {
            double far = -1;
            for (int k : order)
                if (dist(0, k) > far) {
                    far = dist(0, k);
                    p2 = k;
                }
        }
        const double d = dist(p1, p2);
        if (d == 0) {
            algo::report(p1_is_p2);
            return false;
        }
        const double c = (_p.x[p2] - _p.x[p1]) / d, s = (_p.y[p2] - _p.y[p1]) / d;
        // Turns the plane so that p1 to p2 runs along x; the mapped y then measures the distance
        // from that line. With p1 at (0, 0) and p2 at (3, 4), c = 0.6 and s = 0.8 take (4, -3) to
        // (0, -5).
        forward_map = {{0, c, s}, {0, -s, c}};
        double x = 0, y1 = 0, y = 0, far = 0;
        poly_map_eval(3, _p.x[p1], _p.y[p1], x, y1);
        int p3 = -1;
        double size = std::fabs(_p.x[p1]) + std::fabs(_p.y[p1]);
        for (int k : order) {
            poly_map_eval(3, _p.x[k], _p.y[k], x, y);
            size = std::max(size, std::fabs(_p.x[k]) + std::fabs(_p.y[k]));
            if (std::fabs(y - y1) > far) {
                far = std::fabs(y - y1);
                p3 = k;
            }
        }
        if (p3 < 0 || far <= 1e-9 * size) { // rounding leaves markers on the line a little off it
            algo::report(p3_on_line);
            return false;
        }
        const coords bx = {_p.x[p1], _p.x[p2], _p.x[p3]}, by = {_p.y[p1], _p.y[p2], _p.y[p3]};
        const auto e = triangle_edges(bx[0], by[0], bx[1], by[1], bx[2], by[2]);
        const auto a = triangle_angles(e);
        // Half the smallest base angle bounds the candidates: a base of three 60 degree angles
        // admits angles from 30 to 150 degrees. With the perimeter and turn tests this drops
        // unlike and mirrored triples before the full scans in score.
        const double lo = *std::min_element(a.begin(), a.end()) / 2, hi = 3.14159265359 - lo;
        const double per = triangle_perimeter(e[0], e[1], e[2], e[3], e[4], e[5]);
        const int turn = orientation_sign(e[0], e[1], e[6], e[7]);
        // Without fixed markers all ordered triples are tried, 20 * 19 * 18 = 6840 for m = 20. One
        // fixed marker pins i to 0, and two also pin j to 1.
        for (int i = 0; i < (fixed == 0 ? m : 1); ++i)
            for (int j = (fixed == 2 ? 1 : 0); j < (fixed == 2 ? 2 : m); ++j)
                for (int k = 0; k < m; ++k) {
                    if (i == j || k == i || k == j)
                        continue;
                    const coords tx = {_q.x[i], _q.x[j], _q.x[k]}, ty = {_q.y[i], _q.y[j], _q.y[k]};
                    const auto f = triangle_edges(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
                    const auto g = triangle_angles(f);
                    const double pf = triangle_perimeter(f[0], f[1], f[2], f[3], f[4], f[5]);
                    if (*std::min_element(g.begin(), g.end()) < lo ||
                        *std::max_element(g.begin(), g.end()) > hi || pf < 0.5 * per ||
                        pf > 2 * per || orientation_sign(f[0], f[1], f[6], f[7]) != turn)
                        continue;
                    ZlMatrix(bx, by, tx, ty, 3, 3, forward_map.cx, forward_map.cy);
                    score(3);
                }
        for (int k = 0; k < _best_count; ++k)
            for (int j = 0; j < k; ++j)
                if (_bi[std::size_t(j)] == _bi[std::size_t(k)])
                    return false;
        return true;
    }

    // Expects the trial map in forward_map. Markers of p claim their nearest q marker in list
    // order; one whose nearest is already taken goes unpaired rather than to the second nearest.
    void score(int terms) {
        std::vector<bool> taken(_q.x.size());
        std::vector<int> pp, qq;
        coords cx, cy, tx, ty;
        for (std::size_t k = 0; k < _p.x.size(); ++k) {
            double x = _p.x[k], y = _p.y[k], near = 1e10;
            poly_map_eval(terms, _p.x[k], _p.y[k], x, y);
            int j = -1;
            for (std::size_t i = 0; i < _q.x.size(); ++i) {
                const double dx = x - _q.x[i], dy = y - _q.y[i];
                if (dx * dx + dy * dy < near) {
                    near = dx * dx + dy * dy;
                    j = int(i);
                }
            }
            if (j < 0 || taken[std::size_t(j)] || near > _limit2)
                continue;
            taken[std::size_t(j)] = true;
            pp.push_back(int(k));
            qq.push_back(j);
            cx.push_back(x);
            cy.push_back(y);
            tx.push_back(_q.x[std::size_t(j)]);
            ty.push_back(_q.y[std::size_t(j)]);
        }
        const int n = int(pp.size());
        if (n < 6)
            return;
        // Fits what the trial map still misses, from mapped positions to targets. This overwrites
        // forward_map, so it has to be filled again before the next score.
        ZlMatrix(cx, cy, tx, ty, n, terms, forward_map.cx, forward_map.cy);
        double mean = 0, r = 0, largest = 0;
        int flag = 0;
        poly_map_residuals(cx, cy, tx, ty, n, terms, mean, r, largest, flag);
        if (flag == 0)
            _rms = r;
        // The number of pairs weighs far more than the fit: 12 pairs at rms 4 score 20736 / 2 =
        // 10368 and beat 10 pairs at rms 1 with 10000. The floor of 1e-4 limits the gain from a
        // small rms to 100 times.
        const double p = n, value = p * p * p * p / std::sqrt(std::max(_rms, 1e-4));
        if (value > _best_score) {
            _best_score = value;
            _best_count = n;
            std::copy(pp.begin(), pp.end(), _bp.begin());
            std::copy(qq.begin(), qq.end(), _bi.begin());
        }
    }

    // Also runs after a pass that found nothing better, so that the next fit starts from the best
    // pairs so far.
    void current_from_best() {
        _cp.assign(_bp.begin(), _bp.begin() + _best_count);
        _cq.assign(_bi.begin(), _bi.begin() + _best_count);
        _cpx.clear();
        _cpy.clear();
        _cqx.clear();
        _cqy.clear();
        for (int k = 0; k < _best_count; ++k) {
            _cpx.push_back(_p.x[std::size_t(_cp[std::size_t(k)])]);
            _cpy.push_back(_p.y[std::size_t(_cp[std::size_t(k)])]);
            _cqx.push_back(_q.x[std::size_t(_cq[std::size_t(k)])]);
            _cqy.push_back(_q.y[std::size_t(_cq[std::size_t(k)])]);
        }
    }

    list _p, _q;
    double _limit2 = 0, _best_score = 0, _rms = 0;
    // Only the first _best_count elements of _bp and _bi are valid, and they index the lists, not
    // the input sets.
    int _best_count = 0;
    std::vector<int> _bp, _bi, _cp, _cq;
    coords _cpx, _cpy, _cqx, _cqy;
};

} // namespace plain_form
