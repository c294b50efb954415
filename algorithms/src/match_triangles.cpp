/*
 * Pairs the markers of two images by comparing triangles. One well-spread triangle is chosen among
 * the reference markers, and image triangles of similar size, shape and orientation are each used
 * to fit a map, which refine_match then judges against all markers. The best pairing gathers in
 * the kept sets, from which the final output is made. The first f markers count as already paired,
 * which narrows the search; from three on it is skipped.
 */
#include "algorithms/match.h"
#include "match_internal.h"

#include "algorithms/row_workers.h"
#include "api/generic_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace matching {

// Each of c1 to c3 is 1 minus the cosine of the angle at that corner: 0 for a closed angle, 0.5 at
// 60 degrees, 1 at a right angle and 2 for a straight one. Coinciding corners give 0, so they fail
// a lower limit above zero.
triangle_shape_t triangle_shape(point2 p1, point2 p2, point2 p3) {
    const double l12 = std::hypot(p2.x - p1.x, p2.y - p1.y);
    const double l23 = std::hypot(p3.x - p2.x, p3.y - p2.y);
    const double l31 = std::hypot(p1.x - p3.x, p1.y - p3.y);
    auto measure = [](double dot, double denominator) {
        return denominator == 0 ? 0.0 : dot / denominator + 1;
    };
    triangle_shape_t s;
    s.perimeter = l12 + l23 + l31;
    s.c1 = measure((p1.x - p3.x) * (p2.x - p1.x) + (p1.y - p3.y) * (p2.y - p1.y), l31 * l12);
    s.c2 = measure((p3.x - p2.x) * (p2.x - p1.x) + (p3.y - p2.y) * (p2.y - p1.y), l23 * l12);
    s.c3 = measure((p1.x - p3.x) * (p3.x - p2.x) + (p1.y - p3.y) * (p3.y - p2.y), l31 * l23);
    // The sign of a cross product tells the sense in which the corners run; corners on one line
    // count as -1.
    s.orientation = (p1.x - p3.x) * (p2.y - p1.y) - (p1.y - p3.y) * (p2.x - p1.x) > 0 ? 1 : -1;
    return s;
}

bool farthest_from_line(point2 p1, point2 p2, std::span<const double> xs,
                        std::span<const double> ys, int n, point2 &found) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    // Two equal points define no line, so p1 itself is handed back as found.
    if (dx * dx + dy * dy == 0) {
        found = p1;
        return true;
    }
    if (n < 1)
        return false;
    if (std::size_t(n) > std::min(xs.size(), ys.size()))
        qor::raise<qor::IndexError>("match", 600);
    const double d = std::sqrt(dx * dx + dy * dy);
    // The offset of the line along its unit normal; subtracting it from a point's offset gives the
    // distance. For the line from (0, 0) to (3, 4) and the point (5, 0) that is |-20 / 5 - 0| = 4.
    const double v1 = (-dy * p1.x + dx * p1.y) / d;
    double best = -1e10;
    for (int k = 0; k < n; ++k) {
        const double v = std::fabs((-dy * xs[k] + dx * ys[k]) / d - v1);
        // A strict comparison keeps the first of equally distant points.
        if (v > best) {
            best = v;
            found = {xs[k], ys[k]};
        }
    }
    return true;
}

void compact_selected_pairs(std::span<int> flags, std::span<double> xs, std::span<double> ys,
                            int n) {
    n = std::max(n, 0);
    if (std::size_t(n) > std::min({flags.size(), xs.size(), ys.size()}))
        qor::raise<qor::IndexError>("match", 620);
    std::vector<double> x2, y2;
    x2.reserve(n);
    y2.reserve(n);
    int selected = 0;
    // The flagged pairs come first, then the others, each group in its old order: a, b, c, d with
    // flags 0, 1, 0, 1 become b, d, a, c with flags 1, 1, 0, 0.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k)
            if ((flags[k] != 0) == (pass == 0)) {
                x2.push_back(xs[k]);
                y2.push_back(ys[k]);
                selected += pass == 0;
            }
    std::copy(x2.begin(), x2.end(), xs.begin());
    std::copy(y2.begin(), y2.end(), ys.begin());
    for (int k = 0; k < n; ++k)
        flags[k] = k < selected ? 1 : 0;
}

// True means that the candidate passed the limits and went to refine_match, not that it improved
// `best`.
bool triangle_matches(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int i1,
                      int i2, int i3, best_pairing &best, pairing_work &work) {
    const point2 q1{image.x[i1], image.y[i1]}, q2{image.x[i2], image.y[i2]},
        q3{image.x[i3], image.y[i3]};
    const triangle_shape_t s = triangle_shape(q1, q2, q3);
    // The cheap shape tests come first, so that unlikely triangles cost no fit.
    if (std::min({s.c1, s.c2, s.c3}) < limits.min_angle || s.perimeter < limits.perimeter_low ||
        s.perimeter > limits.perimeter_high || s.orientation != limits.orientation)
        return false;
    const double sx[3] = {p1.x, p2.x, p3.x}, sy[3] = {p1.y, p2.y, p3.y};
    const double dx[3] = {q1.x, q2.x, q3.x}, dy[3] = {q1.y, q2.y, q3.y};
    double cx[10], cy[10];
    if (!fit_poly_map(sx, sy, dx, dy, 3, 3, cx, cy))
        return false;
    refine_match(cx, cy, 3, limit, reference, image, best, work);
    return true;
}

void search_triangles(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int f,
                      best_pairing &best_out) {
    const int ni = image.size();
    // With fixed markers the first corner can only be image marker 0; with two of them the second
    // is marker 1 and the third starts at marker 2.
    const int last1 = f <= 0 ? ni : 1;
    // The candidates of each first image marker are paired against a
    // best of their own, on the row workers; the bests are then taken in
    // the loop's order, a later one only when strictly better. That is
    // the one candidate the single loop would keep: the first to reach
    // the highest score.
    std::vector<best_pairing> first_best(std::size_t(last1), best_out);
    // Each worker has its own work area, so parallel candidates share no scratch data.
    std::vector<pairing_work> works(static_cast<std::size_t>(algo::detail::row_workers()));
    algo::detail::for_rows(
        last1, std::int64_t(ni) * ni * 500,
        [&](int worker, int i1) {
            for (int i2 = f == 2 ? 1 : 0; i2 < (f == 2 ? 2 : ni); ++i2)
                for (int i3 = f == 2 ? 2 : 0; i3 < ni; ++i3) {
                    // Corners are tried in every order, as each order pairs them differently with
                    // p1, p2 and p3: without fixed markers, 5 image markers give 5 * 4 * 3 = 60
                    // candidates.
                    if (i1 == i2 || i2 == i3 || i1 == i3)
                        continue;
                    triangle_matches(p1, p2, p3, limits, reference, image, limit, i1, i2, i3,
                                     first_best[std::size_t(i1)], works[std::size_t(worker)]);
                }
        },
        [](int) {});
    for (const best_pairing &b : first_best)
        if (b.score > best_out.score) {
            best_out.count = b.count;
            best_out.score = b.score;
            best_out.source = b.source;
            best_out.target = b.target;
        }
}

bool match_by_triangles(const qor::markersArray &reference, const qor::markersArray &image, int w,
                        int f, int t, std::vector<int> &match, qor::markersArray &matched) {
    detail::kept_sets sets;
    if (!detail::keep_markers(reference, image, w, f, t, match, sets))
        return false;
    // From here on the count held in the sets is used, not the one passed in.
    f = sets.f;
    if (f >= 3) {
        detail::fixed_pairing(sets);
    } else {
        const point_list &r = sets.r;
        const int nr = r.size();
        // A copy of R' reordered to choose the triangle; R' keeps its order.
        std::vector<int> flags(sets.r_active.begin(), sets.r_active.end());
        std::vector<double> xs = r.x, ys = r.y;
        point2 p1, p2, p3;
        bool found = true;
        if (f <= 0) {
            compact_selected_pairs(flags, xs, ys, nr);
            // Above six markers only the first half is considered, for example 10 of 20; the
            // compaction has moved the active ones to the front.
            const int k = nr <= 6 ? nr : nr / 2;
            // Indices of the smallest and largest x and y, all starting from marker 0.
            int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
            for (int j = 1; j < k; ++j) {
                if (xs[j] < xs[ix0])
                    ix0 = j;
                if (ys[j] < ys[iy0])
                    iy0 = j;
                if (xs[j] > xs[ix1])
                    ix1 = j;
                if (ys[j] > ys[iy1])
                    iy1 = j;
            }
            if (ys[iy1] - ys[iy0] > xs[ix1] - xs[ix0]) {
                p1 = {xs[ix0], ys[ix0]};
                p2 = {xs[ix1], ys[ix1]};
            } else {
                p1 = {xs[iy0], ys[iy0]};
                p2 = {xs[iy1], ys[iy1]};
            }
            found = farthest_from_line(p1, p2, xs, ys, k, p3);
        } else {
            // Taken from r, not from the reordered copy, where marker 0 may no longer be the fixed
            // one.
            p1 = {r.x[0], r.y[0]};
            compact_selected_pairs(flags, xs, ys, nr);
            const int k = nr / 2;
            if (f == 1) {
                // With one fixed marker, the second corner is the candidate farthest from it; with
                // no candidates `found` stays false and the search is skipped.
                double far = -1;
                found = false;
                for (int j = 0; j < k; ++j) {
                    const double d = std::hypot(xs[j] - p1.x, ys[j] - p1.y);
                    if (d > far) {
                        far = d;
                        p2 = {xs[j], ys[j]};
                        found = true;
                    }
                }
            } else {
                p2 = {r.x[1], r.y[1]};
            }
            // No reference triangle: only the stages and the output run.
            found = found && farthest_from_line(p1, p2, xs, ys, k, p3);
        }
        if (found) {
            const triangle_shape_t s = triangle_shape(p1, p2, p3);
            // The limits are loose on purpose of scale: a reference perimeter of 300 admits 150 to
            // 600, and the smallest corner measure may fall to half. The orientation must agree,
            // so mirrored triangles are turned away.
            triangle_limits limits;
            limits.min_angle = std::min({s.c1, s.c2, s.c3}) / 2;
            limits.perimeter_low = s.perimeter / 2;
            limits.perimeter_high = 2 * s.perimeter;
            limits.orientation = s.orientation;
            search_triangles(p1, p2, p3, limits, sets.r, sets.i, sets.limit, f, sets.best);
        }
    }
    // A pairing that uses one target twice is refused before finish_matching can write `matched`.
    if (detail::target_used_twice(sets))
        return false;
    return detail::finish_matching(sets, match, matched);
}

} // namespace matching
