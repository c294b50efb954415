#include "algorithms/markers/link.h"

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
                // positive doubles keep their order).
                std::uint64_t lo = 0, hi = 0x7fefffffffffffffULL;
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
        // Lost markers are light ones (weight 1 below), never base markers:
        // a lost base marker leaves nothing to find.
        std::vector<int> light;
        for (int k = std::max(c.fixed, 3); k < q.size(); ++k)
            if ((k * 7) % 4 == 0)
                light.push_back(k);
        std::shuffle(light.begin(), light.end(), rng);
        light.resize(std::min(light.size(), std::size_t(c.lost)));
        std::sort(light.rbegin(), light.rend());
        for (int k : light)
            q.erase(k);
        for (int t = 0; t < c.outliers; ++t)
            q.add(pos(rng), pos(rng), 0.75);
        marker_set pw = p;
        for (int k = 0; k < pw.size(); ++k)
            pw.w[k] = 1 + 0.5 * double((k * 7) % 4);
        if (c.jitter >= 0) {
            weigh_off_centre(pw);
            weigh_off_centre(q);
        }

        message_recorder rec;
        outcome plain;
        plain.px.assign(std::size_t(pw.size()), -1);
        plain.py = plain.pw = plain.px;
        {
            qor::message_flood_guard one_message;
            plain.ok = plain_link().run(pw, q, c.window, c.fixed, plain);
        }
        const poly_map2d plain_map = forward_map;
        const std::vector<std::string> plain_texts = rec.texts;
        for (int workers : {1, 3}) {
            rec.texts.clear();
            outcome fast;
            {
                const row_workers_force split(workers);
                fast = run(&LINK, pw, q, c.window, c.fixed);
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
        const long paired = std::count(plain.paired.begin(), plain.paired.end(), 1);
        if (!c.unrelated) { // the sets are found, not only equal
            EXPECT_GE(paired, c.markers - c.lost - 1) << name;
        }
        std::printf("%s: %ld of %d paired\n", name.c_str(), paired, c.markers);
    }
}

} // namespace
