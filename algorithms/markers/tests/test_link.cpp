#include "algorithms/markers/link.h"

#include "../src/link_base.h"
#include "../src/link_corners.h"
#include "../src/link_search.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/core/triangle_geometry.h"
#include "algorithms/markers/zl_matrix.h"
#include "daxo/messages.h"
#include "link_sets.h"
#include "map_state_fixture.h"
#include "message_recorder.h"
#include "plain_link.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using coords = std::vector<double>;
using search_fn = decltype(&LINK);
using plain_form::outcome;
using plain_form::p1_is_p2;
using plain_form::p3_on_line;
using plain_form::plain_link;

outcome run(search_fn search, const marker_set &p, const marker_set &q, int window, int fixed) {
    outcome o;
    o.paired.assign(std::size_t(p.size()), 7);
    o.px.assign(std::size_t(p.size()), -1);
    o.py = o.pw = o.px;
    o.ok = search(p.x, p.y, p.w, p.size(), q.x, q.y, q.w, q.size(), o.paired, window, o.px, o.py,
                  o.pw, o.count, fixed);
    return o;
}

// partner[k]: the image marker of pattern marker k, -1 for none.
void expect_partners(const outcome &o, const marker_set &q, const std::vector<int> &partner,
                     const char *name) {
    ASSERT_TRUE(o.ok) << name;
    ASSERT_EQ(o.count, int(partner.size())) << name;
    for (std::size_t k = 0; k < partner.size(); ++k) {
        if (partner[k] < 0) {
            EXPECT_EQ(o.paired[k], 0) << name << ", pattern marker " << k;
            continue;
        }
        ASSERT_EQ(o.paired[k], 1) << name << ", pattern marker " << k;
        EXPECT_NEAR(o.px[k], q.x[std::size_t(partner[k])], 1e-12) << name << ", marker " << k;
        EXPECT_NEAR(o.py[k], q.y[std::size_t(partner[k])], 1e-12) << name << ", marker " << k;
        EXPECT_EQ(o.pw[k], q.w[std::size_t(partner[k])]) << name << ", marker " << k;
    }
}

std::vector<int> same_order(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Runs f on another thread; a search that does not end fails the program.
template <class F> void ends_within_seconds(double seconds, F f) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::timeout) {
        ADD_FAILURE() << "the search did not end";
        std::_Exit(1); // a runaway thread cannot be joined
    }
    done.get();
}

using Link = MapStateTest;

TEST_F(Link, identical_lists_pair_every_marker_with_its_twin) {
    for (int count : {6, 9, 30}) {
        const marker_set p = irregular_set(count, unsigned(count));
        for (search_fn search : {&LINK, &link_move_rotate}) {
            message_recorder rec;
            const outcome o = run(search, p, p, 5, 0);
            expect_partners(o, p, same_order(count), search == &LINK ? "LINK" : "move-rotate");
            EXPECT_TRUE(rec.texts.empty());
        }
    }
}

TEST_F(Link, turned_and_shifted_image_with_markers_missing_and_extra) {
    // Image: the pattern turned by 30 degrees and shifted by 200 px, markers 15
    // and 21 missing (not among the heavy half that gives the base markers),
    // three extra markers appended.
    marker_set p = irregular_set(24, 5);
    for (int k = 12; k < 24; ++k)
        p.w[k] = 0.5;
    const marker_set all = turned(p, 30, 1000, 1000, 120, 160);
    marker_set q = all;
    q.erase(21);
    q.erase(15);
    for (double extra : {300.0, 1100.0, 1700.0})
        q.add(extra, 2000 - extra * 0.7, 0.7);
    std::vector<int> partner;
    for (int k = 0; k < p.size(); ++k)
        partner.push_back(k == 15 || k == 21 ? -1 : k - (k > 15) - (k > 21));
    message_recorder rec;
    expect_partners(run(&LINK, p, q, 4, 0), q, partner, "turned by 30 degrees");
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(Link, move_rotate_undoes_small_turns_and_shifts) {
    const marker_set p = irregular_set(25, 11);
    struct Case {
        double degrees, dx, dy;
        int fixed;
    };
    const Case cases[] = {
        {-15, -10, 14, 0}, {15, -10, 14, 0}, {15, 6, -12, 0}, {-15, 18, 0, 1}, {60, -10, 14, 2},
    };
    for (const Case &c : cases) {
        // Turned about the centroid (fixed 0), the first marker (fixed 1) or
        // the second (fixed 2, which lies nearer the centroid here).
        double cx = 0, cy = 0;
        for (int k = 0; k < p.size(); ++k) {
            cx += p.x[k] / p.size();
            cy += p.y[k] / p.size();
        }
        if (c.fixed > 0) {
            cx = p.x[c.fixed - 1];
            cy = p.y[c.fixed - 1];
        }
        marker_set pattern = p;
        if (c.fixed == 2) { // marker 1 nearer the centroid than marker 0
            pattern.x[1] = cx = 1010;
            pattern.y[1] = cy = 990;
        }
        const marker_set q = turned(pattern, c.degrees, cx, cy, c.dx, c.dy);
        message_recorder rec;
        const outcome o = run(&link_move_rotate, pattern, q, 6, c.fixed);
        expect_partners(o, q, same_order(p.size()), "move-rotate");
        EXPECT_TRUE(rec.texts.empty()) << c.degrees << " degrees";
    }
}

TEST_F(Link, base_markers_that_cannot_span_a_triangle) {
    const marker_set image = irregular_set(20, 3);
    marker_set two; // far apart
    two.add(100, 100);
    two.add(1800, 1500);
    marker_set line = irregular_set(12, 8); // the heavy half lies on one line
    for (int k = 0; k < 6; ++k) {
        line.x[k] = 100 + 250 * k;
        line.y[k] = 300 + 125 * k;
        line.w[k] = 2;
    }
    marker_set same_spot = irregular_set(8, 9); // the heavy half at one place, never adjacent
    for (int k = 0; k < 8; k += 2) {
        same_spot.x[k] = 500;
        same_spot.y[k] = 700;
        same_spot.w[k] = 2;
    }
    struct Case {
        const char *name;
        const marker_set &pattern;
        int fixed;
        int quiet;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"two markers", two, 0, 0, {p3_on_line}},
        {"two markers, quiet", two, 0, 1, {}},
        {"candidates on a line", line, 0, 0, {p3_on_line}},
        {"candidates at one place", same_spot, 0, 0, {p1_is_p2}},
        {"candidates at the fixed marker", same_spot, 1, 0, {p1_is_p2}},
        {"candidates at one place, quiet", same_spot, 0, 1, {}},
    };
    for (const Case &c : cases) {
        message_recorder rec;
        algo::quiet_guard quiet(c.quiet);
        const outcome o = run(&LINK, c.pattern, image, 5, c.fixed);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_EQ(o.paired, std::vector<unsigned char>(c.pattern.x.size(), 0)) << c.name;
        EXPECT_EQ(o.count, -1) << c.name;
        EXPECT_EQ(rec.texts, c.texts) << c.name;
    }
}

TEST_F(Link, empty_lists_write_nothing) {
    const marker_set some = irregular_set(8, 4), none;
    for (search_fn search : {&LINK, &link_move_rotate})
        for (const auto &[p, q] : {std::pair{&some, &none}, std::pair{&none, &some}}) {
            message_recorder rec;
            const outcome o = run(search, *p, *q, 5, 0);
            EXPECT_TRUE(o.ok);
            EXPECT_EQ(o.paired, std::vector<unsigned char>(p->x.size(), 7));
            EXPECT_EQ(o.count, -1);
            EXPECT_TRUE(rec.texts.empty());
        }
}

TEST_F(Link, without_six_pairs_only_the_fixed_markers_are_paired) {
    // Unrelated sets: no pairing reaches 6 pairs.
    const marker_set p = irregular_set(10, 21), q = irregular_set(12, 22);
    for (search_fn search : {&LINK, &link_move_rotate})
        for (int fixed : {0, 3}) {
            std::vector<int> partner(10, -1);
            for (int k = 0; k < fixed; ++k)
                partner[std::size_t(k)] = k;
            message_recorder rec;
            expect_partners(run(search, p, q, 3, fixed), q, partner, "unrelated sets");
        }
}

TEST_F(Link, markers_within_a_hundredth_of_a_pixel_share_one_partner) {
    // The pattern holds marker 4 twice.
    const marker_set q = irregular_set(12, 31);
    marker_set p = q;
    p.x.insert(p.x.begin() + 5, q.x[4] + 0.006);
    p.y.insert(p.y.begin() + 5, q.y[4] - 0.01);
    p.w.insert(p.w.begin() + 5, 1);
    std::vector<int> partner = same_order(12);
    partner.insert(partner.begin() + 5, 4);
    for (search_fn search : {&LINK, &link_move_rotate})
        expect_partners(run(search, p, q, 5, 0), q, partner, "marker 4 twice");
}

TEST_F(Link, duplicates_among_the_fixed_markers_lower_their_number) {
    // Five markers per list: no search reaches 6 pairs, so the result holds
    // the fixed pairs only. p0' and q0' lie within 0.01 px of p0 and q0.
    const marker_set base = irregular_set(5, 41);
    const auto with_twin = [&](bool twin) {
        marker_set s = base;
        if (twin) {
            s.x.insert(s.x.begin() + 1, s.x[0] + 0.01);
            s.y.insert(s.y.begin() + 1, s.y[0]);
            s.w.insert(s.w.begin() + 1, 1);
        }
        return s;
    };
    const marker_set plain = with_twin(false), twin = with_twin(true);
    struct Case {
        const char *name;
        const marker_set &pattern, &image;
        int fixed;
        std::vector<int> partner;
    };
    // Four fixed markers: one duplicate leaves three, so no search is made.
    const Case cases[] = {
        {"no duplicate", plain, plain, 3, {0, 1, 2, -1, -1}},
        {"pattern duplicate at the first fixed place", twin, plain, 4, {0, 0, 1, 2, -1, -1}},
        {"pattern duplicate, one fixed marker", twin, plain, 1, {-1, -1, -1, -1, -1, -1}},
        {"image duplicate at the first fixed place", plain, twin, 4, {1, 2, 3, -1, -1}},
        {"both lists", twin, twin, 4, {1, 1, 2, 3, -1, -1}},
    };
    for (const Case &c : cases) {
        message_recorder rec;
        expect_partners(run(&LINK, c.pattern, c.image, 3, c.fixed), c.image, c.partner, c.name);
    }
}

TEST_F(Link, lists_without_base_markers_fail_promptly) {
    const marker_set image = irregular_set(10, 51);
    marker_set one;
    one.add(400, 500);
    marker_set coincident; // every marker within 0.01 px of the next
    for (int k = 0; k < 6; ++k)
        coincident.add(400 + 0.001 * k, 500);
    marker_set chain; // a chain in which only the first marker stays
    for (double dx : {0.0, 0.016, 0.008})
        chain.add(400 + dx, 500);
    marker_set two;
    two.add(400, 500);
    two.add(900, 800);
    struct Case {
        const char *name;
        const marker_set &pattern, &image;
        int fixed;
    };
    const Case cases[] = {
        {"one pattern marker", one, image, 0},
        {"one image marker", image, one, 0},
        {"coincident pattern", coincident, image, 0},
        {"coincident image", image, coincident, 2},
        {"one candidate, fixed 1", chain, image, 1},
        {"one retained marker, fixed 2", chain, image, 2},
        {"fewer markers than fixed", two, image, 3},
    };
    for (search_fn search : {&LINK, &link_move_rotate})
        for (const Case &c : cases) {
            message_recorder rec;
            outcome o;
            ends_within_seconds(20, [&] { o = run(search, c.pattern, c.image, 5, c.fixed); });
            EXPECT_FALSE(o.ok) << c.name;
            EXPECT_EQ(o.paired, std::vector<unsigned char>(c.pattern.x.size(), 0)) << c.name;
            EXPECT_TRUE(rec.texts.empty()) << c.name;
        }
}

// link_score_pairs on explicit sets through forward_map.
struct scoring {
    coords px, py, qx, qy;
    int best_count = -1;
    std::vector<int> pi = std::vector<int>(16, -1), qi = std::vector<int>(16, -1);
    double rms = -1, best_score = 0;
    void run(int terms, double limit2) {
        link_score_pairs(terms, limit2, int(px.size()), px, py, int(qx.size()), qx, qy, best_count,
                         pi, qi, rms, best_score);
    }
};

TEST_F(Link, score_pairs_takes_the_nearest_marker_only) {
    // Pattern marker 0 and 1 both have image marker 0 nearest; marker 1 gets
    // no second choice though image marker 1 is within reach. Markers 2 to 7
    // pair with image markers 2 to 7 at 0.5 px.
    scoring s;
    for (int k = 0; k < 8; ++k) {
        s.px.push_back(100.0 * k);
        s.py.push_back(30.0 * (k % 3));
        s.qx.push_back(100.0 * k + 0.5);
        s.qy.push_back(30.0 * (k % 3));
    }
    s.px[1] = 1.2;
    s.py[1] = 0;
    s.qx[1] = 3.5;
    s.qy[1] = 0;
    forward_map = {{0, 1}, {0, 0, 1}};
    s.run(3, 9);
    ASSERT_EQ(s.best_count, 7);
    EXPECT_EQ(std::vector<int>(s.pi.begin(), s.pi.begin() + 7),
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(s.qi.begin(), s.qi.begin() + 7),
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
    // forward_map now carries the carried markers onto their partners.
    EXPECT_NEAR(forward_map.cx[0], 0.5, 1e-9);
    EXPECT_NEAR(forward_map.cx[1], 1, 1e-12);
    EXPECT_LT(s.rms, 1e-9);
    EXPECT_DOUBLE_EQ(s.best_score, std::pow(7, 4) / 0.01);
}

// The pairings' running residual sum of squares against the least-squares
// affine fit solved afresh in long double after every pair: sets of odd
// sizes whose first pairs lie on one line (no residual until they spread),
// repeated positions, large and tiny displacements, far from the frame's
// middle. Unless three pairs or more lie on one line, the sum stays within
// 1e-11 of the plain one (relative to it and to the displacements' own
// squares); the floor taken from it never exceeds the plain sum, so the floor
// rules out nothing that could still win.
TEST(Link_AffineResiduals, running_sum_equals_a_fresh_fit_and_its_floor_stays_below) {
    struct Case {
        int pairs, on_line;
        double spread, shift, residual;
    };
    const Case cases[] = {{7, 0, 200, 0, 3},         {31, 5, 500, 0, 9},  {97, 12, 40, 1e4, 14},
                          {211, 0, 900, -300, 0.01}, {13, 13, 300, 0, 5}, {63, 2, 1, 0, 1e3},
                          {45, 9, 250, 2e6, 2}};
    using algo::link_detail::affine_residuals;
    using algo::link_detail::residual_frame;
    for (const Case &c : cases) {
        std::mt19937 rng(unsigned(c.pairs * 7 + c.on_line));
        std::uniform_real_distribution<double> pos(-c.spread, c.spread), off(-1, 1);
        residual_frame frame;
        frame.x0 = c.shift + 10;
        frame.y0 = -20;
        frame.scale = 2 * c.spread;
        frame.rounding = 1e-12 * (1 + std::fabs(c.shift) + c.spread + c.residual);
        affine_residuals r;
        r.start(frame.x0, frame.y0, frame.scale);
        std::vector<long double> xs, ys, us, vs;
        double squares = 0;
        for (int k = 0; k < c.pairs; ++k) {
            double x = c.shift + pos(rng), y = pos(rng);
            if (k < c.on_line)
                y = 0.5 * (x - c.shift) + 3; // along one line
            if (k % 11 == 10)
                x = double(xs[0]), y = double(ys[0]); // a repeated position
            const double dx = 2 + 0.01 * x + c.residual * off(rng),
                         dy = -1 - 0.02 * y + c.residual * off(rng);
            r.add(x, y, dx, dy);
            squares += dx * dx + dy * dy;
            xs.push_back((x - frame.x0) / frame.scale), ys.push_back((y - frame.y0) / frame.scale);
            us.push_back(dx), vs.push_back(dy);
            // Normal equations in long double; eliminating each position
            // column in turn takes its share off the displacements' sum.
            long double m[3][5] = {};
            long double plain = 0;
            for (std::size_t t = 0; t < xs.size(); ++t) {
                const long double row[5] = {1, xs[t], ys[t], us[t], vs[t]};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 5; ++j)
                        m[i][j] += row[i] * row[j];
                plain += us[t] * us[t] + vs[t] * vs[t];
            }
            for (int col = 0; col < 3; ++col) {
                const long double pivot = m[col][col];
                if (!(pivot > 1e-12L * (1 + xs.size())))
                    continue; // no spread in this direction yet
                for (int i = col + 1; i < 3; ++i) {
                    const long double f = m[i][col] / pivot;
                    for (int j = col; j < 5; ++j)
                        m[i][j] -= f * m[col][j];
                }
                for (int rhs = 3; rhs < 5; ++rhs)
                    plain -= m[col][rhs] * m[col][rhs] / pivot;
            }
            plain = std::max(plain, 0.0L);
            const std::string at = std::to_string(c.pairs) + " pairs, pair " + std::to_string(k);
            // Three pairs or more on one line look spread by a rounding
            // error and fit exactly: the sum then keeps under the plain one.
            if (c.on_line < 3) {
                EXPECT_NEAR(r.sum(), double(plain), 1e-11 * (double(plain) + squares)) << at;
            }
            EXPECT_LE(frame.floor_of(r), double(plain)) << at;
            EXPECT_DOUBLE_EQ(r.squares(), squares) << at;
        }
    }
}

TEST(Link_PairingScratch, pass_marks_answer_as_the_floor_does) {
    using algo::link_detail::prune_rule;
    const prune_rule rules[] = {{0, -1},       {-1, -1},   {1e3, 0},   {4e7, 0},
                                {4e7, 9e7},    {1e9, 1e9}, {1e12, 0},  {3e10, 3.1e10},
                                {INFINITY, 0}, {NAN, 0},   {2e8, NAN}, {-0.0, 1e8}};
    const int counts[] = {0, 1, 2, 6, 29, 66, 132, 198, 250};
    algo::link_detail::residual_frame frame;
    frame.rounding = 1e-10;
    algo::link_detail::pairing_scratch scratch;
    scratch.prepare(200, 200);
    const auto plain = [&](const prune_rule &r, int most, double ss, double own) {
        return algo::link_detail::may_matter(r, most, frame.floor_of(ss, own));
    };
    std::mt19937 rng(78);
    std::uniform_real_distribution<double> exponent(-12, 12);
    const std::size_t n = std::size(rules);
    // Twice through, each question asked under two rules in turn: a pass mark
    // kept for another rule or another count must not answer.
    for (int round = 0; round < 2; ++round)
        for (std::size_t a = 0; a < n; ++a)
            for (int most : counts) {
                const prune_rule &r = rules[a], &other = rules[(a + 1 + round) % n];
                // The sum at which the plain answer turns (the bits of
                // positive doubles keep their order), below the sums whose
                // slack overflows (their floor is not known, so they pass).
                std::uint64_t lo = 0, hi = std::bit_cast<std::uint64_t>(1e300);
                const auto bits = [](std::uint64_t b) { return std::bit_cast<double>(b); };
                if (plain(r, most, bits(hi), bits(hi)) || !plain(r, most, 0, 0))
                    lo = hi;
                while (hi - lo > 1) {
                    const std::uint64_t mid = lo + (hi - lo) / 2;
                    (plain(r, most, bits(mid), bits(mid)) ? lo : hi) = mid;
                }
                const double turn = bits(lo);
                std::vector<double> sums = {0,
                                            -0.0,
                                            INFINITY,
                                            NAN,
                                            turn,
                                            bits(hi),
                                            bits(lo - 1),
                                            turn * (1 - 1e-9),
                                            turn * (1 - 2e-9),
                                            turn * (1 + 1e-12)};
                for (int k = 0; k < 40; ++k)
                    sums.push_back(turn * std::pow(10.0, exponent(rng) / (k < 20 ? 1e3 : 1)));
                for (double ss : sums)
                    for (double own : {ss, 3 * ss + 1, 1e6 * ss})
                        for (const prune_rule *q : {&r, &other, &r}) {
                            EXPECT_EQ(scratch.may_matter(*q, most, ss, own, frame),
                                      plain(*q, most, ss, own))
                                << "rule " << q->best << ", " << q->floor << "; most " << most
                                << "; ss " << ss << "; own " << own;
                        }
            }
}

// A carried marker pairs with a marker of the group its cell names, or with
// none; with none where the cell says so. Checked against the plain nearest
// marker (the first of equal distances) on sets with markers repeated at the
// very same place, close markers in clusters, markers far from 0 and
// non-finite ones, at points carried onto circles of the pairing radius,
// onto the lines halfway between markers and at random.
TEST(Link_PartnerRegions, a_carried_marker_pairs_in_its_cells_group_or_not_at_all) {
    struct Case {
        const char *name;
        int markers;
        double window, spacing, offset;
        int twins, close; // markers repeated at one place; markers 0.2-2 px from one
        int cluster;      // > 0: markers in clusters this big, 0.3 px apart
    };
    const Case cases[] = {
        {"grid-like, window 9", 199, 9, 16, 0, 31, 23, 0},
        {"grid-like, window 14", 151, 14, 16, 0, 17, 29, 0},
        {"sparse, window 3", 87, 3, 20, 0, 9, 11, 0},
        {"dense, wide window", 101, 40, 12, 0, 5, 7, 0},
        {"far from 0", 77, 9, 16, 1e6, 7, 9, 0},
        {"clusters", 93, 9, 30, 0, 3, 0, 6},
        {"tiny window", 63, 0.05, 0.04, 0, 5, 5, 0},
    };
    long known = 0, asked = 0;
    for (const Case &c : cases) {
        const unsigned seed = unsigned(c.markers * 13 + c.twins);
        std::mt19937 rng(seed);
        const double side = c.spacing * std::sqrt(double(c.markers)) * 1.3;
        marker_set q = irregular_set(c.markers, seed, c.offset, c.offset + side, c.spacing * 0.7);
        std::uniform_real_distribution<double> unit(0, 1);
        const auto pick = [&] { return int(unit(rng) * q.size()) % q.size(); };
        for (int t = 0; t < c.close; ++t) {
            const int k = pick();
            const double r = 0.2 + 1.8 * unit(rng), a = 6.283185307179586 * unit(rng);
            q.add(q.x[k] + r * std::cos(a), q.y[k] + r * std::sin(a));
        }
        if (c.cluster > 0)
            for (int k = 0, end = q.size(); k < end; k += 3)
                for (int t = 1; t < c.cluster; ++t)
                    q.add(q.x[k] + 0.3 * t, q.y[k] + 0.1 * (t % 2));
        // Repeats anywhere in the list, before or after the first copy.
        for (int t = 0; t < c.twins; ++t) {
            const int k = pick(), at = pick();
            const double x = q.x[k], y = q.y[k];
            q.x.insert(q.x.begin() + at, x);
            q.y.insert(q.y.begin() + at, y);
            q.w.insert(q.w.begin() + at, 1);
        }
        q.add(INFINITY, c.offset);
        q.add(NAN, c.offset + 5);
        const int m = q.size();
        algo::link_detail::marker_list image;
        image.rx = q.x, image.ry = q.y, image.rw = q.w;
        const double limit2 = c.window * c.window;
        algo::link_detail::image_lookup lookup;
        lookup.build(image, limit2, true);
        double size = 0;
        for (int k = 0; k < m; ++k)
            if (std::isfinite(q.x[k]) && std::isfinite(q.y[k]))
                size = std::max({size, std::fabs(q.x[k]), std::fabs(q.y[k])});
        algo::link_detail::partner_regions regions;
        regions.build(q.x, q.y, c.window, 1e-6 * (1 + size + c.window));
        ASSERT_TRUE(regions.on()) << c.name;
        const algo::link_detail::partner_regions::reader cells = regions.read();
        // The plain form's partner: the nearest marker, the first of equal
        // distances, within the radius.
        const auto plain_partner = [&](double x, double y) {
            double near = 1e300;
            int j = -1;
            for (int k = 0; k < m; ++k) {
                const double dx = x - q.x[k], dy = y - q.y[k];
                if (dx * dx + dy * dy < near)
                    near = dx * dx + dy * dy, j = k;
            }
            return j >= 0 && near <= limit2 ? j : -1;
        };
        // Maps of every kind the triangles give: turned, stretched, sheared.
        for (int trial = 0; trial < 6; ++trial) {
            const double a = 6.283185307179586 * unit(rng), s = 0.6 + 0.9 * unit(rng),
                         shear = 0.3 * (unit(rng) - 0.5);
            poly_map2d map{};
            map.cx[1] = s * std::cos(a), map.cx[2] = -s * std::sin(a) + shear;
            map.cy[1] = s * std::sin(a), map.cy[2] = s * std::cos(a);
            map.cx[0] = c.offset + side * unit(rng), map.cy[0] = c.offset + side * unit(rng);
            const double det = map.cx[1] * map.cy[2] - map.cx[2] * map.cy[1];
            // The pattern position carried onto (x, y), up to rounding.
            const auto from = [&](double x, double y, double &alpha, double &beta) {
                const double u = x - map.cx[0], v = y - map.cy[0];
                alpha = (map.cy[2] * u - map.cx[2] * v) / det;
                beta = (map.cx[1] * v - map.cy[1] * u) / det;
            };
            std::vector<std::pair<double, double>> to;
            for (int t = 0; t < 600; ++t)
                to.emplace_back(c.offset - 2 * c.window + (side + 4 * c.window) * unit(rng),
                                c.offset - 2 * c.window + (side + 4 * c.window) * unit(rng));
            for (int t = 0; t < 300; ++t) {
                const int k = pick();
                if (!std::isfinite(q.x[k]) || !std::isfinite(q.y[k]))
                    continue;
                const double r = c.window * (1 + (unit(rng) - 0.5) * 1e-9 * (t % 3)),
                             b = 6.283185307179586 * unit(rng);
                to.emplace_back(q.x[k] + r * std::cos(b), q.y[k] + r * std::sin(b));
                to.emplace_back(q.x[k], q.y[k]);
                // Halfway to another marker within reach, and along that line.
                const int j = plain_partner(q.x[k] + 1.5 * c.window * std::cos(b),
                                            q.y[k] + 1.5 * c.window * std::sin(b));
                if (j < 0 || j == k)
                    continue;
                const double mx = (q.x[k] + q.x[j]) / 2, my = (q.y[k] + q.y[j]) / 2;
                const double ex = q.y[j] - q.y[k], ey = q.x[k] - q.x[j];
                const double along = c.window * (unit(rng) - 0.5);
                to.emplace_back(mx + along * ex / std::hypot(ex, ey),
                                my + along * ey / std::hypot(ex, ey));
                to.emplace_back(mx, my);
            }
            to.emplace_back(c.offset - 1e3 * c.window, c.offset + 1e3 * c.window);
            double pattern_size = 0;
            std::vector<std::pair<double, double>> at;
            for (const auto &[x, y] : to) {
                double alpha = 0, beta = 0;
                from(x, y, alpha, beta);
                at.emplace_back(alpha, beta);
                pattern_size = std::max({pattern_size, std::fabs(alpha), std::fabs(beta)});
            }
            const algo::link_detail::partner_regions::frame f =
                regions.frame_of(map.cx, map.cy, std::max(size, pattern_size));
            ASSERT_TRUE(f.usable) << c.name;
            for (const auto &[alpha, beta] : at) {
                double x = 0, y = 0;
                map.eval(3, alpha, beta, x, y);
                const int partner = plain_partner(x, y);
                ASSERT_EQ(partner, lookup.partner(x, y)) << c.name;
                const std::uint16_t v = cells.only(f, alpha, beta);
                ++asked;
                if (v == algo::link_detail::partner_regions::unknown)
                    continue;
                ++known;
                if (v == algo::link_detail::partner_regions::none) {
                    EXPECT_EQ(partner, -1) << c.name << " at " << x << ", " << y;
                    continue;
                }
                ASSERT_LT(int(v), regions.groups()) << c.name;
                if (partner >= 0) {
                    EXPECT_EQ(regions.group_of(partner), int(v))
                        << c.name << " at " << x << ", " << y << ": marker " << partner;
                }
            }
        }
        // A group holds one to four markers, never a repeat of an earlier one.
        std::vector<int> members(std::size_t(regions.groups()), 0);
        for (int k = 0; k < m; ++k) {
            const int g = regions.group_of(k);
            bool repeat = !std::isfinite(q.x[k]) || !std::isfinite(q.y[k]);
            for (int j = 0; j < k && !repeat; ++j)
                repeat = q.x[j] == q.x[k] && q.y[j] == q.y[k];
            EXPECT_EQ(g < 0, repeat) << c.name << ", marker " << k;
            if (g >= 0)
                ++members[std::size_t(g)];
        }
        for (int g = 0; g < regions.groups(); ++g) {
            EXPECT_EQ(members[std::size_t(g)], regions.group_sizes()[g]) << c.name;
            EXPECT_GE(members[std::size_t(g)], 1) << c.name;
            EXPECT_LE(members[std::size_t(g)], 4) << c.name;
        }
    }
    // Most points get an answer: the regions do bound.
    EXPECT_GT(known, asked * 3 / 4);
}

// The third corners passing the base's tests, found in lanes and one by
// one: bases wide and thin (the thinnest decided without cosines), image
// sets with repeated markers, markers on a line, NaN and infinite ones, and
// third corners at the limits of the angles and the perimeter; runs of 0 to
// 61 markers from any start, the first corners inside and outside them.
TEST(Link_TriangleFilter, thirds_found_in_lanes_equal_those_tested_one_by_one) {
    using algo::link_detail::triangle_filter;
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> unit(0, 1);
    const double bases[][6] = {{0, 0, 100, 0, 30, 80},    {0, 0, 100, 0, 50, 3},
                               {5, 5, 300, 40, -20, 260}, {0, 0, 100, 0, 50, 1e-7},
                               {0, 0, 100, 0, 30, -80},   {1e6, 1e6, 1e6 + 90, 1e6, 1e6, 1e6 + 70}};
    int passed = 0, limit_passes = 0, limit_fails = 0;
    for (const auto &b : bases) {
        const double bx[3] = {b[0], b[2], b[4]}, by[3] = {b[1], b[3], b[5]};
        const triangle_filter filter(bx, by);
        const double scale = std::max(std::fabs(b[2] - b[0]), std::fabs(b[5] - b[1]));
        for (int set = 0; set < 6; ++set) {
            const int m = 61;
            std::vector<double> qx(m), qy(m);
            for (int k = 0; k < m; ++k) {
                qx[std::size_t(k)] = b[0] + scale * (2.5 * unit(rng) - 0.7);
                qy[std::size_t(k)] = b[1] + scale * (2.5 * unit(rng) - 0.7);
            }
            qx[5] = qx[4], qy[5] = qy[4];                                 // repeated
            qx[9] = 0.5 * (qx[7] + qx[8]), qy[9] = 0.5 * (qy[7] + qy[8]); // on a line
            if (set == 1)
                qx[11] = NAN, qy[12] = INFINITY, qx[13] = -INFINITY;
            const int i = int(unit(rng) * m), j = (i + 1 + int(unit(rng) * (m - 1))) % m;
            // Third corners at the angle limits of the first corner, and at a
            // perimeter of half the base's.
            const double ux = qx[std::size_t(j)] - qx[std::size_t(i)],
                         uy = qy[std::size_t(j)] - qy[std::size_t(i)];
            const double lo = filter.smallest_angle();
            for (int t = 0; t < 8; ++t) {
                const double angle =
                    (t < 4 ? lo : 3.14159265359 - lo) +
                    (t % 2 ? 1 : -1) * std::ldexp(1.0, -30 - 4 * (t % 4 / 2)) * (set % 2 ? -1 : 1);
                const double r = 0.6 + unit(rng);
                const std::size_t k = std::size_t(20 + t + 8 * (set % 3));
                qx[k] = qx[std::size_t(i)] + r * (ux * std::cos(angle) - uy * std::sin(angle));
                qy[k] = qy[std::size_t(i)] + r * (ux * std::sin(angle) + uy * std::cos(angle));
                const bool passes = filter.passes(
                    qx[std::size_t(i)], qy[std::size_t(i)], qx[std::size_t(j)], qy[std::size_t(j)],
                    qx[k], qy[k], std::hypot(ux, uy),
                    std::hypot(qx[k] - qx[std::size_t(i)], qy[k] - qy[std::size_t(i)]));
                (passes ? limit_passes : limit_fails) += 1;
            }
            std::vector<double> from_first(m);
            for (int k = 0; k < m; ++k)
                from_first[std::size_t(k)] = std::hypot(qx[std::size_t(k)] - qx[std::size_t(i)],
                                                        qy[std::size_t(k)] - qy[std::size_t(i)]);
            const double d12 = from_first[std::size_t(j)];
            for (int from = 0; from < m; from += 7)
                for (int to = from; to <= m; to += to - from < 17 ? 1 : 11) {
                    std::vector<int> lanes(m), plain(m);
                    const int n = filter.passing_thirds(qx.data(), qy.data(), from_first.data(), i,
                                                        j, d12, from, to, lanes.data());
                    const int want =
                        filter.passing_thirds(qx.data(), qy.data(), from_first.data(), i, j, d12,
                                              from, to, plain.data(), false);
                    ASSERT_EQ(n, want) << from << " " << to;
                    for (int t = 0; t < n; ++t)
                        ASSERT_EQ(lanes[std::size_t(t)], plain[std::size_t(t)]);
                    passed += n;
                }
        }
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(limit_passes, 0);
    EXPECT_GT(limit_fails, 0);
}

// The cells read four at a time against the plain reads one by one, on
// lists of every length up to a few lanes: points at cell borders and on
// either side of 0, past every edge, at markers and carried by turned and
// stretched maps. Nothing past the list is written. (Without the lanes both
// reads are the plain one.)
// The four pairs' residual in closed form against the rotations and a
// long double reference: where it answers, its floor stays under the true
// sum of squares; it answers for spread-out pairs and refuses those on a
// line. Positions spread, near a line by 1e-2 to 1e-8, huddled, and far
// off the frame; displacements random, affine (no residual) or nearly so.
TEST(Link_FourPairs, the_closed_form_floor_stays_under_the_fits_sum) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> unit(-1, 1);
    algo::link_detail::residual_frame frame;
    frame.x0 = 256, frame.y0 = 300, frame.scale = 512;
    frame.rounding = 1e-12 * (1 + 1e6 + 9);
    algo::link_detail::pairing_scratch w;
    w.prepare(4, 4);
    int spread_answered = 0, spread = 0, line_answered = 0, lines = 0;
    for (int trial = 0; trial < 60000; ++trial) {
        const int kind = trial % 6; // 0 spread, 1 near a line, 2 huddled, 3 far, 4 affine, 5 nearly
        const double far = kind == 3 ? 1e6 * unit(rng) : 0;
        const double wobble = std::pow(10.0, -2 - (trial / 6) % 7);
        const double ax = unit(rng), ay = unit(rng), bx = unit(rng), by = unit(rng);
        for (int t = 0; t < 4; ++t) {
            double x = 256 + 300 * unit(rng), y = 300 + 300 * unit(rng);
            if (kind == 1) {
                const double s = unit(rng);
                x = 256 + 300 * s + 300 * wobble * unit(rng);
                y = 300 + 150 * s + 300 * wobble * unit(rng);
            } else if (kind == 2) {
                x = 200 + 0.01 * unit(rng), y = 100 + 0.01 * unit(rng);
            }
            w.carried_x[std::size_t(t)] = x + far;
            w.carried_y[std::size_t(t)] = y - far;
            double dx = 9 * unit(rng), dy = 9 * unit(rng);
            if (kind >= 4) { // the same affine motion for all four
                dx = 2 + 0.01 * (ax * x + bx * y) + (kind == 5 ? 1e-7 * unit(rng) : 0);
                dy = -1 + 0.01 * (ay * x + by * y) + (kind == 5 ? 1e-7 * unit(rng) : 0);
            }
            w.image_x[std::size_t(t)] = w.carried_x[std::size_t(t)] + dx;
            w.image_y[std::size_t(t)] = w.carried_y[std::size_t(t)] + dy;
        }
        algo::link_detail::affine_residuals r;
        r.start(frame.x0, frame.y0, frame.scale);
        long double u[4], v[4], dx[4], dy[4];
        for (int t = 0; t < 4; ++t) {
            const std::size_t k = std::size_t(t);
            r.add(w.carried_x[k], w.carried_y[k], w.image_x[k] - w.carried_x[k],
                  w.image_y[k] - w.carried_y[k]);
            u[t] = w.carried_x[k], v[t] = w.carried_y[k];
            dx[t] = (long double)w.image_x[k] - w.carried_x[k];
            dy[t] = (long double)w.image_y[k] - w.carried_y[k];
        }
        const auto area = [&](int a, int b, int c) {
            return (u[b] - u[a]) * (v[c] - v[a]) - (u[c] - u[a]) * (v[b] - v[a]);
        };
        const long double n[4] = {area(1, 2, 3), -area(0, 2, 3), area(0, 1, 3), -area(0, 1, 2)};
        const long double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3];
        long double along_x = 0, along_y = 0;
        for (int t = 0; t < 4; ++t)
            along_x += n[t] * dx[t], along_y += n[t] * dy[t];
        const double truth = double((along_x * along_x + along_y * along_y) / nn);
        double ss = -1, squares = -1;
        const bool answered = algo::link_detail::four_pair_residual(w, frame, ss, squares);
        spread += kind == 0, spread_answered += kind == 0 && answered;
        lines += kind == 1 && wobble < 1e-6,
            line_answered += kind == 1 && wobble < 1e-6 && answered;
        if (!answered)
            continue;
        const std::string at = "trial " + std::to_string(trial) + ", kind " + std::to_string(kind);
        ASSERT_EQ(squares, r.squares()) << at;
        ASSERT_LE(frame.floor_of(ss, squares), truth) << at;
        ASSERT_LE(std::fabs(ss - truth), 4e-10 * squares)
            << at << ": " << ss << " against " << truth;
        ASSERT_LE(std::fabs(ss - r.sum()), 1e-9 * squares) << at;
    }
    EXPECT_EQ(spread_answered, spread);
    EXPECT_EQ(line_answered, 0) << lines;
}

// The count of the pairs a map's regions allow, against the groups hit
// counted here: sizes around the open bits' words, groups of 1 to 4
// markers, runs of one group, markers of no region and of unknown group.
TEST(Link_PartnerRegions, pairs_at_most_counts_each_group_hit_once) {
    using algo::link_detail::partner_regions;
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    const int sizes[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 67, 127, 198, 1000};
    for (const int n : sizes)
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::to_string(n) + " / " + std::to_string(round));
            const int groups = 1 + pick(rng) % (round < 4 ? 3 : 300);
            std::vector<std::uint8_t> group_size(std::size_t(groups) + 1, 0);
            for (int g = 0; g < groups; ++g)
                group_size[std::size_t(g)] = std::uint8_t(1 + pick(rng) % 4);
            std::vector<std::uint16_t> only(std::size_t(n) + 1);
            const int run = round % 3 == 2 ? 1 + pick(rng) % 40 : 1; // equal groups in a row
            for (int k = 0; k < n; ++k) {
                const int kind = pick(rng) % 10;
                std::uint16_t &v = only[std::size_t(k)];
                if (k % run != 0)
                    v = only[std::size_t(k - 1)];
                else if (kind == 0 || (round == 10 && kind < 8))
                    v = partner_regions::none;
                else if (kind == 1)
                    v = partner_regions::unknown;
                else
                    v = std::uint16_t(round == 11 ? 0 : pick(rng) % groups);
            }
            std::vector<char> seen(std::size_t(groups), 0);
            int expected = 0, expected_open = 0;
            for (int k = 0; k < n; ++k) {
                const std::uint16_t v = only[std::size_t(k)];
                expected_open += v != partner_regions::none;
                if (v == partner_regions::unknown)
                    ++expected;
                else if (v != partner_regions::none && !seen[v]) {
                    seen[v] = 1;
                    expected += group_size[v];
                }
            }
            std::vector<std::uint8_t> hit(std::size_t(groups) + 1, 0);
            std::vector<std::uint64_t> open((std::size_t(n) + 63) / 64, 0x5A5A5A5A5A5A5A5Aull);
            int open_count = -1;
            const int most = algo::link_detail::pairs_at_most(
                only.data(), n, group_size.data(), groups, hit.data(), open.data(), open_count);
            ASSERT_EQ(most, expected);
            ASSERT_EQ(open_count, expected_open);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(open[std::size_t(k) / 64] >> (k % 64) & 1u,
                          only[std::size_t(k)] != partner_regions::none)
                    << "marker " << k;
            if (n % 64) {
                ASSERT_EQ(open.back() >> (n % 64), 0u);
            }
            ASSERT_EQ(std::count(hit.begin(), hit.end(), 0), groups + 1);
        }
}

TEST(Link_PartnerRegions, cells_read_in_lanes_equal_those_read_one_by_one) {
    struct Case {
        int markers;
        double window, spacing, offset;
    };
    const Case cases[] = {{151, 9, 16, 0}, {97, 14, 16, 0}, {61, 3, 20, 0}, {73, 9, 16, 1e6}};
    using algo::link_detail::partner_regions;
    for (const Case &c : cases) {
        const unsigned seed = unsigned(c.markers * 7 + int(c.window));
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        const double side = c.spacing * std::sqrt(double(c.markers)) * 1.3;
        marker_set q = irregular_set(c.markers, seed, c.offset, c.offset + side, c.spacing * 0.7);
        for (int t = 0; t < 9; ++t) // close pairs make cells of unknown group
            q.add(q.x[t] + 0.5 * c.window, q.y[t]);
        partner_regions regions;
        regions.build(q.x, q.y, c.window, 1e-6 * (1 + c.offset + side + c.window));
        ASSERT_TRUE(regions.on()) << c.markers;
        const partner_regions::reader cells = regions.read();
        const double columns = cells.last_column + 1, rows = cells.last_row + 1;
        std::vector<partner_regions::frame> frames;
        // In cells as they are: whole numbers, -0, and past the edges.
        frames.push_back({0, 1, 0, 0, 0, 1, true});
        for (int t = 0; t < 5; ++t) {
            const double a = 6.283185307179586 * unit(rng), s = 0.6 + 0.9 * unit(rng);
            const double cx[3] = {c.offset + side * unit(rng), s * std::cos(a), -s * std::sin(a)};
            const double cy[3] = {c.offset + side * unit(rng), s * std::sin(a), s * std::cos(a)};
            frames.push_back(regions.frame_of(cx, cy, c.offset + side));
            ASSERT_TRUE(frames.back().usable) << c.markers;
        }
        for (std::size_t fi = 0; fi < frames.size(); ++fi) {
            const partner_regions::frame &f = frames[fi];
            for (int n = 0; n <= 67; n += n < 13 ? 1 : 9) {
                std::vector<double> x(static_cast<std::size_t>(n)), y(x.size());
                for (int k = 0; k < n; ++k) {
                    double &px = x[std::size_t(k)], &py = y[std::size_t(k)];
                    const int kind = int(unit(rng) * 5);
                    if (fi == 0) {
                        // Cell coordinates directly.
                        px = kind == 0   ? std::floor(unit(rng) * columns)
                             : kind == 1 ? (unit(rng) < 0.5 ? -0.0 : -3 * unit(rng))
                             : kind == 2 ? columns + 5 * unit(rng) - 1
                                         : (columns + 4) * unit(rng) - 2;
                        py = kind == 3   ? std::floor(unit(rng) * rows)
                             : kind == 4 ? rows - 1 + 3 * unit(rng)
                                         : (rows + 4) * unit(rng) - 2;
                    } else if (kind == 0) {
                        // A marker's own place, carried back.
                        const int j = int(unit(rng) * q.size()) % q.size();
                        px = q.x[std::size_t(j)] - c.offset, py = q.y[std::size_t(j)] - c.offset;
                    } else {
                        px = (1.6 * unit(rng) - 0.3) * side, py = (1.6 * unit(rng) - 0.3) * side;
                    }
                }
                std::vector<std::uint16_t> lanes(std::size_t(n) + 5, 0x1234),
                    plain(std::size_t(n) + 5, 0x1234);
                algo::link_detail::read_regions(cells, f, x.data(), y.data(), n, lanes.data());
                algo::link_detail::read_regions(cells, f, x.data(), y.data(), n, plain.data(),
                                                false);
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(plain[std::size_t(k)],
                              cells.only(f, x[std::size_t(k)], y[std::size_t(k)]));
                ASSERT_EQ(lanes, plain)
                    << "markers " << c.markers << ", frame " << fi << ", n " << n;
                // Read and counted in one pass, against the two one by one.
                const int groups = regions.groups();
                std::vector<std::uint8_t> hit(std::size_t(groups) + 1, 0);
                std::vector<std::uint64_t> open_lanes((std::size_t(n) + 63) / 64, ~0ull),
                    open_plain(open_lanes);
                std::fill(lanes.begin(), lanes.end(), 0x4321);
                std::fill(plain.begin(), plain.end(), 0x4321);
                int count_lanes = -1, count_plain = -2;
                const int most_lanes = algo::link_detail::region_pairs_at_most(
                    cells, f, x.data(), y.data(), n, regions.group_sizes(), groups, hit.data(),
                    lanes.data(), open_lanes.data(), count_lanes);
                ASSERT_EQ(std::count(hit.begin(), hit.end(), 0), groups + 1);
                const int most_plain = algo::link_detail::region_pairs_at_most(
                    cells, f, x.data(), y.data(), n, regions.group_sizes(), groups, hit.data(),
                    plain.data(), open_plain.data(), count_plain, false);
                ASSERT_EQ(most_lanes, most_plain) << "frame " << fi << ", n " << n;
                ASSERT_EQ(count_lanes, count_plain) << "frame " << fi << ", n " << n;
                ASSERT_EQ(open_lanes, open_plain) << "frame " << fi << ", n " << n;
                ASSERT_EQ(lanes, plain) << "frame " << fi << ", n " << n;
            }
        }
    }
}

// The bound on the pairs a map can give, against the pairing it bounds: no
// more pairs than the count says, and no partner for a marker it leaves
// out. Exact copies leave no slack, so a group counted at more than its
// markers would show; noisy copies, outliers and the maps of random image
// triangles add the rest.
TEST(Link_PartnerRegions, no_map_pairs_more_markers_than_its_bound) {
    struct Case {
        int markers;
        double noise;
        int close, twins, outliers;
        double window;
    };
    const Case cases[] = {
        {61, 0, 9, 0, 0, 9},  {73, 0, 7, 5, 11, 9}, {57, 3, 11, 7, 17, 9},
        {67, 6, 5, 9, 23, 9}, {49, 2, 7, 3, 9, 14}, {59, 1, 9, 5, 13, 4},
    };
    for (const Case &c : cases) {
        const unsigned seed = unsigned(c.markers * 29 + c.close);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1), noise(-c.noise, c.noise);
        marker_set p = irregular_set(c.markers, seed, 100, 360, 18);
        // A wide base: the first three markers.
        p.x[0] = 100, p.y[0] = 100, p.x[1] = 360, p.y[1] = 130, p.x[2] = 200, p.y[2] = 360;
        for (int t = 0; t < c.close; ++t) {
            const int k = 3 + 4 * t;
            p.add(p.x[k] + 0.8 + 0.15 * t, p.y[k] - 0.4 - 0.1 * t);
        }
        marker_set q = turned(p, 0.4, 230, 230, 1.5, -2);
        for (int k = 0; k < q.size(); ++k) {
            q.x[k] += noise(rng);
            q.y[k] += noise(rng);
        }
        for (int t = 0; t < c.outliers; ++t)
            q.add(100 + 260 * unit(rng), 100 + 260 * unit(rng));
        for (int t = 0; t < c.twins; ++t) {
            const int k = int(unit(rng) * q.size()) % q.size();
            const int at = 1 + int(unit(rng) * (q.size() - 1)) % (q.size() - 1);
            const double x = q.x[k], y = q.y[k];
            q.x.insert(q.x.begin() + at, x);
            q.y.insert(q.y.begin() + at, y);
            q.w.insert(q.w.begin() + at, 1);
        }
        algo::link_detail::marker_list pattern, image;
        pattern.rx = p.x, pattern.ry = p.y, pattern.rw = p.w;
        image.rx = q.x, image.ry = q.y, image.rw = q.w;
        const int n = pattern.size(), m = image.size();
        const double limit2 = c.window * c.window;
        algo::link_detail::image_lookup lookup;
        lookup.build(image, limit2, true);
        const algo::link_detail::residual_frame frame =
            algo::link_detail::residual_frame::of(pattern, image, limit2);
        const int base[3] = {0, 1, 2};
        const algo::link_detail::base_triangle b(pattern, base);
        ASSERT_TRUE(b.fit_ok);
        const algo::link_detail::corner_bound bound(pattern, image, b, c.window);
        ASSERT_TRUE(bound.on());
        algo::link_detail::pairing_scratch w;
        w.prepare(std::min(n, m), m);
        algo::link_detail::open_markers open;
        long bounded = 0;
        // The map of the set's own motion, then those of random triangles
        // near the base's shape.
        for (int trial = 0; trial < 400; ++trial) {
            double tx[3], ty[3];
            for (int t = 0; t < 3; ++t) {
                const int k = trial == 0 ? t : int(unit(rng) * m) % m;
                tx[t] = q.x[k], ty[t] = q.y[k];
            }
            if (trial > 0 && trial % 2 == 0) // a corner nudged onto a near marker
                tx[2] = q.x[2] + 10 * (unit(rng) - 0.5), ty[2] = q.y[2] + 10 * (unit(rng) - 0.5);
            poly_map2d map{};
            b.map_onto(tx, ty, map);
            const std::string at = "markers " + std::to_string(c.markers) + ", noise " +
                                   std::to_string(c.noise) + ", trial " + std::to_string(trial);
            if (bound.rules_out(map, pattern, 0, open))
                ADD_FAILURE() << at << ": a bound below no pairs";
            if (!open.bounded)
                continue;
            ++bounded;
            const int pairs =
                algo::link_detail::pair_through_map(map, 3, pattern, lookup, frame, w, nullptr);
            ASSERT_GE(open.most, pairs) << at;
            int open_count = 0;
            for (int k = 0; k < n; ++k)
                open_count += int(open.open[std::size_t(k) / 64] >> (k % 64) & 1u);
            ASSERT_EQ(open.open_count, open_count) << at;
            for (int t = 0; t < pairs; ++t) {
                const int k = w.pattern_index[std::size_t(t)];
                ASSERT_EQ(open.open[std::size_t(k) / 64] >> (k % 64) & 1u, 1u)
                    << at << ", marker " << k;
            }
            // The set's own motion: an exact copy leaves the bound no slack.
            if (trial == 0 && c.noise == 0 && c.outliers == 0 && c.twins == 0) {
                EXPECT_EQ(pairs, n) << at;
                EXPECT_EQ(open.most, n) << at;
            }
        }
        EXPECT_GT(bounded, 300) << "markers " << c.markers;
    }
}

TEST_F(Link, score_pairs_keeps_the_best_unless_beaten) {
    scoring s;
    for (int k = 0; k < 7; ++k) {
        s.px.push_back(100.0 * k);
        s.py.push_back(70.0 * (k % 2) + k);
        s.qx.push_back(100.0 * k + (k % 2) * 0.3);
        s.qy.push_back(70.0 * (k % 2) + k - 0.2 * (k % 3));
    }
    const poly_map2d identity = {{0, 1}, {0, 0, 1}};
    forward_map = identity;
    s.run(3, 4);
    ASSERT_EQ(s.best_count, 7);
    const double score = s.best_score, rms = s.rms;
    EXPECT_DOUBLE_EQ(score, std::pow(7, 4) / std::sqrt(std::max(rms, 1e-4)));

    struct Case {
        const char *name;
        double best_score;
        int pairs; // markers within reach
        bool replaced, refitted;
    };
    const Case cases[] = {
        {"equal score", score, 7, false, true},
        {"lower best score", std::nextafter(score, 0.0), 7, true, true},
        {"five pairs", 0, 5, false, false},
    };
    for (const Case &c : cases) {
        scoring t = s;
        for (int k = c.pairs; k < 7; ++k)
            t.qy[std::size_t(k)] += 50; // out of reach
        t.best_count = -1;
        t.best_score = c.best_score;
        t.rms = -1;
        forward_map = identity;
        t.run(3, 4);
        EXPECT_EQ(t.best_count, c.replaced ? 7 : -1) << c.name;
        EXPECT_EQ(t.best_score, c.replaced ? score : c.best_score) << c.name;
        EXPECT_EQ(t.rms, c.refitted ? rms : -1) << c.name;
        EXPECT_EQ(forward_map.cx[1] == 1 && forward_map.cx[0] == 0, !c.refitted) << c.name;
    }
}

TEST_F(Link, search_equals_the_plain_form) {
    struct Case {
        const char *name;
        int pattern, image; // marker counts
        double noise;       // px, uniform
        double degrees;
        int window, fixed;
        bool unrelated; // an image set of its own
        int min_pairs;
    };
    const Case cases[] = {
        {"same markers, noise", 17, 17, 1.5, 20, 3, 0, false, 17},
        {"exact copy, markers 8 and 12 missing", 18, 34, 0, 50, 2, 0, false, 16},
        {"noise near the window", 21, 35, 2.5, -35, 3, 0, false, 10},
        {"unrelated sets, wide window", 15, 34, 0, 0, 120, 0, true, 0},
        {"one fixed marker", 19, 33, 1, 10, 3, 1, false, 19},
        {"two fixed markers", 19, 36, 1, 170, 4, 2, false, 19},
        {"unrelated sets, one fixed marker", 13, 33, 0, 0, 150, 1, true, 0},
        {"mirror image", 16, 33, 0, 0, 3, 0, false, 0},
        {"wide window, noise", 40, 44, 2, 1, 12, 0, false, 36},
        {"lattice, duplicates", 24, 36, 0, 0, 6, 0, false, 20},
    };
    for (const Case &c : cases) {
        marker_set p = irregular_set(c.pattern, unsigned(c.pattern * 7 + c.image), 100, 1900, 40);
        // Markers on a lattice, repeated away from their neighbours in both
        // lists: carried markers meet exact ties.
        const bool lattice = std::string(c.name) == "lattice, duplicates";
        if (lattice) {
            for (int k = 0; k < p.size(); ++k) {
                p.x[k] = 8 * std::round(p.x[k] / 8);
                p.y[k] = 8 * std::round(p.y[k] / 8);
            }
            p.add(p.x[5], p.y[5]);
        }
        marker_set q = c.unrelated ? irregular_set(c.image, unsigned(c.image), 100, 1900, 30)
                                   : turned(p, c.degrees, 900, 1000, 35, -20);
        std::mt19937 rng(unsigned(c.image));
        std::uniform_real_distribution<double> noise(-c.noise, c.noise), pos(100, 1900);
        for (int k = 0; k < q.size(); ++k) {
            q.x[k] += noise(rng);
            q.y[k] += noise(rng);
            q.w[k] = 1 + 0.25 * (k % 3);
        }
        if (std::string(c.name) == "mirror image")
            for (double &y : q.y)
                y = 2000 - y;
        if (c.min_pairs == 16) { // light markers, no base marker among them
            q.erase(12);
            q.erase(8);
        }
        if (lattice)
            for (int k : {3, 7, 11, 2})
                q.add(q.x[k], q.y[k]);
        while (q.size() < c.image)
            q.add(pos(rng), pos(rng), 0.5);
        marker_set pw = p;
        for (int k = 0; k < pw.size(); ++k)
            pw.w[k] = 1 + 0.5 * ((k * 7) % 4);

        message_recorder rec;
        outcome plain;
        const outcome fast = run(&LINK, pw, q, c.window, c.fixed);
        const poly_map2d fast_map = forward_map;
        const std::vector<std::string> fast_texts = rec.texts;
        rec.texts.clear();
        plain.px.assign(std::size_t(pw.size()), -1);
        plain.py = plain.pw = plain.px;
        {
            qor::message_flood_guard one_message;
            plain.ok = plain_link().run(pw, q, c.window, c.fixed, plain);
        }
        EXPECT_EQ(fast.ok, plain.ok) << c.name;
        EXPECT_EQ(fast.paired, plain.paired) << c.name;
        EXPECT_EQ(fast.px, plain.px) << c.name;
        EXPECT_EQ(fast.py, plain.py) << c.name;
        EXPECT_EQ(fast.pw, plain.pw) << c.name;
        EXPECT_EQ(fast_texts, rec.texts) << c.name;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(fast_map.cx[k], forward_map.cx[k]) << c.name << ", x term " << k;
            EXPECT_EQ(fast_map.cy[k], forward_map.cy[k]) << c.name << ", y term " << k;
        }
        EXPECT_GE(std::count(fast.paired.begin(), fast.paired.end(), 1), c.min_pairs) << c.name;
    }
}

// count markers about the centres of a grid's cells in [100, 1900)^2, moved
// by up to `jitter` cells.
marker_set jittered_grid(int count, unsigned seed, double jitter) {
    std::mt19937 rng(seed);
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const double cell = 1800.0 / columns;
    std::uniform_real_distribution<double> shift(-1, 1);
    marker_set s;
    for (int k = 0; k < count; ++k)
        s.add(100 + cell * (k % columns + 0.5 + jitter * shift(rng)),
              100 + cell * (k / columns + 0.5 + jitter * shift(rng)));
    return s;
}

// Weights that peak at half the largest distance from the mean position, as
// the alignment gives them: the base markers come from neither the middle
// nor the rim.
void weigh_off_centre(marker_set &l) {
    const int n = l.size();
    double cx = 0, cy = 0;
    for (int k = 0; k < n; ++k)
        cx += l.x[k] / n, cy += l.y[k] / n;
    std::vector<double> d(static_cast<std::size_t>(n));
    double largest = 0;
    for (int k = 0; k < n; ++k)
        largest = std::max(largest, d[std::size_t(k)] = std::hypot(l.x[k] - cx, l.y[k] - cy));
    for (int k = 0; k < n; ++k) {
        const double t = (d[std::size_t(k)] - largest / 2) / (largest / 2);
        l.w[k] = std::exp(-t * t);
    }
}

// Up to `lost` light image markers (weight 1 in the pattern) taken out at
// random, never a fixed or base marker: a lost base marker leaves nothing to
// find.
void lose_light_markers(marker_set &q, int fixed, int lost, std::mt19937 &rng) {
    std::vector<int> light;
    for (int k = std::max(fixed, 3); k < q.size(); ++k)
        if ((k * 7) % 4 == 0)
            light.push_back(k);
    std::shuffle(light.begin(), light.end(), rng);
    light.resize(std::min(light.size(), std::size_t(lost)));
    std::sort(light.rbegin(), light.rend());
    for (int k : light)
        q.erase(k);
}

// LINK on one and on three workers against the plain form: the outcome, the
// messages and every term of the map; returns the plain form's pair count.
long expect_link_as_plain(const marker_set &pw, const marker_set &q, int window, int fixed,
                          const std::string &name) {
    message_recorder rec;
    outcome plain;
    plain.px.assign(std::size_t(pw.size()), -1);
    plain.py = plain.pw = plain.px;
    {
        qor::message_flood_guard one_message;
        plain.ok = plain_link().run(pw, q, window, fixed, plain);
    }
    const poly_map2d plain_map = forward_map;
    const std::vector<std::string> plain_texts = rec.texts;
    for (int workers : {1, 3}) {
        rec.texts.clear();
        outcome fast;
        {
            const row_workers_force split(workers);
            fast = run(&LINK, pw, q, window, fixed);
        }
        const std::string at = name + ", workers " + std::to_string(workers);
        EXPECT_EQ(fast.ok, plain.ok) << at;
        EXPECT_EQ(fast.paired, plain.paired) << at;
        EXPECT_EQ(fast.px, plain.px) << at;
        EXPECT_EQ(fast.py, plain.py) << at;
        EXPECT_EQ(fast.pw, plain.pw) << at;
        EXPECT_EQ(rec.texts, plain_texts) << at;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(forward_map.cx[k], plain_map.cx[k]) << at << ", x term " << k;
            EXPECT_EQ(forward_map.cy[k], plain_map.cy[k]) << at << ", y term " << k;
        }
    }
    return std::count(plain.paired.begin(), plain.paired.end(), 1);
}

// Random sets of odd sizes: the image is the pattern turned, shifted and
// found again with noise, some markers lost, outliers added; the first
// `fixed` markers stay partners. The search on one worker and split over
// several finds what the plain form finds, to the bit and with its messages.
TEST_F(Link, random_sets_on_any_number_of_workers_equal_the_plain_form) {
    struct Case {
        int markers, fixed;
        double degrees, noise;
        int lost, outliers, window;
        bool unrelated;
        double jitter = -1; // >= 0: a grid jittered this much, weighed as the alignment weighs
        double area = 0;    // > 0: markers 20 px apart in a square this wide, outliers in it too
    };
    // The last ones: exact copies, where the best pairing leaves only a few
    // markers to spare; then markers found again with a residual of a few
    // px, many lost and as many found elsewhere, in a wide window, where the
    // best pairing leaves room for pairings of far fewer pairs and the
    // markers that cannot pair are what rules those out.
    const Case cases[] = {
        {11, 0, 15, 0.5, 1, 2, 3, false},
        {23, 0, -70, 1, 3, 5, 4, false},
        {37, 0, 130, 0.2, 4, 9, 3, false},
        {57, 0, 5, 2, 5, 3, 6, false},
        {29, 0, 0, 0, 0, 6, 40, true},
        {13, 1, 40, 0.5, 2, 1, 3, false},
        {61, 1, -20, 1, 6, 11, 4, false},
        {101, 1, 200, 0.3, 9, 13, 3, false},
        {47, 1, 0, 0, 0, 4, 30, true},
        {17, 2, 90, 0.5, 2, 2, 3, false},
        {151, 2, 33, 1, 11, 17, 4, false},
        {299, 2, -125, 0.4, 21, 31, 3, false},
        {10, 0, 3, 0.1, 0, 0, 2, false},
        {71, 0, -160, 0.5, 7, 12, 3, false},
        {163, 1, 75, 0.3, 13, 19, 3, false},
        {25, 0, 4, 0.3, 0, 0, 5, false, 0.25},
        {49, 0, -8, 0.3, 0, 3, 5, false, 0.25},
        {35, 1, 2, 0.2, 0, 2, 4, false, 0.25},
        {25, 0, 3, 0.3, 0, 1, 5, false, 0},
        {83, 0, 35, 0, 4, 6, 3, false},
        {45, 1, -50, 0, 3, 5, 3, false},
        {61, 0, 0.3, 3, 14, 20, 25, false},
        {53, 1, -0.5, 3, 12, 17, 25, false},
        {71, 0, 2, 3, 16, 24, 40, false},
        // As the conversion aligns its images: dense markers, a third of them
        // found on one image only, residuals up to the window.
        {83, 0, 0.3, 6, 21, 28, 9, false, -1, 260},
        {79, 0, -0.4, 9.5, 20, 26, 14, false, -1, 250},
        {67, 1, 0.2, 6, 17, 22, 9, false, -1, 230},
    };
    for (const Case &c : cases) {
        const unsigned seed = unsigned(c.markers * 31 + c.fixed);
        const std::string name = "markers " + std::to_string(c.markers) + ", fixed " +
                                 std::to_string(c.fixed) + ", seed " + std::to_string(seed);
        const double spacing = c.area > 0 ? 20 : 900 / std::sqrt(double(c.markers));
        const double top = c.area > 0 ? 100 + c.area : 1900;
        const marker_set p = c.jitter >= 0 ? jittered_grid(c.markers, seed, c.jitter)
                                           : irregular_set(c.markers, seed, 100, top, spacing);
        std::mt19937 rng(seed);
        marker_set q = c.unrelated ? irregular_set(c.markers, seed + 1, 100, 1900, spacing)
                                   : turned(p, c.degrees, 1000, 1000, 17.5, -8.25);
        std::uniform_real_distribution<double> noise(-c.noise, c.noise),
            pos(c.area > 0 ? 100 : 50, c.area > 0 ? top : 1950);
        for (int k = 0; k < q.size(); ++k) {
            q.x[k] += noise(rng);
            q.y[k] += noise(rng);
            q.w[k] = 1 + 0.125 * (k % 5);
        }
        lose_light_markers(q, c.fixed, c.lost, rng);
        for (int t = 0; t < c.outliers; ++t)
            q.add(pos(rng), pos(rng), 0.75);
        marker_set pw = p;
        for (int k = 0; k < pw.size(); ++k)
            pw.w[k] = 1 + 0.5 * double((k * 7) % 4);
        if (c.jitter >= 0) {
            weigh_off_centre(pw);
            weigh_off_centre(q);
        }

        const long paired = expect_link_as_plain(pw, q, c.window, c.fixed, name);
        if (!c.unrelated) { // the sets are found, not only equal
            EXPECT_GE(paired, c.markers - c.lost - 1) << name;
        }
        std::printf("%s: %ld of %d paired\n", name.c_str(), paired, c.markers);
    }
}

// As the conversion aligns its images, with what makes the groups of close
// image markers matter: markers found twice at the very same place, markers
// found again a pixel or two apart, pairs of markers that close on both
// images, a third lost, outliers, a motion that bends by a fraction of a
// pixel across the set. The pairs' bound through those groups must keep
// every pairing the plain form can choose, on one worker and on several.
TEST_F(Link, repeated_and_close_image_markers_leave_the_search_equal_to_the_plain_form) {
    struct Case {
        int markers, fixed;
        double degrees, noise, bend;
        int lost, outliers, twins, close, window;
        double area;
        int close_on_both = 0; // pattern markers with a companion 1-2 px away
    };
    const Case cases[] = {
        {67, 0, 0.3, 4, 0.6, 19, 13, 9, 7, 9, 250},
        {59, 0, -0.5, 3, 0.3, 15, 11, 5, 11, 9, 230},
        {63, 1, 0.2, 4, 0.8, 17, 9, 7, 5, 9, 240},
        {53, 1, 1.5, 6, 0.4, 13, 12, 4, 9, 14, 220},
        {61, 0, -0.2, 2, 0.5, 17, 15, 11, 3, 5, 240},
        {47, 2, 0.4, 4, 0.6, 11, 9, 5, 5, 9, 210},
        {71, 0, 0.1, 5, 0.9, 21, 7, 3, 13, 9, 260},
        {57, 0, 0.2, 4, 0.4, 15, 17, 3, 3, 9, 230, 9},
        {51, 1, -0.3, 5, 0.3, 13, 15, 3, 5, 9, 220, 7},
    };
    for (const Case &c : cases) {
        const unsigned seed = unsigned(c.markers * 17 + c.fixed + c.window);
        const std::string name = "markers " + std::to_string(c.markers) + ", fixed " +
                                 std::to_string(c.fixed) + ", window " + std::to_string(c.window);
        const double top = 100 + c.area;
        marker_set p = irregular_set(c.markers, seed, 100, top, 20);
        std::mt19937 rng(seed);
        for (int t = 0; t < c.close_on_both; ++t) {
            const int k = 3 + 5 * t;
            p.add(p.x[k] + 1 + 0.1 * t, p.y[k] - 0.5 - 0.1 * t);
        }
        marker_set q = turned(p, c.degrees, 180, 180, 2.5, -1.75);
        std::uniform_real_distribution<double> noise(-c.noise, c.noise), pos(100, top), unit(0, 1);
        for (int k = 0; k < q.size(); ++k) {
            const double x = q.x[k], y = q.y[k];
            q.x[k] += c.bend * std::sin(y / 37) + noise(rng);
            q.y[k] += c.bend * std::cos(x / 53) + noise(rng);
            q.w[k] = 1 + 0.125 * (k % 5);
        }
        lose_light_markers(q, c.fixed, c.lost, rng);
        for (int t = 0; t < c.outliers; ++t)
            q.add(pos(rng), pos(rng), 0.75);
        const int found = q.size();
        for (int t = 0; t < c.close; ++t) {
            const int k = std::max(c.fixed, int(unit(rng) * found) % found);
            const double r = 0.3 + 1.7 * unit(rng), a = 6.283185307179586 * unit(rng);
            q.add(q.x[k] + r * std::cos(a), q.y[k] + r * std::sin(a), 0.5);
        }
        // Repeats after the fixed markers, before or after the first copy.
        for (int t = 0; t < c.twins; ++t) {
            const int k = int(unit(rng) * found) % found;
            const int at = c.fixed + int(unit(rng) * (q.size() - c.fixed)) % (q.size() - c.fixed);
            const double x = q.x[k], y = q.y[k], w = q.w[k];
            q.x.insert(q.x.begin() + at, x);
            q.y.insert(q.y.begin() + at, y);
            q.w.insert(q.w.begin() + at, w);
        }
        marker_set pw = p;
        for (int k = 0; k < pw.size(); ++k)
            pw.w[k] = 1 + 0.5 * double((k * 7) % 4);

        const long paired = expect_link_as_plain(pw, q, c.window, c.fixed, name);
        EXPECT_GE(paired, c.markers - c.lost - 1) << name; // the sets are found
        std::printf("%s: %ld of %d paired\n", name.c_str(), paired, c.markers);
    }
}

} // namespace
