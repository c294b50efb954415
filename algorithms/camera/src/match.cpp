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

// The least sum of squared residuals of an affine map through four pairs,
// or 0 when rounding could decide it (nearly collinear sources). The least
// sums of disjoint groups add up to at most that of one map through all.
double four_pair_residual(const double *u, const double *v, const double *tx, const double *ty) {
    double a[4], b[4], scale = 0;
    for (int i = 0; i < 4; ++i) {
        a[i] = u[i] - u[0];
        b[i] = v[i] - v[0];
        scale = std::max({scale, std::fabs(a[i]), std::fabs(b[i])});
    }
    // w is orthogonal to the columns 1, u, v: the residual is the part of the
    // targets along it.
    const auto area = [&](int i, int j, int k) {
        return (a[j] - a[i]) * (b[k] - b[i]) - (a[k] - a[i]) * (b[j] - b[i]);
    };
    const double w[4] = {area(1, 2, 3), -area(0, 2, 3), area(0, 1, 3), -area(0, 1, 2)};
    double ww = 0, rx = 0, ry = 0;
    for (int i = 0; i < 4; ++i) {
        ww += w[i] * w[i];
        rx += w[i] * (tx[i] - tx[0]);
        ry += w[i] * (ty[i] - ty[0]);
    }
    const double floor = 1e-12 * scale * scale * scale * scale;
    const double r = (rx * rx + ry * ry) / ww;
    return ww > floor && std::isfinite(r) ? r : 0;
}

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
    }
    if (!within.on())
        grid.build(target.x.data(), target.y.data(), m);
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
    double least_residual = 0;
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
    for (int k = 0; k < n; ++k) {
        if (std::min(int(work.source.size()) + n - k, m) < need)
            return;
        double px, py, d2;
        if (t == 3) {
            // poly_map_apply's sums for three terms.
            px = 0;
            px += cx[0];
            px += cx[1] * source.x[k];
            px += cx[2] * source.y[k];
            py = 0;
            py += cy[0];
            py += cy[1] * source.x[k];
            py += cy[2] * source.y[k];
        } else {
            poly_map_apply(source.x[k], source.y[k], cx, cy, t, px, py);
        }
        const int j = within ? work.within.nearest(px, py, d2) : work.grid.nearest(px, py, d2);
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
        if (t == 3 && p % 4 == 0) {
            // The refit's residual is at least the sum over groups of four
            // pairs: a bound on the score it can reach, taken with a wide
            // margin (twice the score) for rounding.
            least_residual += four_pair_residual(&placed.x[p - 4], &placed.y[p - 4], &dst.x[p - 4],
                                                 &dst.y[p - 4]);
            const auto out_of_reach = [&](int most_pairs) {
                return hopeless_score(
                    2 *
                    pairing_score(most_pairs, std::sqrt(least_residual / (2.0 * most_pairs - 1))));
            };
            const int most = std::min(p + n - k - 1, m);
            if (least_residual > 0 && most >= need) {
                if (out_of_reach(most))
                    return;
                need = fewest_not_ruled_out(need, most, out_of_reach);
            }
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
