#include "../src/match_internal.h"
#include "algorithms/camera/match.h"
#include "algorithms/core/row_workers.h"
#include "daxo/messages.h"
#include "found_separately.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace matching;

namespace {

qor::markersArray set_of(const std::vector<std::pair<double, double>> &xy, bool active = true) {
    qor::markersArray m;
    for (auto [x, y] : xy)
        m.add_xy(x, y, active, 0);
    return m;
}

// Well-spaced markers on a jittered grid.
qor::markersArray spaced(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> j(-8, 8);
    std::vector<std::pair<double, double>> xy;
    const int side = int(std::ceil(std::sqrt(n)));
    for (int k = 0; k < n; ++k)
        xy.push_back({100 + (k % side) * 60 + j(rng), 100 + (k / side) * 60 + j(rng)});
    return set_of(xy);
}

// Shifted by (dx, dy) and rotated by deg about the centroid.
qor::markersArray moved(const qor::markersArray &r, double dx, double dy, double deg) {
    double cx = 0, cy = 0;
    for (const marker &m : r.markers)
        cx += m.x, cy += m.y;
    cx /= r.size();
    cy /= r.size();
    const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
    qor::markersArray o;
    for (const marker &m : r.markers) {
        const double x = m.x - cx, y = m.y - cy;
        o.add_xy(cx + c * x - s * y + dx, cy + s * x + c * y + dy, true, 0);
    }
    return o;
}

qor::connect_options options(int method, int f, int order, int box = 24) {
    qor::connect_options o;
    o.connect_method = method;
    o.fix_first = f;
    o.alignment_order = order;
    o.connect_box_size = box;
    return o;
}

} // namespace

TEST(Match_Markers, both_methods_pair_a_moved_set) {
    const qor::markersArray r = spaced(30, 3);
    const qor::markersArray i = moved(r, 10, -6, 5);
    for (int method : {0, 1}) {
        qor::markersArray o;
        match_result res;
        ASSERT_TRUE(match_markers(r, i, options(method, 0, 1), o, res)) << method;
        EXPECT_EQ(res.pairs, 30) << method;
        EXPECT_LT(res.rms, 1e-6) << method;
        EXPECT_LT(res.max, 1e-6) << method;
        for (int k = 0; k < 30; ++k) {
            EXPECT_NEAR(o.markers[k].x, i.markers[k].x, 1e-12);
            EXPECT_EQ(o.markers[k].id, k + 1);
        }
    }
}

TEST(Match_Markers, cases) {
    const qor::markersArray r = spaced(30, 4);
    qor::markersArray o;
    match_result res;
    EXPECT_FALSE(match_markers(r, r, options(2, 0, 1), o, res)) << "method 2";
    EXPECT_FALSE(match_markers(r, qor::markersArray{}, options(0, 0, 1), o, res)) << "empty";
    EXPECT_FALSE(match_markers(qor::markersArray{}, r, options(1, 0, 1), o, res)) << "empty";
    // Order 4: identity maps.
    ASSERT_TRUE(match_markers(r, moved(r, 3, 2, 0), options(0, 0, 4), o, res));
    EXPECT_EQ(res.pairs, 30);
    EXPECT_NEAR(res.mean, 2.5, 1e-9);
    // f above the kept count of either set (mended).
    EXPECT_FALSE(match_markers(r, set_of({{1, 1}, {50, 50}, {90, 10}}), options(0, 4, 1), o, res));
    EXPECT_FALSE(match_markers(set_of({{1, 1}, {5, 5}}), r, options(1, 3, 1), o, res));
    // Every marker dropped.
    EXPECT_FALSE(match_markers(set_of({{1, 1}, {1, 1.005}}), r, options(0, 0, 1), o, res));
    EXPECT_FALSE(match_markers(set_of({{7, 7}}), r, options(0, 0, 0), o, res));
}

namespace {

struct answer {
    bool ok = false;
    qor::markersArray matched;
    match_result result;
};

// The matched array starts with a name and flags of its own: they stay.
answer matched_by(const qor::markersArray &r, const qor::markersArray &i,
                  const qor::connect_options &opt) {
    answer a;
    a.matched.function_name = "Cp";
    a.matched.f_present = true;
    a.ok = match_markers(r, i, opt, a.matched, a.result);
    return a;
}

answer matched_afresh(const qor::markersArray &r, const qor::markersArray &i,
                      const qor::connect_options &opt) {
    detail::forget_kept_matches();
    return matched_by(r, i, opt);
}

void expect_same(const answer &a, const answer &b, const std::string &what) {
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_EQ(a.ok, b.ok) << what;
    EXPECT_EQ(b.matched.function_name, "Cp") << what;
    EXPECT_TRUE(b.matched.f_present && !b.matched.x_present) << what;
    ASSERT_EQ(a.matched.size(), b.matched.size()) << what;
    for (int k = 0; k < a.matched.size(); ++k) {
        const marker &p = a.matched.markers[k], &q = b.matched.markers[k];
        EXPECT_TRUE(bits(p.x) == bits(q.x) && bits(p.y) == bits(q.y) && bits(p.z) == bits(q.z) &&
                    bits(p.f) == bits(q.f) && p.active == q.active && p.id == q.id)
            << what << " marker " << k;
    }
    EXPECT_EQ(a.result.pairs, b.result.pairs) << what;
    EXPECT_EQ(bits(a.result.mean), bits(b.result.mean)) << what;
    EXPECT_EQ(bits(a.result.rms), bits(b.result.rms)) << what;
    EXPECT_EQ(bits(a.result.max), bits(b.result.max)) << what;
    EXPECT_EQ(a.result.max_index, b.result.max_index) << what;
}

} // namespace

// A repeat of the same inputs is answered from the kept answers, equal to a
// fresh matching; a change of any marker's field (by one ulp, -0 for 0) or of
// any option is a new input. A NaN equals itself.
TEST(Match_Markers, kept_answer_equals_a_fresh_one_and_any_change_misses) {
    const qor::markersArray r = spaced(40, 21);
    qor::markersArray base = moved(r, 5, -3, 2);
    base.markers.erase(base.markers.begin() + 7);
    base.add_xy(0.0, 700, true, 0);    // a stray, for the -0 case
    base.markers[10].z = std::nan(""); // the key holds it; the pairing does not read z
    using change = void (*)(qor::markersArray &, qor::markersArray &, qor::connect_options &);
    const std::vector<std::pair<const char *, change>> changes = {
        {"image x up one ulp",
         [](auto &, auto &i, auto &) { i.markers[3].x = std::nextafter(i.markers[3].x, 1e9); }},
        {"image y down one ulp",
         [](auto &, auto &i, auto &) { i.markers[3].y = std::nextafter(i.markers[3].y, -1e9); }},
        {"reference x up one ulp",
         [](auto &r, auto &, auto &) { r.markers[0].x = std::nextafter(r.markers[0].x, 1e9); }},
        {"stray at -0", [](auto &, auto &i, auto &) { i.markers[i.size() - 2].x = -0.0; }},
        {"image inactive", [](auto &, auto &i, auto &) { i.markers[5].active = false; }},
        {"image z", [](auto &, auto &i, auto &) { i.markers[5].z = 1e-300; }},
        {"reference f", [](auto &r, auto &, auto &) { r.markers[5].f = 1; }},
        {"image id", [](auto &, auto &i, auto &) { i.markers[5].id = 999; }},
        {"one image marker more", [](auto &, auto &i, auto &) { i.add_xy(300, 300, true, 0); }},
        {"one reference marker fewer", [](auto &r, auto &, auto &) { r.markers.pop_back(); }},
        {"box", [](auto &, auto &, auto &o) { o.connect_box_size = 23; }},
        {"order", [](auto &, auto &, auto &o) { o.alignment_order = 3; }},
        {"fixed first", [](auto &, auto &, auto &o) { o.fix_first = 1; }},
        {"method", [](auto &, auto &, auto &o) { o.connect_method = 1 - o.connect_method; }},
    };
    for (int method : {0, 1}) {
        const qor::connect_options opt = options(method, 0, 2);
        const std::string m = "method " + std::to_string(method) + ": ";
        const answer first = matched_afresh(r, base, opt);
        ASSERT_TRUE(first.ok) << m;
        ASSERT_GE(first.result.pairs, 35) << m;
        std::uint64_t hits = detail::kept_match_hits();
        qor::markersArray nan_copy = base; // a NaN field of a copy still hits
        expect_same(first, matched_by(r, nan_copy, opt), m + "kept");
        EXPECT_EQ(detail::kept_match_hits(), ++hits) << m;

        for (const auto &[name, apply] : changes) {
            qor::markersArray cr = r, ci = base;
            qor::connect_options co = opt;
            apply(cr, ci, co);
            matched_by(r, base, opt); // kept again, and the latest
            hits = detail::kept_match_hits();
            const answer changed = matched_by(cr, ci, co);
            EXPECT_EQ(detail::kept_match_hits(), hits) << m << name << " was answered as kept";
            expect_same(matched_afresh(cr, ci, co), changed, m + name);
        }

        // Bounded: the oldest answer goes once as many others are kept.
        for (std::size_t others : {detail::kept_match_answers - 1, detail::kept_match_answers}) {
            matched_afresh(r, base, opt);
            for (std::size_t k = 1; k <= others; ++k)
                matched_by(r, base, options(method, 0, 2, 24 + int(k)));
            hits = detail::kept_match_hits();
            expect_same(first, matched_by(r, base, opt), m + "after others");
            EXPECT_EQ(detail::kept_match_hits(), hits + (others < detail::kept_match_answers))
                << m << others << " others";
        }

        // Threads asking at once all get the fresh answer.
        detail::forget_kept_matches();
        std::vector<answer> got(4);
        std::vector<std::thread> threads;
        for (answer &a : got)
            threads.emplace_back([&] { a = matched_by(r, base, opt); });
        for (std::thread &t : threads)
            t.join();
        for (const answer &a : got)
            expect_same(first, a, m + "threads");
    }
}

TEST(Match_Markers, box_limit_49_pixels) {
    // One image marker per reference at 49 (paired) or 50 pixels (not), the
    // others exact; f = 3 fixes the search.
    for (double d : {49.0, 50.0}) {
        std::vector<std::pair<double, double>> a, b;
        for (int k = 0; k < 8; ++k) {
            a.push_back({100.0 + 200 * k, 100});
            b.push_back({100.0 + 200 * k + (k == 7 ? d : 0), 100});
        }
        qor::markersArray o;
        match_result res;
        ASSERT_TRUE(match_markers(set_of(a), set_of(b), options(0, 3, 4), o, res));
        EXPECT_EQ(o.markers[7].active, d == 49.0) << d;
    }
}

TEST(Match_Markers, duplicates_placeholders_and_fixed) {
    // Duplicate example: first marker dropped, f 2 -> 1; the dropped marker
    // gets the result of the one it coincides with.
    const qor::markersArray r = set_of({{100, 100}, {100.005, 100.008}, {300, 50}});
    std::vector<int> match;
    qor::markersArray o;
    ASSERT_TRUE(match_by_search(r, set_of({{100, 100}, {300, 50}}), 49, 2, 1, match, o));
    EXPECT_EQ(match, (std::vector<int>{0, 0, -1})) << "f lowered to 1: one fixed pair";
    EXPECT_EQ(o.markers[0].x, 100);

    // f = 3: the first three in order, without a search; three unpaired
    // reference markers get the first placeholders.
    const qor::markersArray ref =
        set_of({{10, 10}, {400, 20}, {30, 300}, {900, 900}, {950, 700}, {800, 990}});
    const qor::markersArray img = set_of({{12, 11}, {405, 22}, {33, 301}});
    match_result res;
    ASSERT_TRUE(match_markers(ref, img, options(0, 3, 0), o, res));
    EXPECT_EQ(res.pairs, 3);
    const double px[] = {16, 16, 32}, py[] = {16, 32, 16};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(o.markers[k].x, img.markers[k].x);
        EXPECT_EQ(o.markers[3 + k].x, px[k]);
        EXPECT_EQ(o.markers[3 + k].y, py[k]);
        EXPECT_FALSE(o.markers[3 + k].active);
    }
    // One pair and T = 1 succeeds (f = 1 with single markers fails: a set of one keeps none).
    ASSERT_TRUE(match_markers(set_of({{10, 10}, {500, 500}}), set_of({{13, 14}, {900, 20}}),
                              options(1, 1, 0), o, res));
    EXPECT_EQ(res.pairs, 1);
    EXPECT_EQ(res.rms, 0);
    // An inactive partner: output inactive, left out of the final fit.
    qor::markersArray inactive = img;
    inactive.markers[1].active = false;
    ASSERT_TRUE(match_markers(ref, inactive, options(0, 3, 0), o, res));
    EXPECT_EQ(res.pairs, 2);
    EXPECT_FALSE(o.markers[1].active);
    EXPECT_EQ(o.markers[1].x, 405);
}

TEST(Match_Triangles, shapes_lines_compaction) {
    triangle_shape_t s = triangle_shape({0, 0}, {4, 0}, {0, 3});
    EXPECT_EQ(s.perimeter, 12);
    EXPECT_NEAR(s.c1, 1, 1e-15);
    EXPECT_NEAR(s.c2, 0.2, 1e-15);
    EXPECT_NEAR(s.c3, 0.4, 1e-15);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(triangle_shape({0, 0}, {0, 3}, {4, 0}).orientation, -1);

    point2 p;
    const std::vector<double> xs{1, 2, 3}, ys{1, -5, 5};
    ASSERT_TRUE(farthest_from_line({0, 0}, {10, 0}, xs, ys, 3, p));
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, -5);
    ASSERT_TRUE(farthest_from_line({4, 4}, {4, 4}, {}, {}, 0, p));
    EXPECT_EQ(p.x, 4);
    EXPECT_FALSE(farthest_from_line({0, 0}, {1, 0}, {}, {}, 0, p));

    std::vector<int> flags{0, 1, 0, 1};
    std::vector<double> x{10, 20, 30, 40}, y{1, 2, 3, 4};
    compact_selected_pairs(flags, x, y, 4);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(x, (std::vector<double>{20, 40, 10, 30}));
    EXPECT_EQ(y, (std::vector<double>{2, 4, 1, 3}));
}

TEST(Match_Triangles, candidate_limits) {
    const point2 p1{0, 0}, p2{40, 0}, p3{0, 30};
    const triangle_shape_t s = triangle_shape(p1, p2, p3);
    triangle_limits lim{std::min({s.c1, s.c2, s.c3}) / 2, s.perimeter / 2, 2 * s.perimeter,
                        s.orientation};
    point_list ref{{0, 40, 0}, {0, 0, 30}};
    pairing_work work;
    struct row {
        const char *name;
        point_list image;
        bool passes;
    };
    const std::vector<row> rows = {
        {"twice as large", {{0, 80, 0}, {0, 0, 60}}, true},
        {"slightly larger", {{0, 80.1, 0}, {0, 0, 60.1}}, false},
        {"mirror", {{0, 0, 40}, {0, 30, 0}}, false},
        {"half", {{0, 20, 0}, {0, 0, 15}}, true},
    };
    for (const row &r : rows) {
        best_pairing best;
        best.reset(3);
        EXPECT_EQ(triangle_matches(p1, p2, p3, lim, ref, r.image, 1e6, 0, 1, 2, best, work),
                  r.passes)
            << r.name;
    }
}

// The search over image triangles against the plain loop with one best: the
// same pairing, also on shifted integer sets where many triangles tie.
namespace {

// One candidate map's pairing and score written out plainly: full scans and
// no early exit.
void plain_refine(const double *cx, const double *cy, int t, double limit, const point_list &s,
                  const point_list &d, best_pairing &best) {
    std::vector<char> taken(std::size_t(d.size()), 0);
    std::vector<int> src, dst;
    std::vector<double> px, py, tx, ty;
    for (int k = 0; k < s.size(); ++k) {
        double x, y;
        poly_map_apply(s.x[k], s.y[k], std::span<const double, 10>(cx, 10),
                       std::span<const double, 10>(cy, 10), t, x, y);
        double bd = 1e10;
        int bj = -1;
        for (int j = 0; j < d.size(); ++j) {
            const double e = (x - d.x[j]) * (x - d.x[j]) + (y - d.y[j]) * (y - d.y[j]);
            if (e < bd)
                bd = e, bj = j;
        }
        if (bj < 0 || taken[bj] || !(bd <= limit))
            continue;
        taken[bj] = 1;
        src.push_back(k), dst.push_back(bj);
        px.push_back(x), py.push_back(y), tx.push_back(d.x[bj]), ty.push_back(d.y[bj]);
    }
    const int p = int(src.size());
    double fx[10], fy[10];
    residual_stats st;
    if (p < 6 || !fit_poly_map(px, py, tx, ty, p, t, fx, fy) ||
        !map_residual_stats(px, py, tx, ty, p, t, fx, fy, st))
        return;
    const double score = pairing_score(p, st.rms);
    if (score > best.score) {
        best.count = p, best.score = score;
        std::copy(src.begin(), src.end(), best.source.begin());
        std::copy(dst.begin(), dst.end(), best.target.begin());
    }
}

} // namespace

TEST(Match_Triangles, search_equals_the_plain_loop) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, 60);
    std::uniform_real_distribution<double> noise(-0.05, 0.05), wide(-2, 2);
    // kind: 0 integer shifts of random points (exact or noisy), 1 a
    // shuffled square lattice (many exact candidates tie at the highest
    // score), 2 the mirror image (no candidate passes), 3 spaced markers with
    // pixel noise under a wide window (most candidates pair most markers), 4
    // markers found separately on each image (found_separately: nr markers
    // before the losses, seed ni; a third unpaired, residuals of pixels),
    // 5 the same moved by a sub-pixel warp, with a quarter of the image
    // markers found twice (the copies last, as a conversion's are).
    const struct {
        int kind, nr, ni, f, workers;
        bool exact;
        double limit;
    } cases[] = {{0, 13, 15, 0, 1, true, 9},     {0, 13, 15, 0, 3, true, 9},
                 {0, 17, 14, 0, 3, false, 9},    {0, 11, 16, 1, 3, true, 9},
                 {0, 12, 12, 2, 3, true, 9},     {0, 9, 21, 0, 4, false, 9},
                 {1, 25, 25, 0, 1, true, 9},     {1, 25, 25, 0, 4, true, 9},
                 {1, 16, 20, 1, 3, true, 9},     {2, 14, 14, 0, 3, true, 9},
                 {3, 30, 30, 0, 1, false, 2401}, {3, 30, 33, 0, 4, false, 2401},
                 {3, 25, 25, 1, 2, false, 2401}, {4, 64, 1, 0, 1, false, 529},
                 {4, 81, 2, 0, 4, false, 529},   {4, 90, 3, 0, 3, false, 529},
                 {4, 49, 4, 1, 3, false, 529},   {5, 70, 5, 0, 1, false, 529},
                 {5, 83, 6, 0, 4, false, 529},   {5, 57, 7, 0, 3, false, 81},
                 {5, 66, 8, 1, 2, false, 196}};
    for (const auto &c : cases) {
        point_list ref, image;
        point2 p1, p2, p3;
        const bool found = c.kind >= 4;
        if (found)
            found_separately(c.nr, unsigned(c.ni), ref, image, p1, p2, p3);
        if (c.kind == 5) {
            const int n = image.size();
            for (int k = 0; k < n; ++k) {
                const double x = image.x[k], y = image.y[k];
                image.x[k] = x + 0.4 * std::sin(y / 37), image.y[k] = y + 0.3 * std::cos(x / 29);
            }
            for (int k = 0; k < n / 4; ++k)
                image.x.push_back(image.x[k * 3 % n]), image.y.push_back(image.y[k * 3 % n]);
        }
        for (int k = 0; k < c.nr && !found; ++k) {
            if (c.kind == 1)
                ref.x.push_back(k % 5 * 20), ref.y.push_back(k / 5 % 5 * 20 + k / 25 * 7);
            else if (c.kind == 3)
                ref.x.push_back(k % 6 * 70 + wide(rng)), ref.y.push_back(k / 6 * 70 + wide(rng));
            else
                ref.x.push_back(coord(rng) * 4), ref.y.push_back(coord(rng) * 4);
        }
        std::vector<int> from(std::size_t(found ? 0 : c.ni));
        for (int k = 0; k < c.ni && !found; ++k)
            from[k] = c.kind == 1 ? k % c.nr : (k * 5) % c.nr;
        if (c.kind == 1)
            std::shuffle(from.begin(), from.end(), rng);
        for (int k = 0; k < c.ni && !found; ++k) {
            const bool extra = k >= c.nr - 1 && c.kind == 0;
            const double e = c.exact ? 0 : c.kind == 3 ? wide(rng) : noise(rng);
            const double x = ref.x[from[k]], y = ref.y[from[k]];
            if (extra)
                image.x.push_back(coord(rng) * 4), image.y.push_back(coord(rng) * 4);
            else if (c.kind == 2)
                image.x.push_back(-x), image.y.push_back(y);
            else if (c.kind == 3)
                image.x.push_back(0.999 * x - 0.03 * y + 9 + e),
                    image.y.push_back(0.03 * x + 1.001 * y - 4 + e);
            else
                image.x.push_back(x + 7 * (c.kind == 0) + e),
                    image.y.push_back(y - 5 * (c.kind == 0) + e);
        }
        // The reference triangle of the first three image markers' sources
        // (on the lattice three corners).
        if (!found) {
            const int a = c.kind == 1 ? 0 : from[0], b = c.kind == 1 ? 4 : from[1],
                      d = c.kind == 1 ? 22 % c.nr : from[2];
            p1 = {ref.x[a], ref.y[a]}, p2 = {ref.x[b], ref.y[b]}, p3 = {ref.x[d], ref.y[d]};
        }
        const triangle_shape_t s = triangle_shape(p1, p2, p3);
        const triangle_limits lim{std::min({s.c1, s.c2, s.c3}) / 2, s.perimeter / 2,
                                  2 * s.perimeter, s.orientation};
        best_pairing plain;
        plain.reset(std::max(ref.size(), image.size()));
        const int ni = image.size(), f = c.f;
        for (int i1 = 0; i1 < (f <= 0 ? ni : 1); ++i1)
            for (int i2 = f == 2 ? 1 : 0; i2 < (f == 2 ? 2 : ni); ++i2)
                for (int i3 = f == 2 ? 2 : 0; i3 < ni; ++i3) {
                    if (i1 == i2 || i2 == i3 || i1 == i3)
                        continue;
                    const point2 q1{image.x[i1], image.y[i1]}, q2{image.x[i2], image.y[i2]},
                        q3{image.x[i3], image.y[i3]};
                    const triangle_shape_t q = triangle_shape(q1, q2, q3);
                    if (std::min({q.c1, q.c2, q.c3}) < lim.min_angle ||
                        q.perimeter < lim.perimeter_low || q.perimeter > lim.perimeter_high ||
                        q.orientation != lim.orientation)
                        continue;
                    const double sx[3] = {p1.x, p2.x, p3.x}, sy[3] = {p1.y, p2.y, p3.y};
                    const double dx[3] = {q1.x, q2.x, q3.x}, dy[3] = {q1.y, q2.y, q3.y};
                    double cx[10], cy[10];
                    if (fit_poly_map(sx, sy, dx, dy, 3, 3, cx, cy))
                        plain_refine(cx, cy, 3, c.limit, ref, image, plain);
                }
        best_pairing fast;
        fast.reset(std::max(ref.size(), image.size()));
        algo::detail::force_row_workers(c.workers);
        search_triangles(p1, p2, p3, lim, ref, image, c.limit, f, fast);
        algo::detail::force_row_workers(0);
        if (c.kind != 2) {
            ASSERT_GT(plain.count, 0) << c.kind << " " << c.nr;
        }
        EXPECT_EQ(fast.count, plain.count) << c.kind << " " << c.nr;
        EXPECT_EQ(fast.score, plain.score) << c.kind << " " << c.nr;
        for (int k = 0; k < plain.count; ++k) {
            EXPECT_EQ(fast.source[k], plain.source[k]) << c.kind << " " << c.nr << " " << k;
            EXPECT_EQ(fast.target[k], plain.target[k]) << c.kind << " " << c.nr << " " << k;
        }
    }
}

// The running floor of the residual against the refit the pairing scores:
// never above it, on pair sets of odd sizes and scales, nearly collinear
// ones, and with NaN or infinite positions; and close to it where the fit is
// well posed, also for pairs along a line, so that it prunes.
TEST(Match_Triangles, residual_floor_stays_under_the_refit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    const struct {
        int pairs;
        double extent, noise, squash;
        bool bad;
    } cases[] = {{4, 512, 1, 1, false},     {7, 512, 3, 1, false},     {61, 512, 0.5, 1, false},
                 {133, 512, 2, 1, false},   {197, 4096, 10, 1, false}, {33, 1, 1e-3, 1, false},
                 {45, 512, 1e-9, 1, false}, {29, 512, 2, 1e-3, false}, {53, 512, 2, 1e-7, false},
                 {40, 1e6, 5, 1, false},    {31, 512, 2, 1, true}};
    for (const auto &c : cases) {
        point_list placed, target;
        for (int k = 0; k < c.pairs; ++k) {
            const double x = unit(rng) * c.extent, y = 0.3 * x + unit(rng) * c.extent * c.squash;
            placed.x.push_back(x), placed.y.push_back(y);
            target.x.push_back(1.01 * x - 0.02 * y + 3 + c.noise * (unit(rng) - 0.5));
            target.y.push_back(0.02 * x + 0.99 * y - 2 + c.noise * (unit(rng) - 0.5));
        }
        if (c.bad)
            placed.x[5] = std::nan(""), target.y[9] = INFINITY;
        residual_frame frame;
        frame.fit(target, 529);
        pair_residuals r;
        r.start();
        for (int p = 1; p <= c.pairs; ++p) {
            const int k = p - 1;
            r.add(frame, placed.x[k], placed.y[k], target.x[k] - placed.x[k],
                  target.y[k] - placed.y[k]);
            double fx[10], fy[10];
            residual_stats st;
            if (p < 3 || !fit_poly_map(placed.x, placed.y, target.x, target.y, p, 3, fx, fy) ||
                !map_residual_stats(placed.x, placed.y, target.x, target.y, p, 3, fx, fy, st))
                continue;
            // The refit's own sum of squares, back from its rms.
            const double refit = st.rms * st.rms * (2.0 * p - 1);
            const double floor = r.floor(frame);
            EXPECT_GE(floor, 0) << c.pairs << " " << p;
            EXPECT_FALSE(floor > refit) << c.pairs << " " << p << ": " << floor << " > " << refit;
            if (!c.bad && c.squash >= 1e-3 && c.noise >= 0.5 && c.extent <= 4096 && p == c.pairs &&
                p > 20) {
                EXPECT_GT(floor, 0.99 * refit) << c.pairs;
            }
        }
    }
}

// The raster that counts carried sources out: never out where a target
// lies within the limit (points on and just past the limit's circle, far
// off, NaN and infinite; targets of odd counts, one NaN), and out for most
// places far from every target.
TEST(Match_Triangles, reach_cells_never_rule_out_a_partner) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> unit(0, 1);
    const struct {
        int targets;
        double extent, limit;
    } cases[] = {{1, 512, 529}, {37, 512, 529},  {199, 512, 529}, {61, 0.5, 1e-4},
                 {83, 1e5, 9},  {150, 512, 1e5}, {20, 512, 0}};
    for (const auto &c : cases) {
        point_list target;
        for (int k = 0; k < c.targets; ++k)
            target.x.push_back(unit(rng) * c.extent), target.y.push_back(unit(rng) * c.extent);
        if (c.targets > 30)
            target.x[17] = std::nan("");
        reach_cells reach;
        reach.build(target, c.limit);
        if (c.limit == 0) {
            EXPECT_FALSE(reach.on());
            continue;
        }
        ASSERT_TRUE(reach.on()) << c.targets;
        const double r = std::sqrt(c.limit);
        int near = 0, out = 0;
        for (int k = 0; k < 20000; ++k) {
            double x, y;
            if (k % 2 == 0) {
                // On the limit's circle about a target, up to a rounding either way.
                const int t = k / 2 % c.targets;
                const double a = unit(rng) * 6.283185307179586, e = (unit(rng) - 0.5) * 1e-12;
                x = target.x[t] + r * (1 + e) * std::cos(a),
                y = target.y[t] + r * (1 + e) * std::sin(a);
            } else {
                x = (unit(rng) * 1.4 - 0.2) * c.extent, y = (unit(rng) * 1.4 - 0.2) * c.extent;
            }
            bool partner = false;
            for (int t = 0; t < c.targets; ++t) {
                const double dx = x - target.x[t], dy = y - target.y[t];
                partner = partner || dx * dx + dy * dy <= c.limit;
            }
            near += partner;
            if (!reach.may_pair(x, y)) {
                ++out;
                EXPECT_FALSE(partner) << c.targets << " at " << x << ", " << y;
            }
        }
        EXPECT_GT(near, 0) << c.targets;
        if (c.targets < 100 && c.limit < 1000) {
            EXPECT_GT(out, 2000) << c.targets;
        }
        EXPECT_TRUE(reach.may_pair(std::nan(""), 3));
        EXPECT_FALSE(reach.may_pair(INFINITY, 3));
    }
}

TEST(Match_Triangles, fixed_two_with_two_image_markers) {
    const qor::markersArray r = set_of({{10, 10}, {300, 40}, {100, 300}, {400, 400}});
    const qor::markersArray i = set_of({{15, 12}, {305, 44}});
    std::vector<int> match;
    qor::markersArray o;
    ASSERT_TRUE(match_by_triangles(r, i, 49, 2, 1, match, o));
    EXPECT_EQ(match, (std::vector<int>{0, 1, -1, -1}));
    // f = 1 with a single kept reference marker: no triangle; the two
    // dropped markers take the kept one's partner.
    ASSERT_TRUE(
        match_by_triangles(set_of({{0, 0}, {0.008, 0}, {0.016, 0}}), i, 49, 1, 1, match, o));
    EXPECT_EQ(match, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(o.markers[0].x, 15);
}

TEST(Match_Triangles, tiny_sets_stay_in_bounds) {
    for (int n = 1; n <= 4; ++n)
        for (int method : {0, 1})
            for (int f : {0, 1, 2, 3}) {
                const qor::markersArray r = spaced(n, 9 + n), i = spaced(n, 19 + n);
                qor::markersArray o;
                match_result res;
                match_markers(r, i, options(method, f, 3), o, res);
            }
}

// The search's fit of the triangle maps (the reference triangle's normal
// matrix inverted once) against the plain fit, bit for bit, on random,
// far-off, collinear and repeated triangles.
TEST(Match_Triangles, triangle_fit_equals_the_plain_fit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-300, 900);
    for (int k = 0; k < 400; ++k) {
        point2 p[3], q[3];
        for (int i = 0; i < 3; ++i)
            p[i] = {u(rng), u(rng)}, q[i] = {u(rng), u(rng)};
        if (k % 5 == 1)
            p[2] = {2 * p[1].x - p[0].x, 2 * p[1].y - p[0].y}; // collinear
        if (k % 5 == 2)
            p[1] = p[0];
        if (k % 5 == 3)
            for (point2 &a : p)
                a.x += 1e7, a.y -= 3e6;
        const double sx[3] = {p[0].x, p[1].x, p[2].x}, sy[3] = {p[0].y, p[1].y, p[2].y};
        const double dx[3] = {q[0].x, q[1].x, q[2].x}, dy[3] = {q[0].y, q[1].y, q[2].y};
        double ax[10], ay[10], bx[10], by[10];
        const bool plain = fit_poly_map(sx, sy, dx, dy, 3, 3, ax, ay);
        const detail::triangle_fit fit(p[0], p[1], p[2]);
        ASSERT_EQ(fit(q[0], q[1], q[2], bx, by), plain) << k;
        if (plain) {
            EXPECT_EQ(std::memcmp(ax, bx, sizeof ax), 0) << k;
            EXPECT_EQ(std::memcmp(ay, by, sizeof ay), 0) << k;
        }
    }
}

// The search's first pairs were every pair of the loop, partly sorted: n(n-1)
// of them, 12 GB for 100,000 markers. The bounded heap must keep the same
// pairs in the same order. Coordinates on a coarse grid make many lengths tie.
TEST(Match_Triangles, regression_seed_pairs_kept_in_a_bounded_heap_equal_the_full_sort) {
    std::mt19937 rng(77);
    for (int n : {2, 3, 7, 40, 300, 2000})
        for (int f : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << n << " markers, f " << f);
            std::uniform_int_distribution<int> cell(0, n < 100 ? 8 : 60);
            std::vector<double> xs(static_cast<std::size_t>(n)), ys(xs);
            for (int k = 0; k < n; ++k)
                xs[std::size_t(k)] = cell(rng) * 1.5, ys[std::size_t(k)] = cell(rng) * 2.5;
            const double d0 = 17.0;
            auto distance = [&](int i1, int i2) {
                return std::fabs(std::hypot(xs[std::size_t(i2)] - xs[std::size_t(i1)],
                                            ys[std::size_t(i2)] - ys[std::size_t(i1)]) -
                                 d0);
            };
            std::vector<detail::pair_key> all;
            for (int i1 = 0; i1 < (f <= 0 ? n : 1); ++i1)
                for (int i2 = f == 2 ? 1 : 0; i2 < (f == 2 ? 2 : n); ++i2)
                    if (i1 != i2)
                        all.push_back({distance(i1, i2), i1, i2});
            const std::size_t keep = std::min(all.size(), std::size_t(4 * n + 64));
            std::nth_element(all.begin(), all.begin() + std::ptrdiff_t(keep), all.end(),
                             detail::pair_before);
            std::sort(all.begin(), all.begin() + std::ptrdiff_t(keep), detail::pair_before);
            all.resize(keep);

            const std::vector<detail::pair_key> kept =
                detail::closest_pairs(n, f, std::size_t(4 * n + 64), distance);
            ASSERT_EQ(kept.size(), all.size());
            for (std::size_t k = 0; k < kept.size(); ++k) {
                EXPECT_EQ(kept[k].key, all[k].key) << k;
                EXPECT_EQ(kept[k].i1, all[k].i1) << k;
                EXPECT_EQ(kept[k].i2, all[k].i2) << k;
            }
        }
}

// Every ordered triple of image markers is a candidate: 100,000 markers never
// finished. More than the bound are refused at once, with a message; fixed
// markers need no search and still pair.
TEST(Match_Triangles, regression_too_many_image_markers_are_refused_with_a_message) {
    std::vector<std::string> shown;
    qor::set_message_hook([&](qor::message_kind, const std::string &text) {
        shown.push_back(text);
        return false;
    });
    const qor::markersArray r = spaced(30, 4);
    qor::markersArray image = moved(r, 3, 2, 0);
    const qor::markersArray extra = spaced(max_triangle_image_markers, 5);
    for (const marker &m : extra.markers)
        image.add_xy(m.x + 5000, m.y, true, 0);
    std::vector<int> match;
    qor::markersArray o;
    EXPECT_FALSE(match_by_triangles(r, image, 49, 0, 1, match, o));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "match_by_triangles: " + std::to_string(image.size()) +
                            " image markers, at most 2048 are matched");
    EXPECT_TRUE(match_by_triangles(r, image, 49, 3, 1, match, o));
    qor::set_message_hook(nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
#define MATCH_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MATCH_UNDER_ASAN 1
#endif
#endif

// 100,000 image markers took the triangle method to 12 GB before
// std::bad_alloc. In a child held to 2 GB of address space it must come back
// (paired or refused).
TEST(Match_Markers, regression_100000_markers_within_2_gb) {
#ifdef MATCH_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#else
    const qor::markersArray r = spaced(30, 4);
    qor::markersArray image = moved(r, 3, 2, 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0, 20000);
    while (image.size() < 100000)
        image.add_xy(at(rng) + 3000, at(rng), true, 0);
    {
        const int method = 1;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit cap{rlim_t(2) << 30, rlim_t(2) << 30};
            setrlimit(RLIMIT_AS, &cap);
            qor::set_message_hook([](qor::message_kind, const std::string &) { return false; });
            try {
                qor::markersArray o;
                match_result res;
                match_markers(r, image, options(method, 0, 1), o, res);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "method " << method;
    }
#endif
}
