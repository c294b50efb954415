#include "algorithms/camera/match.h"
#include "match_internal.h"

#include "algorithms/core/least_squares.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "api/generic_error.h"
#include "api/log.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace matching {

namespace {

int orientation_of(point2 p1, point2 p2, point2 p3) {
    return (p1.x - p3.x) * (p2.y - p1.y) - (p1.y - p3.y) * (p2.x - p1.x) > 0 ? 1 : -1;
}

} // namespace

namespace {

// The shape from the side lengths |p1p2|, |p2p3|, |p3p1| already measured.
triangle_shape_t shape_of(point2 p1, point2 p2, point2 p3, double l12, double l23, double l31) {
    auto measure = [](double dot, double denominator) {
        return denominator == 0 ? 0.0 : dot / denominator + 1;
    };
    triangle_shape_t s;
    s.perimeter = l12 + l23 + l31;
    s.c1 = measure((p1.x - p3.x) * (p2.x - p1.x) + (p1.y - p3.y) * (p2.y - p1.y), l31 * l12);
    s.c2 = measure((p3.x - p2.x) * (p2.x - p1.x) + (p3.y - p2.y) * (p2.y - p1.y), l23 * l12);
    s.c3 = measure((p1.x - p3.x) * (p3.x - p2.x) + (p1.y - p3.y) * (p3.y - p2.y), l31 * l23);
    s.orientation = orientation_of(p1, p2, p3);
    return s;
}

bool outside_limits(const triangle_shape_t &s, const triangle_limits &limits) {
    return std::min({s.c1, s.c2, s.c3}) < limits.min_angle || s.perimeter < limits.perimeter_low ||
           s.perimeter > limits.perimeter_high || s.orientation != limits.orientation;
}

// The affine map of the reference triangle onto the image triangle (q1, q2,
// q3), scored by the pairing it implies.
void score_triangle(const detail::triangle_fit &fit, point2 q1, point2 q2, point2 q3,
                    const point_list &reference, const point_list &image, double limit,
                    best_pairing &best, pairing_work &work, score_bar bar) {
    double cx[10], cy[10];
    if (fit(q1, q2, q3, cx, cy))
        detail::refine_prepared(cx, cy, 3, limit, reference, image, best, work, bar);
}

} // namespace

triangle_shape_t triangle_shape(point2 p1, point2 p2, point2 p3) {
    return shape_of(p1, p2, p3, std::hypot(p2.x - p1.x, p2.y - p1.y),
                    std::hypot(p3.x - p2.x, p3.y - p2.y), std::hypot(p1.x - p3.x, p1.y - p3.y));
}

bool farthest_from_line(point2 p1, point2 p2, std::span<const double> xs,
                        std::span<const double> ys, int n, point2 &found) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    if (dx * dx + dy * dy == 0) {
        found = p1;
        return true;
    }
    if (n < 1)
        return false;
    if (std::size_t(n) > std::min(xs.size(), ys.size()))
        qor::raise<qor::IndexError>("match", 600);
    const double d = std::sqrt(dx * dx + dy * dy);
    const double v1 = (-dy * p1.x + dx * p1.y) / d;
    double best = -1e10;
    for (int k = 0; k < n; ++k) {
        const double v = std::fabs((-dy * xs[k] + dx * ys[k]) / d - v1);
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

bool triangle_matches(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int i1,
                      int i2, int i3, best_pairing &best, pairing_work &work, score_bar bar) {
    const point2 q1{image.x[i1], image.y[i1]}, q2{image.x[i2], image.y[i2]},
        q3{image.x[i3], image.y[i3]};
    if (outside_limits(triangle_shape(q1, q2, q3), limits))
        return false;
    work.prepare(image, limit);
    score_triangle(detail::triangle_fit(p1, p2, p3), q1, q2, q3, reference, image, limit, best,
                   work, bar);
    return true;
}

namespace detail {

triangle_fit::triangle_fit(point2 p1, point2 p2, point2 p3) {
    const point2 p[3] = {p1, p2, p3};
    for (int i = 0; i < 3; ++i) {
        double t[10];
        poly_map_terms(p[i].x, p[i].y, t);
        for (int k = 0; k < 3; ++k)
            design_[k * 3 + i] = t[k];
    }
    // The least-squares fit's normal matrix, sums in the same order.
    double normal[9];
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += design_[i * 3 + k] * design_[j * 3 + k];
            normal[i * 3 + j] = sum;
            normal[j * 3 + i] = sum;
        }
    solvable_ = invert_by_elimination(normal, 3, inverse_);
}

bool triangle_fit::operator()(point2 q1, point2 q2, point2 q3, double cx[10], double cy[10]) const {
    std::fill_n(cx, 10, 0.0);
    std::fill_n(cy, 10, 0.0);
    if (!solvable_)
        return false;
    // Both axes through the least-squares fit's products: the right-hand
    // sides, then the inverse times them.
    const auto times = [](const double *m, const double *a, const double *b, double *ma,
                          double *mb) {
        for (int i = 0; i < 3; ++i) {
            double sa = 0, sb = 0;
            for (int k = 0; k < 3; ++k) {
                sa += m[i * 3 + k] * a[k];
                sb += m[i * 3 + k] * b[k];
            }
            ma[i] = sa;
            mb[i] = sb;
        }
    };
    const double bx[3] = {q1.x, q2.x, q3.x}, by[3] = {q1.y, q2.y, q3.y};
    double rx[3], ry[3];
    times(design_, bx, by, rx, ry);
    times(inverse_, rx, ry, cx, cy);
    return true;
}

} // namespace detail

namespace {

// A candidate's place in the search's loop order.
struct place {
    int i1 = -1, i2 = -1, i3 = -1;
    auto operator<=>(const place &) const = default;
};

// The highest score a candidate of the search is known to reach and the
// first candidate known to reach it, shared by the rows running at once.
class known_best {
  public:
    explicit known_best(double score) : _score(score) {}

    void publish(double score, place at) {
        std::lock_guard lock(_mutex);
        if (score > _score || (score == _score && at < _at)) {
            _score = score;
            _at = at;
            _version.fetch_add(1, std::memory_order_release);
        }
    }

    // Refreshes a worker's copy when it is out of date.
    void read(double &score, place &at, unsigned &version) const {
        if (_version.load(std::memory_order_acquire) == version)
            return;
        std::lock_guard lock(_mutex);
        score = _score;
        at = _at;
        version = _version.load(std::memory_order_relaxed);
    }

  private:
    mutable std::mutex _mutex;
    std::atomic<unsigned> _version{0};
    double _score;
    place _at; // before every candidate: the starting score is no candidate's
};

// Side lengths of image triangles, from a table while it stays small.
class side_lengths {
  public:
    explicit side_lengths(const point_list &image) : _image(image), _n(image.size()) {
        if (_n > 2048)
            return;
        _table.resize(std::size_t(_n) * std::size_t(_n));
        algo::detail::for_rows(
            _n, std::int64_t(_n) * 40,
            [&](int, int i) {
                for (int j = 0; j < _n; ++j)
                    _table[std::size_t(i) * std::size_t(_n) + std::size_t(j)] = measure(i, j);
            },
            [](int) {});
    }

    // |q_i q_j| as triangle_shape measures it (from q_i to q_j).
    double operator()(int i, int j) const {
        return _table.empty() ? measure(i, j)
                              : _table[std::size_t(i) * std::size_t(_n) + std::size_t(j)];
    }

  private:
    double measure(int i, int j) const {
        return std::hypot(_image.x[j] - _image.x[i], _image.y[j] - _image.y[i]);
    }

    const point_list &_image;
    int _n;
    std::vector<double> _table;
};

// Scores a few likely candidates first, so that the full search can drop
// most of the others early: image triangles whose first side is about as
// long as the reference's, with the third marker where a similar triangle
// puts it.
void seed_known_best(point2 p1, point2 p2, point2 p3, const detail::triangle_fit &fit,
                     const triangle_limits &limits, const point_list &reference,
                     const point_list &image, double limit, int f, const side_lengths &length,
                     const best_pairing &start, pairing_work &work, known_best &known) {
    const int ni = image.size();
    const double ux = p2.x - p1.x, uy = p2.y - p1.y, u2 = ux * ux + uy * uy;
    if (ni < 3 || !(u2 > 0) || !std::isfinite(u2))
        return;
    const double d0 = std::sqrt(u2), vx = p3.x - p1.x, vy = p3.y - p1.y;
    const double zr = (vx * ux + vy * uy) / u2, zi = (vy * ux - vx * uy) / u2;
    const std::vector<detail::pair_key> pairs =
        detail::closest_pairs(ni, f, std::size_t(4 * ni + 64),
                              [&](int i1, int i2) { return std::fabs(length(i1, i2) - d0); });
    const std::size_t keep = pairs.size();
    nearest_point_grid grid;
    grid.build(image.x.data(), image.y.data(), ni);
    best_pairing seed = start;
    work.prepare(image, limit);
    const double top = pairing_score(std::min(reference.size(), ni), 0);
    for (std::size_t k = 0; k < keep && seed.score < top; ++k) {
        const int i1 = pairs[k].i1, i2 = pairs[k].i2;
        const double ex = image.x[i2] - image.x[i1], ey = image.y[i2] - image.y[i1];
        double d2;
        const int i3 =
            grid.nearest(image.x[i1] + zr * ex - zi * ey, image.y[i1] + zr * ey + zi * ex, d2);
        if (i3 < 0 || i3 == i1 || i3 == i2 || !(d2 <= 0.01 * (ex * ex + ey * ey) + limit))
            continue;
        const point2 q1{image.x[i1], image.y[i1]}, q2{image.x[i2], image.y[i2]},
            q3{image.x[i3], image.y[i3]};
        if (outside_limits(triangle_shape(q1, q2, q3), limits))
            continue;
        const double was = seed.score;
        score_triangle(fit, q1, q2, q3, reference, image, limit, seed, work, {});
        if (seed.score > was)
            known.publish(seed.score, {i1, i2, i3});
    }
}

// Per image marker, the first marker at the same place, bit for bit.
std::vector<int> first_at_place(const point_list &image) {
    const int n = image.size();
    const auto bits = [&](int i) {
        return std::pair{std::bit_cast<std::uint64_t>(image.x[std::size_t(i)]),
                         std::bit_cast<std::uint64_t>(image.y[std::size_t(i)])};
    };
    std::vector<int> order(static_cast<std::size_t>(n)), first(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const auto pa = bits(a), pb = bits(b);
        return pa < pb || (pa == pb && a < b);
    });
    for (std::size_t k = 0; k < order.size(); ++k)
        first[std::size_t(order[k])] = k > 0 && bits(order[k]) == bits(order[k - 1])
                                           ? first[std::size_t(order[k - 1])]
                                           : order[k];
    return first;
}

} // namespace

void search_triangles(point2 p1, point2 p2, point2 p3, const triangle_limits &limits,
                      const point_list &reference, const point_list &image, double limit, int f,
                      best_pairing &best_out) {
    const int ni = image.size();
    const int last1 = f <= 0 ? ni : 1;
    std::vector<pairing_work> works(static_cast<std::size_t>(algo::detail::row_workers()));
    const side_lengths length(image);
    // A candidate that cannot reach a score some candidate is known to
    // reach, or only tie it from later in the loop, is not the winner: it
    // may be dropped without changing the result.
    known_best known(best_out.score);
    const detail::triangle_fit fit(p1, p2, p3);
    seed_known_best(p1, p2, p3, fit, limits, reference, image, limit, f, length, best_out, works[0],
                    known);
    const double top = pairing_score(std::min(reference.size(), ni), 0);
    // A marker at the place of an earlier one that is not in the triangle
    // gives the map of an earlier candidate, bit for bit: the same pairing
    // and score, which from later in the loop never wins.
    const std::vector<int> first_at = first_at_place(image);
    const auto earlier_copy = [&](int i, int a, int b) {
        const int o = first_at[std::size_t(i)];
        return o != i && o != a && o != b;
    };
    // The candidates of each first image marker are paired against a
    // best of their own, on the row workers; the bests are then taken in
    // the loop's order, a later one only when strictly better. That is
    // the one candidate the single loop would keep: the first to reach
    // the highest score.
    // Only the score of each starts as best_out's: a row that never beats it
    // is not taken, and a row that does writes its own pairs.
    std::vector<best_pairing> first_best(static_cast<std::size_t>(last1));
    for (best_pairing &b : first_best)
        b.score = best_out.score;
    algo::detail::for_rows(
        last1, std::int64_t(ni) * ni * 500,
        [&](int worker, int i1) {
            best_pairing &row_best = first_best[std::size_t(i1)];
            pairing_work &work = works[std::size_t(worker)];
            double bar = 0;
            place bar_at;
            unsigned version = ~0u;
            const point2 q1{image.x[i1], image.y[i1]};
            work.prepare(image, limit);
            for (int i2 = f == 2 ? 1 : 0; i2 < (f == 2 ? 2 : ni); ++i2) {
                if (i2 == i1 || i2 >= ni)
                    continue;
                known.read(bar, bar_at, version);
                // Every later candidate of the row comes after the known one.
                if (place{i1, i2, -1} > bar_at && top <= bar)
                    return;
                const point2 q2{image.x[i2], image.y[i2]};
                const double l12 = length(i1, i2);
                for (int i3 = f == 2 ? 2 : 0; i3 < ni; ++i3) {
                    if (i1 == i3 || i2 == i3 || earlier_copy(i1, i2, i3) ||
                        earlier_copy(i2, i1, i3) || earlier_copy(i3, i1, i2))
                        continue;
                    const point2 q3{image.x[i3], image.y[i3]};
                    // triangle_matches's shape test, its cheap parts first.
                    const double l23 = length(i2, i3), l31 = length(i3, i1);
                    const double perimeter = l12 + l23 + l31;
                    if (perimeter < limits.perimeter_low || perimeter > limits.perimeter_high ||
                        orientation_of(q1, q2, q3) != limits.orientation ||
                        outside_limits(shape_of(q1, q2, q3, l12, l23, l31), limits))
                        continue;
                    const place here{i1, i2, i3};
                    const double was = row_best.score;
                    score_triangle(fit, q1, q2, q3, reference, image, limit, row_best, work,
                                   {bar, here > bar_at});
                    if (row_best.score > was)
                        known.publish(row_best.score, here);
                }
            }
        },
        [](int) {});
    for (const best_pairing &b : first_best)
        if (b.score > best_out.score) {
            best_out.count = b.count;
            best_out.score = b.score;
            if (best_out.source.size() < std::size_t(b.count))
                best_out.source.resize(std::size_t(b.count)),
                    best_out.target.resize(std::size_t(b.count));
            std::copy_n(b.source.begin(), b.count, best_out.source.begin());
            std::copy_n(b.target.begin(), b.count, best_out.target.begin());
        }
}

bool match_by_triangles(const qor::markersArray &reference, const qor::markersArray &image, int w,
                        int f, int t, std::vector<int> &match, qor::markersArray &matched) {
    detail::kept_sets sets;
    if (!detail::keep_markers(reference, image, w, f, t, match, sets))
        return false;
    f = sets.f;
    if (f < 3 && sets.i.size() > max_triangle_image_markers) {
        // Every ordered triple is a candidate: beyond this the search never ends.
        const std::string text = "match_by_triangles: " + std::to_string(sets.i.size()) +
                                 " image markers, at most " +
                                 std::to_string(max_triangle_image_markers) + " are matched";
        get_log().set_level(2).write(text);
        algo::report(text);
        return false;
    }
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
            const int k = nr <= 6 ? nr : nr / 2;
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
            p1 = {r.x[0], r.y[0]};
            compact_selected_pairs(flags, xs, ys, nr);
            const int k = nr / 2;
            if (f == 1) {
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
            triangle_limits limits;
            limits.min_angle = std::min({s.c1, s.c2, s.c3}) / 2;
            limits.perimeter_low = s.perimeter / 2;
            limits.perimeter_high = 2 * s.perimeter;
            limits.orientation = s.orientation;
            search_triangles(p1, p2, p3, limits, sets.r, sets.i, sets.limit, f, sets.best);
        }
    }
    if (detail::target_used_twice(sets))
        return false;
    return detail::finish_matching(sets, match, matched);
}

} // namespace matching
