#include "algorithms/camera/match.h"

#include "match_internal.h"

#include "algorithms/core/polynomial_map.h"
#include "api/generic_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace matching {

namespace {

constexpr const char *source_name = "match";

// The smallest count in [low, high] that ruled_out() lets pass, for a test
// that rules out every count below some count and none from it on; high
// itself passes.
template <class Test> int fewest_not_ruled_out(int low, int high, const Test &ruled_out) {
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (ruled_out(mid))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The box of the targets that have a finite place; false when none has.
bool finite_box(const point_list &target, double &x0, double &x1, double &y0, double &y1) {
    bool any = false;
    for (int k = 0; k < target.size(); ++k) {
        const double x = target.x[k], y = target.y[k];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        x0 = any ? std::min(x0, x) : x, x1 = any ? std::max(x1, x) : x;
        y0 = any ? std::min(y0, y) : y, y1 = any ? std::max(y1, y) : y;
        any = true;
    }
    return any;
}

} // namespace

void poly_map_apply(double x, double y, coefficients cx, coefficients cy, int t, double &xo,
                    double &yo) {
    if (t == 0) {
        xo = x;
        yo = y;
        return;
    }
    if (t == 1) {
        xo = x + cx[0];
        yo = y + cy[0];
        return;
    }
    if (!poly_map_terms_valid(t))
        qor::raise<qor::AlgoError>(source_name, 116);
    double v[10];
    poly_map_terms(x, y, v);
    double sx = 0, sy = 0;
    for (int i = 0; i < t; ++i) {
        sx += cx[i] * v[i];
        sy += cy[i] * v[i];
    }
    xo = sx;
    yo = sy;
}

bool fit_poly_map(std::span<const double> src_x, std::span<const double> src_y,
                  std::span<const double> dst_x, std::span<const double> dst_y, int n, int t,
                  coefficients_out cx, coefficients_out cy) {
    if (!poly_map_terms_valid(t))
        qor::raise<qor::AlgoError>(source_name, 34);
    std::fill(cx.begin(), cx.end(), 0.0);
    std::fill(cy.begin(), cy.end(), 0.0);
    if (t == 0) {
        cx[1] = 1;
        cy[2] = 1;
        return true;
    }
    n = std::max(n, 0);
    if (std::size_t(n) > std::min({src_x.size(), src_y.size(), dst_x.size(), dst_y.size()}))
        qor::raise<qor::IndexError>(source_name, 34);
    if (t == 1) {
        if (n == 0)
            return false;
        double sx = 0, sy = 0;
        for (int i = 0; i < n; ++i) {
            sx += dst_x[i] - src_x[i];
            sy += dst_y[i] - src_y[i];
        }
        cx[0] = sx / n;
        cy[0] = sy / n;
        return true;
    }
    // Three terms and more: the plain least-squares fit of the map.
    return ::fit_poly_map(src_x, src_y, dst_x, dst_y, n, t, cx, cy);
}

bool map_residual_stats(std::span<const double> src_x, std::span<const double> src_y,
                        std::span<const double> dst_x, std::span<const double> dst_y, int n, int t,
                        coefficients cx, coefficients cy, residual_stats &stats) {
    if (n < t)
        return false;
    if (std::size_t(n) > std::min({src_x.size(), src_y.size(), dst_x.size(), dst_y.size()}))
        qor::raise<qor::IndexError>(source_name, 200);
    residual_stats s;
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        double x, y;
        poly_map_apply(src_x[i], src_y[i], cx, cy, t, x, y);
        const double ex = std::fabs(x - dst_x[i]), ey = std::fabs(y - dst_y[i]);
        const double e = std::max(ex, ey);
        if (e > s.max) {
            s.max = e;
            s.index = i;
        }
        s1 += ex + ey;
        s2 += ex * ex + ey * ey;
    }
    if (n > 0) {
        s.mean = s1 / (2.0 * n);
        s.rms = std::sqrt(s2 / (2.0 * n - 1));
    }
    stats = s;
    return true;
}

void best_pairing::reset(int capacity) {
    count = 0;
    score = 0;
    source.assign(std::size_t(std::max(capacity, 0)), 0);
    target.assign(std::size_t(std::max(capacity, 0)), 0);
}

void match_shift(double limit, double dx, double dy, const point_list &source,
                 const point_list &target, best_pairing &best, pairing_work &work) {
    const std::size_t need = std::min(source.x.size(), target.x.size());
    if (best.source.size() < need)
        best.source.resize(need), best.target.resize(need);
    double mean = 0;
    match_nearest_points(limit, dx, dy, source.size(), source.x, source.y, target.size(), target.x,
                         target.y, best.count, best.source, best.target, mean, best.score,
                         work.shift);
}

void pairing_work::prepare(const point_list &target, double limit) {
    const int m = target.size();
    // Only the nearest target within the limit can pair: the grid for that
    // limit gives the same answers as the full nearest search followed by the test.
    const auto same_bits = [m](const std::vector<double> &a, const std::vector<double> &b) {
        return a.size() == std::size_t(m) &&
               (m == 0 || std::memcmp(a.data(), b.data(), sizeof(double) * std::size_t(m)) == 0);
    };
    if (std::memcmp(&within_limit, &limit, sizeof limit) != 0 || !same_bits(within_x, target.x) ||
        !same_bits(within_y, target.y)) {
        within_x.assign(target.x.begin(), target.x.begin() + m);
        within_y.assign(target.y.begin(), target.y.begin() + m);
        within_limit = limit;
        within.build(within_x.data(), within_y.data(), m, limit);
        frame.fit(target, limit);
        reach.build(target, limit);
    }
    if (!within.on())
        grid.build(target.x.data(), target.y.data(), m);
}

void residual_frame::fit(const point_list &target, double limit) {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    finite_box(target, x0, x1, y0, y1);
    const double size = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    this->x0 = (x0 + x1) / 2;
    this->y0 = (y0 + y1) / 2;
    per = 1 / std::max({x1 - x0, y1 - y0, 1.0});
    // Placed sources lie within the limit's distance of their targets.
    rounding = 1e-12 * (1 + size + std::sqrt(std::max(limit, 0.0)));
}

void reach_cells::build(const point_list &target, double limit) {
    _on = false;
    _flags.clear();
    const int m = target.size();
    // The reach, widened for the rounding of the pairing's squared distances.
    const double r = std::sqrt(limit) * (1 + 1e-6);
    if (!(limit > 0) || !std::isfinite(r) || m == 0)
        return;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // A target of no finite place never lies within the limit.
    if (!finite_box(target, x0, x1, y0, y1))
        return;
    const double extent = std::max(x1 - x0, y1 - y0) + 2 * r;
    const double size =
        std::max({r / 2, extent / 512,
                  1e-9 * (std::fabs(x0) + std::fabs(y0) + std::fabs(x1) + std::fabs(y1))});
    _x0 = x0 - r - size, _y0 = y0 - r - size, _per = 1 / size;
    _nx = int((x1 + r + size - _x0) * _per) + 2;
    _ny = int((y1 + r + size - _y0) * _per) + 2;
    if (!(_nx > 0 && _ny > 0 && _nx <= 1100 && _ny <= 1100))
        return;
    _flags.assign(std::size_t(_nx) * std::size_t(_ny), 0);
    // A cell is flagged when a target lies within the reach of the cell
    // widened by a tenth of a cell on each side (for the rounding of a
    // point's cell).
    const double pad = 0.1 * size;
    for (int k = 0; k < m; ++k) {
        const double x = target.x[k], y = target.y[k];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        const int i0 = std::max(int((x - r - _x0) * _per) - 1, 0),
                  i1 = std::min(int((x + r - _x0) * _per) + 1, _nx - 1),
                  j0 = std::max(int((y - r - _y0) * _per) - 1, 0),
                  j1 = std::min(int((y + r - _y0) * _per) + 1, _ny - 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double left = _x0 + i * size - pad, right = _x0 + (i + 1) * size + pad,
                             low = _y0 + j * size - pad, high = _y0 + (j + 1) * size + pad;
                const double dx = std::max({left - x, 0.0, x - right}),
                             dy = std::max({low - y, 0.0, y - high});
                if (dx * dx + dy * dy <= r * r)
                    _flags[std::size_t(j) * std::size_t(_nx) + std::size_t(i)] = 1;
            }
    }
    _on = true;
}

void pair_residuals::start() {
    _count = 0;
}

void pair_residuals::add(const residual_frame &f, double x, double y, double dx, double dy) {
    if (_count++ == 0)
        _rotations.start(f.x0, f.y0, 1 / f.per);
    _rotations.add(x, y, dx, dy);
}

double pair_residuals::floor(const residual_frame &f) const {
    if (_count < 4)
        return 0;
    const double sum = _rotations.sum(), squares = _rotations.squares();
    if (!std::isfinite(sum) || !std::isfinite(squares) || !(sum > 0))
        return 0;
    // The rotations' rounding, and that of the refit's residuals (each
    // within about f.rounding of its exact value) in their sum of squares.
    const double slack =
        1e-9 * (sum + squares) + 100 * f.rounding * std::sqrt(double(_count) * sum);
    return std::max(sum - slack, 0.0);
}

void refine_match(coefficients cx, coefficients cy, int t, double limit, const point_list &source,
                  const point_list &target, best_pairing &best, pairing_work &work, score_bar bar) {
    work.prepare(target, limit);
    detail::refine_prepared(cx, cy, t, limit, source, target, best, work, bar);
}

void detail::refine_prepared(coefficients cx, coefficients cy, int t, double limit,
                             const point_list &source, const point_list &target, best_pairing &best,
                             pairing_work &work, score_bar bar) {
    const int n = source.size(), m = target.size();
    const bool within = work.within.on();
    work.taken.assign(std::size_t(m), 0);
    work.source.clear();
    work.target.clear();
    point_list &placed = work.fitted_src, &dst = work.fitted_dst;
    placed.x.clear();
    placed.y.clear();
    dst.x.clear();
    dst.y.clear();
    // No score can pass p^4 / 0.01, and no target pairs twice: stop once even
    // pairing every source left could not matter (equal results, less work).
    const auto hopeless_score = [&](double top) {
        return top <= best.score || top < bar.score || (bar.ties_lose && top <= bar.score);
    };
    const auto hopeless = [&](int most_pairs) {
        return hopeless_score(pairing_score(most_pairs, 0));
    };
    // The least-squares residual of the pairs so far, which the refit of
    // all pairs cannot go below.
    pair_residuals &residuals = work.residuals;
    residuals.start();
    int passing_need = -1;
    double passing_floor = 0;
    // The fewest pairs that could matter (the score grows with the pairs).
    int need = 0;
    if (n > 0) {
        const int most = std::min(n, m);
        pairing_work::fewest_pairs &f = work.fewest;
        if (!(f.most == most && f.best == best.score && f.bar == bar.score &&
              f.ties_lose == bar.ties_lose))
            f = {best.score, bar.score, bar.ties_lose, most,
                 hopeless(most) ? -1 : fewest_not_ruled_out(0, most, hopeless)};
        if (f.need < 0)
            return;
        need = f.need;
    }
    // With three terms the sources are carried first, and those no target
    // lies near are counted out: open_from[k], the sources from k on that
    // may still pair, bounds the pairs left more tightly than n - k. Where
    // the grid's sub-cells are sure of a source's one target, the sources
    // of one target pair once at most: `total` bounds the pairs in all.
    const nearest_within_grid &near = work.within;
    const bool sure = t == 3 && within && near.sure_on();
    const bool carried = t == 3 && (sure || work.reach.on());
    std::vector<int> &open_from = work.open_from;
    int *const sure_of =
        sure ? (work.sure_of.resize(std::size_t(n)), work.sure_of.data()) : nullptr;
    int total = n;
    if (sure && (work.target_mark.size() < std::size_t(m) + 8 || ++work.mark == 0)) {
        work.target_mark.assign(std::size_t(m) + 8, 0);
        work.mark = 1;
    }
    if (carried) {
        work.carried_x.resize(std::size_t(n));
        work.carried_y.resize(std::size_t(n));
        open_from.resize(std::size_t(n) + 1);
        // Plain pointers and a running count: the stores would otherwise
        // make each step reload the arrays.
        double *const xs = work.carried_x.data(), *const ys = work.carried_y.data();
        int *const open = open_from.data();
        const double c[3] = {cx[0], cx[1], cx[2]}, d[3] = {cy[0], cy[1], cy[2]};
        const double *const sx = source.x.data(), *const sy = source.y.data();
        const reach_cells &reach = work.reach;
        int count = 0;
        open[n] = 0;
        if (sure) {
            // The places and their sub-cells first, then the count: the
            // count's stores per target would hold up the look-ups.
            near.carry_sure(c, d, sx, sy, n, xs, ys, sure_of);
            unsigned *const marked = work.target_mark.data();
            const unsigned mark = work.mark;
            int unsure = 0;
            for (int k = n - 1; k >= 0; --k) {
                // Stores only, without a branch (whether a place is sure
                // follows no pattern): sources without a sure target mark
                // one of 8 spare entries past the targets.
                const int v = sure_of[k], without = v >> 31; // all ones without a sure target
                marked[(v & ~without) | ((m + (k & 7)) & without)] = mark;
                count += v != nearest_within_grid::sure_none;
                unsure += v == nearest_within_grid::sure_open;
                open[k] = count;
            }
            int targets = 0;
            for (int j = 0; j < m; ++j)
                targets += marked[j] == mark;
            total = targets + unsure;
        } else {
            for (int k = n - 1; k >= 0; --k) {
                double px, py;
                affine_place(c, d, sx[k], sy[k], px, py);
                xs[k] = px;
                ys[k] = py;
                count += reach.may_pair(px, py);
                open[k] = count;
            }
        }
    }
    // The pairs the sources from k on may add: no more than the total leaves.
    const auto left_from = [&](int k) {
        return carried ? std::min(open_from[k], total - int(work.source.size())) : n - k;
    };
    for (int k = 0; k < n; ++k) {
        if (std::min(int(work.source.size()) + left_from(k), m) < need)
            return;
        double px, py, d2;
        int j;
        if (sure) {
            const int v = sure_of[k];
            if (v == nearest_within_grid::sure_none)
                continue;
            px = work.carried_x[k];
            py = work.carried_y[k];
            if (v >= 0) {
                j = v;
                d2 = near.sure_distance(v, px, py);
                if (work.taken[j])
                    continue;
            } else {
                j = near.nearest(px, py, d2);
            }
        } else {
            if (carried) {
                if (open_from[k] == open_from[k + 1])
                    continue;
                px = work.carried_x[k];
                py = work.carried_y[k];
            } else if (t == 3) {
                affine_place(cx.data(), cy.data(), source.x[k], source.y[k], px, py);
            } else {
                poly_map_apply(source.x[k], source.y[k], cx, cy, t, px, py);
            }
            j = within ? near.nearest(px, py, d2) : work.grid.nearest(px, py, d2);
        }
        if (j < 0 || work.taken[j] || !(d2 <= limit))
            continue;
        work.taken[j] = 1;
        work.source.push_back(k);
        work.target.push_back(j);
        placed.x.push_back(px);
        placed.y.push_back(py);
        dst.x.push_back(target.x[j]);
        dst.y.push_back(target.y[j]);
        const int p = int(work.source.size());
        if (t == 3) {
            residuals.add(work.frame, px, py, target.x[j] - px, target.y[j] - py);
            const double floor = p > 3 ? residuals.floor(work.frame) : 0;
            // pairing_score's own steps, here where they run on every pair.
            const auto out_of_reach = [&](int most_pairs) {
                const double q = most_pairs, rms = std::sqrt(floor / (2.0 * most_pairs - 1));
                return hopeless_score(q * q * q * q / std::sqrt(std::max(rms, 1e-4)));
            };
            // Below about (2q - 1) (q^4 / s)^4, the floor at which q pairs
            // can only reach a score s, q pairs still may matter: that test,
            // with a wide margin, spares the exact one. The floor leaves
            // fewer pairs less reach: when the most pairs left are out of
            // reach, all fewer are; else need rises to the first count in
            // reach, found by halving.
            const int most = std::min(p + left_from(k + 1), m);
            if (need != passing_need) {
                const double q = need, r = q * q * q * q / std::max(best.score, bar.score);
                passing_need = need;
                passing_floor = (1 - 1e-6) * (2 * q - 1) * (r * r) * (r * r);
            }
            if (floor > 0 && !(floor < passing_floor) && need <= most && out_of_reach(need)) {
                if (out_of_reach(most))
                    return;
                need = fewest_not_ruled_out(need + 1, most, out_of_reach);
            }
            if (need > most)
                return;
        }
    }
    const int pairs = int(work.source.size());
    if (pairs < 6 || pairs < need || hopeless(pairs))
        return;
    double fx[10], fy[10];
    if (!fit_poly_map(placed.x, placed.y, dst.x, dst.y, pairs, t, fx, fy))
        return;
    residual_stats stats;
    if (!map_residual_stats(placed.x, placed.y, dst.x, dst.y, pairs, t, fx, fy, stats))
        return;
    const double score = pairing_score(pairs, stats.rms);
    if (!(score > best.score))
        return;
    if (best.source.size() < std::size_t(pairs))
        best.source.resize(pairs), best.target.resize(pairs);
    best.count = pairs;
    best.score = score;
    std::copy(work.source.begin(), work.source.end(), best.source.begin());
    std::copy(work.target.begin(), work.target.end(), best.target.begin());
}

} // namespace matching
