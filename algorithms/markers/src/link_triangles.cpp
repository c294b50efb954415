// LINK's search: three well-spread pattern markers, then every image triangle
// similar enough to them, each giving an affine map through which all markers
// are paired. The triangles are tried on the row workers, each taking whole
// first corners in ascending order; the best of each worker is the first best
// of its corners, and the first best of all is the one the search in order
// keeps.
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/row_workers.h"
#include "algorithms/core/sorting.h"
#include "algorithms/core/triangle_geometry.h"
#include "algorithms/markers/zl_matrix.h"
#include "link_base.h"
#include "link_corners.h"
#include "link_search.h"
#include "x86_lanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace algo::link_detail {

namespace {

#ifdef VARNOK_X86_HAND_LANES
// What the filter's tests read, for the lanes.
struct filter_limits {
    double inside_max, inside_min, outside_max, outside_min, perimeter, longest;
    int orientation;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// angle_ok by its cosine in eight lanes: the lanes it passes and those it
// fails; the others are near a limit (or their lengths are not positive and
// finite) and need the filter itself.
__attribute__((target("avx512f"))) inline void
angle_lanes(__m512d dot, __m512d lengths, const filter_limits &l, __mmask8 &pass, __mmask8 &fail) {
    const __mmask8 usable = _mm512_cmp_pd_mask(lengths, _mm512_setzero_pd(), _CMP_GT_OQ) &
                            _mm512_cmp_pd_mask(lengths, _mm512_set1_pd(INFINITY), _CMP_LT_OQ);
    const __mmask8 inside =
        _mm512_cmp_pd_mask(dot, _mm512_mul_pd(_mm512_set1_pd(l.inside_max), lengths), _CMP_LT_OQ) &
        _mm512_cmp_pd_mask(dot, _mm512_mul_pd(_mm512_set1_pd(l.inside_min), lengths), _CMP_GT_OQ);
    const __mmask8 outside =
        _mm512_cmp_pd_mask(dot, _mm512_mul_pd(_mm512_set1_pd(l.outside_max), lengths), _CMP_GT_OQ) |
        _mm512_cmp_pd_mask(dot, _mm512_mul_pd(_mm512_set1_pd(l.outside_min), lengths), _CMP_LT_OQ);
    pass = usable & inside;
    fail = usable & ~inside & outside;
}

// passing_thirds over whole blocks of eight: the same sums, products and
// comparisons as the filter's, each lane passed or failed where every test
// is decided by the cosines, else by the filter. Returns where it stopped.
__attribute__((target("avx512f"))) int passing_in_lanes(const triangle_filter &filter,
                                                        const filter_limits &l, const double *qx,
                                                        const double *qy, const double *from_first,
                                                        int i, int j, double d12, int from, int to,
                                                        int *out, int &n) {
    const double x1 = qx[i], y1 = qy[i], x2 = qx[j], y2 = qy[j];
    const __m512d vx1 = _mm512_set1_pd(x1), vy1 = _mm512_set1_pd(y1);
    const __m512d vx2 = _mm512_set1_pd(x2), vy2 = _mm512_set1_pd(y2);
    const __m512d a = _mm512_set1_pd(x2 - x1), b = _mm512_set1_pd(y2 - y1);
    const __m512d v12 = _mm512_set1_pd(d12), longest = _mm512_set1_pd(l.longest);
    const __m512d half = _mm512_set1_pd(0.5 * l.perimeter), twice = _mm512_set1_pd(2 * l.perimeter);
    const __m512i lanes = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    int k = from;
    for (; k + 8 <= to; k += 8) {
        const __m512d x3 = _mm512_loadu_pd(qx + k), y3 = _mm512_loadu_pd(qy + k);
        const __m512d d13 = _mm512_loadu_pd(from_first + k);
        const __m512i at = _mm512_add_epi64(_mm512_set1_epi64(k), lanes);
        const __mmask8 corner = _mm512_cmpeq_epi64_mask(at, _mm512_set1_epi64(i)) |
                                _mm512_cmpeq_epi64_mask(at, _mm512_set1_epi64(j));
        const __mmask8 near = _mm512_cmp_pd_mask(d13, longest, _CMP_LE_OQ) & ~corner;
        if (!near)
            continue;
        const __m512d c = _mm512_sub_pd(x3, vx1), d = _mm512_sub_pd(y3, vy1);
        const __mmask8 turn =
            _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_mul_pd(a, d), _mm512_mul_pd(b, c)),
                               _mm512_setzero_pd(), _CMP_GT_OQ);
        const __mmask8 oriented = l.orientation == 1 ? turn : __mmask8(~turn);
        const __m512d ex = _mm512_sub_pd(x3, vx2), ey = _mm512_sub_pd(y3, vy2);
        const __m512d d23 =
            _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(ex, ex), _mm512_mul_pd(ey, ey)));
        const __m512d perimeter = _mm512_add_pd(_mm512_add_pd(v12, d23), d13);
        const __mmask8 sized = _mm512_cmp_pd_mask(perimeter, half, _CMP_GE_OQ) &
                               _mm512_cmp_pd_mask(perimeter, twice, _CMP_LE_OQ);
        __mmask8 pass1, fail1, pass2, fail2, pass3, fail3;
        angle_lanes(_mm512_add_pd(_mm512_mul_pd(a, c), _mm512_mul_pd(b, d)),
                    _mm512_mul_pd(v12, d13), l, pass1, fail1);
        const __m512d fx = _mm512_sub_pd(vx1, vx2), fy = _mm512_sub_pd(vy1, vy2);
        angle_lanes(_mm512_add_pd(_mm512_mul_pd(fx, ex), _mm512_mul_pd(fy, ey)),
                    _mm512_mul_pd(v12, d23), l, pass2, fail2);
        const __m512d gx = _mm512_sub_pd(vx1, x3), gy = _mm512_sub_pd(vy1, y3);
        const __m512d hx = _mm512_sub_pd(vx2, x3), hy = _mm512_sub_pd(vy2, y3);
        angle_lanes(_mm512_add_pd(_mm512_mul_pd(gx, hx), _mm512_mul_pd(gy, hy)),
                    _mm512_mul_pd(d13, d23), l, pass3, fail3);
        const __mmask8 failed = __mmask8(~oriented | ~sized | fail1 | fail2 | fail3);
        const __mmask8 passed = near & ~failed & pass1 & pass2 & pass3;
        const __mmask8 open = near & ~failed & ~passed;
        for (unsigned m = unsigned(passed | open); m; m &= m - 1) {
            const int t = k + __builtin_ctz(m);
            if ((passed >> (t - k) & 1) ||
                filter.passes(x1, y1, x2, y2, qx[t], qy[t], d12, from_first[t]))
                out[n++] = t;
        }
    }
    return k;
}
#pragma GCC diagnostic pop
#endif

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

// The candidate triangles: Q1 runs over `first`, Q2 over `second`, Q3 over
// every other marker.
struct candidate_ranges {
    int first_begin, first_end, second_begin, second_end;
    explicit candidate_ranges(int fixed, int m)
        : first_begin(0), first_end(fixed == 0 ? m : 1), second_begin(fixed == 2 ? 1 : 0),
          second_end(fixed == 2 ? 2 : m) {}
};

// What the workers share: the sets, the base and its bounds, read only.
struct search_context {
    const marker_list &p, &q;
    const image_lookup &lookup;
    const residual_frame &frame;
    const base_triangle &base;
    const base_pairs &pairs_of_base;
    const candidate_ranges ranges;
    const corner_bound *corners; // null: none
};

// One worker's pairing, map and best triangle (its place in the search
// order, -1 for none yet).
struct worker {
    pairing_scratch scratch;
    poly_map2d map{};
    std::vector<int> third, open_second, best_pattern, best_image;
    open_markers open;
    std::vector<double> from_first; // distances from the first corner
    double farthest = 0;            // the largest of them, up to the longest side
    double best_score = 0;
    std::int64_t best_at = -1;
    int best_count = 0;

    worker(const search_context &c, double start) : best_score(start) {
        const int most = std::min(c.p.size(), c.q.size());
        scratch.prepare(most, c.q.size());
        best_pattern.resize(std::size_t(most));
        best_image.resize(std::size_t(most));
        from_first.resize(std::size_t(c.q.size()));
    }
};

// The candidate's score and pairs (in the scratch), or -1 when the rule
// shows it cannot matter or it pairs fewer than 6 markers.
double try_triangle(const search_context &c, worker &w, int i, int j, int k, const prune_rule &rule,
                    int &pairs) {
    const double tx[3] = {c.q.rx[i], c.q.rx[j], c.q.rx[k]};
    const double ty[3] = {c.q.ry[i], c.q.ry[j], c.q.ry[k]};
    c.base.map_onto(tx, ty, w.map);
    pair_bound bound;
    if (c.corners) {
        if (c.corners->rules_out(w.map, c.p, w.scratch.pairs_needed(rule, c.p.size()), w.open))
            return -1;
        bound = w.open.bound();
    }
    pairs = pair_through_map(w.map, 3, c.p, c.lookup, c.frame, w.scratch, &rule, &c.pairs_of_base,
                             &bound);
    if (pairs < 6)
        return -1;
    double rms = 0;
    return fit_pairs(3, pairs, w.scratch, w.map, rms, false);
}

// The triangles with first corners i and j, Q3 ascending from `from` to
// `to`, each tried when it passes the base's tests. The prune rule keeps the
// worker's best (found earlier in order) and, through its floor, what every
// worker knows is reached.
void try_corners(const search_context &c, worker &w, int i, int j, int from, int to,
                 const std::vector<double> &from_first, double floor,
                 std::atomic<double> &reached) {
    const marker_list &q = c.q;
    const double longest = c.base.filter.longest_side();
    const double d12 = from_first[std::size_t(j)];
    if (j == i || !(d12 <= longest))
        return;
    const prune_rule rule{w.best_score, std::max(floor, reached.load(std::memory_order_relaxed))};
    const int needed = std::max(6, w.scratch.pairs_needed(rule, c.p.size()));
    if (needed > std::min(c.p.size(), q.size()))
        return;
    std::vector<int> &third = w.third;
    using thirds = corner_bound::thirds;
    const thirds which = c.corners
                             ? c.corners->third_corners(i, j, needed, w.farthest, from, to, third)
                             : thirds::all;
    if (which == thirds::none)
        return;
    // Tries k, which passes the base's tests.
    const auto try_passing = [&](int k) {
        const prune_rule now{w.best_score,
                             std::max(floor, reached.load(std::memory_order_relaxed))};
        int pairs = 0;
        const double score = try_triangle(c, w, i, j, k, now, pairs);
        if (!(score > w.best_score))
            return;
        w.best_score = score;
        w.best_at = (std::int64_t(i) * q.size() + j) * q.size() + k;
        w.best_count = pairs;
        std::copy_n(w.scratch.pattern_index.begin(), pairs, w.best_pattern.begin());
        std::copy_n(w.scratch.image_index.begin(), pairs, w.best_image.begin());
        double seen = reached.load(std::memory_order_relaxed);
        while (score > seen && !reached.compare_exchange_weak(seen, score))
            ;
    };
    if (which == thirds::listed) {
        for (int k : third)
            if (c.base.filter.passes_third(q.rx.data(), q.ry.data(), from_first.data(), i, j, d12,
                                           k))
                try_passing(k);
    } else {
        // Every third corner: the filter's passes found first, side by side.
        third.resize(std::size_t(std::max(to - from, 0)));
        const int count = c.base.filter.passing_thirds(q.rx.data(), q.ry.data(), from_first.data(),
                                                       i, j, d12, from, to, third.data());
        for (int t = 0; t < count; ++t)
            try_passing(third[std::size_t(t)]);
    }
}

// A score that the best pairing of the search is sure to reach: candidates
// that map the base onto a similar image triangle are tried first, out of
// order and without any effect, so that the search can pass over most other
// candidates quickly. 0 when none pairs well.
double likely_best_score(const search_context &c, double window) {
    const marker_list &p = c.p, &q = c.q;
    const base_triangle &b = c.base;
    const candidate_ranges &r = c.ranges;
    const int n = p.size();
    // (P3 - P1) / (P2 - P1) as complex numbers.
    const double ux = b.x[1] - b.x[0], uy = b.y[1] - b.y[0];
    const double vx = b.x[2] - b.x[0], vy = b.y[2] - b.y[0];
    const double uu = ux * ux + uy * uy;
    const double ratio_re = (vx * ux + vy * uy) / uu, ratio_im = (vy * ux - vx * uy) / uu;
    const int probes = std::min(n, 8);
    std::atomic<double> found{0};
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    std::vector<std::unique_ptr<worker>> own(workers);
    algo::detail::for_rows(
        r.first_end - r.first_begin, std::int64_t(q.size()) * q.size() * 50,
        [&](int wk, int row) {
            if (!own[std::size_t(wk)])
                own[std::size_t(wk)] = std::make_unique<worker>(c, 0.0);
            worker &w = *own[std::size_t(wk)];
            const int i = r.first_begin + row;
            for (int j = r.second_begin; j < r.second_end; ++j) {
                if (j == i)
                    continue;
                const double dx = q.rx[j] - q.rx[i], dy = q.ry[j] - q.ry[i];
                const double x3 = q.rx[i] + ratio_re * dx - ratio_im * dy;
                const double y3 = q.ry[i] + ratio_re * dy + ratio_im * dx;
                const double reach = 0.05 * std::sqrt(dx * dx + dy * dy) + window;
                double d2 = 0;
                const int k = c.lookup.grid().nearest_within(x3, y3, reach * reach, d2);
                if (k < 0 || k == i || k == j ||
                    !b.filter.passes(q.rx[i], q.ry[i], q.rx[j], q.ry[j], q.rx[k], q.ry[k],
                                     distance(q, i, j), distance(q, i, k)))
                    continue;
                const double tx[3] = {q.rx[i], q.rx[j], q.rx[k]};
                const double ty[3] = {q.ry[i], q.ry[j], q.ry[k]};
                b.map_onto(tx, ty, w.map);
                int hits = 0;
                for (int t = 0; t < probes; ++t) {
                    const int a = t * n / probes;
                    double cx = 0, cy = 0;
                    w.map.eval(3, p.rx[a], p.ry[a], cx, cy);
                    hits += c.lookup.partner(cx, cy) >= 0;
                }
                if (2 * hits < probes)
                    continue;
                const double known = found.load(std::memory_order_relaxed);
                const prune_rule better{known, 0};
                const int pairs = pair_through_map(w.map, 3, p, c.lookup, c.frame, w.scratch,
                                                   &better, &c.pairs_of_base);
                if (pairs < 6)
                    continue;
                double rms = 0;
                const double score = fit_pairs(3, pairs, w.scratch, w.map, rms, false);
                double seen = found.load(std::memory_order_relaxed);
                while (score > seen && !found.compare_exchange_weak(seen, score))
                    ;
            }
        },
        [](int) {});
    return found.load();
}

// Calls visit(tx, ty) with the corners of each image triangle that passes the
// base's tests, in the search's order or backwards, until it returns true.
template <class Visit>
void each_passing_triangle(const marker_list &q, const base_triangle &b, const candidate_ranges &r,
                           bool backwards, Visit visit) {
    const int m = q.size(), ni = r.first_end - r.first_begin, nj = r.second_end - r.second_begin;
    const double longest = b.filter.longest_side();
    for (int a = 0; a < ni; ++a) {
        const int i = backwards ? r.first_end - 1 - a : r.first_begin + a;
        for (int e = 0; e < nj; ++e) {
            const int j = backwards ? r.second_end - 1 - e : r.second_begin + e;
            const double d12 = distance(q, i, j);
            if (j == i || !(d12 <= longest))
                continue;
            for (int t = 0; t < m; ++t) {
                const int k = backwards ? m - 1 - t : t;
                const double d13 = distance(q, i, k);
                if (k == i || k == j || !(d13 <= longest) ||
                    !b.filter.passes(q.rx[i], q.ry[i], q.rx[j], q.ry[j], q.rx[k], q.ry[k], d12,
                                     d13))
                    continue;
                const double tx[3] = {q.rx[i], q.rx[j], q.rx[k]};
                const double ty[3] = {q.ry[i], q.ry[j], q.ry[k]};
                if (visit(tx, ty))
                    return;
            }
        }
    }
}

// The candidates in reverse order until one pairs 6 markers or more: its
// rms is the one the search in order leaves behind.
void settle_last_rms(search_state &s, const int base_index[3]) {
    const base_triangle b(s.pattern, base_index);
    if (!b.fit_ok)
        return;
    const marker_list &q = s.image;
    const int m = q.size();
    const candidate_ranges r(s.fixed, m);
    const base_markers markers(s.pattern, b, std::sqrt(s.limit2));
    const search_context c{s.pattern, q, s.lookup, s.frame, b, markers.pairs, r, nullptr};
    worker w(c, 0);
    const prune_rule any{-1, -1};
    each_passing_triangle(q, b, r, true, [&](const double tx[3], const double ty[3]) {
        b.map_onto(tx, ty, w.map);
        const int pairs = pair_through_map(w.map, 3, s.pattern, s.lookup, s.frame, w.scratch, &any);
        if (pairs < 6)
            return false;
        fit_pairs(3, pairs, w.scratch, w.map, s.rms, false);
        return true;
    });
}

} // namespace

int triangle_filter::passing_thirds(const double *qx, const double *qy, const double *from_first,
                                    int i, int j, double d12, int from, int to, int *out,
                                    bool lanes) const {
    int n = 0, k = from;
#ifdef VARNOK_X86_HAND_LANES
    if (lanes && _by_cosine && algo::detail::cpu_has_avx512()) {
        const filter_limits limits{_inside_max, _inside_min,    _outside_max, _outside_min,
                                   _perimeter,  longest_side(), _orientation};
        k = passing_in_lanes(*this, limits, qx, qy, from_first, i, j, d12, from, to, out, n);
    }
#else
    (void)lanes;
#endif
    for (; k < to; ++k)
        if (passes_third(qx, qy, from_first, i, j, d12, k))
            out[n++] = k;
    return n;
}

bool triangle_search(search_state &s) {
    int base[3];
    if (!choose_base(s, base))
        return false;
    const base_triangle b(s.pattern, base);
    const marker_list &q = s.image;
    const int m = q.size();
    const candidate_ranges r(s.fixed, m);
    const double longest = b.filter.longest_side();
    if (!b.fit_ok) {
        // Each fit fails as the base's does and shows why; the zero map it
        // leaves pairs one marker at most.
        each_passing_triangle(q, b, r, false, [&](const double tx[3], const double ty[3]) {
            using points = std::span<const double>;
            ZlMatrix(points(b.x, 3), points(b.y, 3), points(tx, 3), points(ty, 3), 3, 3,
                     forward_map.cx, forward_map.cy);
            return false;
        });
        return s.take_best_pairing();
    }
    const double window = std::sqrt(s.limit2);
    std::unique_ptr<corner_bound> corners;
    if (corner_bound::pays(s.pattern.size(), m, s.fixed)) {
        corners = std::make_unique<corner_bound>(s.pattern, q, b, window);
        if (!corners->on())
            corners.reset();
    }
    const base_markers markers(s.pattern, b, window);
    const search_context c{s.pattern, q, s.lookup, s.frame, b, markers.pairs, r, corners.get()};
    const double floor = likely_best_score(c, window);

    // Rows: the first corner, or with one fixed marker the second, or with
    // two the third; each worker takes rows in ascending order.
    const int rows = s.fixed == 0 ? r.first_end - r.first_begin : s.fixed == 1 ? m : m;
    std::atomic<double> reached{s.best_score};
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    std::vector<std::unique_ptr<worker>> own(workers);
    algo::detail::for_rows(
        rows, std::int64_t(m) * m * std::max(s.pattern.size(), 1) / 4,
        [&](int wk, int row) {
            if (!own[std::size_t(wk)])
                own[std::size_t(wk)] = std::make_unique<worker>(c, s.best_score);
            worker &w = *own[std::size_t(wk)];
            const int i = s.fixed == 0 ? r.first_begin + row : 0;
            std::vector<double> &from_first = w.from_first;
            w.farthest = 0;
            for (int k = 0; k < m; ++k) {
                from_first[std::size_t(k)] = distance(q, i, k);
                w.farthest = std::max(w.farthest, std::min(from_first[std::size_t(k)], longest));
            }
            if (s.fixed == 0 && corners) {
                // Second corners that the bound leaves open, found in an
                // order that keeps the probes' look-ups close, then tried in
                // order.
                const prune_rule rule{w.best_score,
                                      std::max(floor, reached.load(std::memory_order_relaxed))};
                const int needed = std::max(6, w.scratch.pairs_needed(rule, s.pattern.size()));
                w.open_second.clear();
                for (int j : corners->close_order())
                    if (j != i && from_first[std::size_t(j)] <= longest &&
                        corners->may_pair(i, j, needed, w.farthest))
                        w.open_second.push_back(j);
                std::sort(w.open_second.begin(), w.open_second.end());
                for (int j : w.open_second)
                    try_corners(c, w, i, j, 0, m, from_first, floor, reached);
            } else if (s.fixed == 0) {
                for (int j = r.second_begin; j < r.second_end; ++j)
                    try_corners(c, w, i, j, 0, m, from_first, floor, reached);
            } else if (s.fixed == 1) {
                try_corners(c, w, 0, row, 0, m, from_first, floor, reached);
            } else {
                try_corners(c, w, 0, 1, row, row + 1, from_first, floor, reached);
            }
        },
        [](int) {});
    // The first best of all: the highest score, on equal scores the earliest.
    const worker *best = nullptr;
    for (const auto &w : own)
        if (w && w->best_at >= 0 &&
            (!best || w->best_score > best->best_score ||
             (w->best_score == best->best_score && w->best_at < best->best_at)))
            best = w.get();
    if (best && best->best_score > s.best_score) {
        s.best_score = best->best_score;
        s.best_count = best->best_count;
        std::copy_n(best->best_pattern.begin(), best->best_count, s.best_pattern.begin());
        std::copy_n(best->best_image.begin(), best->best_count, s.best_image.begin());
    }
    // The pairings in order leave rms as the last one of 6 pairs or more set
    // it: found only if a refinement pass keeps rms.
    const int kept[3] = {base[0], base[1], base[2]};
    s.settle_rms = [kept](search_state &t) { settle_last_rms(t, kept); };
    return s.take_best_pairing();
}

} // namespace algo::link_detail
