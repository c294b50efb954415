/*
 * Checks polynomial point maps and nearest-partner pairing against values worked out by hand or by
 * a plain scan. The map tests fit coefficients from point pairs, apply them and measure the
 * residuals; the term count selects the model, and unsupported counts throw. The pairing tests
 * carry sources by a shift, pair them with targets within a squared distance and read the outcome
 * from a best_pairing, which is first reset to a size covering the larger set. One pairing_work is
 * reused across calls, so state leaking from one call would spoil the next.
 */
#include "algorithms/camera/match.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace matching;

namespace {

using coords = std::vector<double>;

point_list points(coords x, coords y) { return point_list{std::move(x), std::move(y)}; }

} // namespace

TEST(Match_PolyMap, bad_term_counts_throw_with_their_lines) {
    double cx[10] = {}, cy[10] = {};
    const coords x{0, 1, 2}, y{0, 1, 3};
    for (int t : {2, 4, 5, 7, 8, 9}) {
        // Sentinels: a throwing call must leave its outputs as they were.
        double xo = 7, yo = 7;
        try {
            poly_map_apply(1, 2, cx, cy, t, xo, yo);
            FAIL() << t;
        } catch (const qor::AlgoError &e) {
            EXPECT_EQ(e.line, 116);
            EXPECT_STREQ(e.file, "match");
            EXPECT_STREQ(e.what, "Algorithm error!");
        }
        EXPECT_EQ(xo, 7);
        cx[0] = 5;
        try {
            fit_poly_map(x, y, x, y, 3, t, cx, cy);
            FAIL() << t;
        } catch (const qor::AlgoError &e) {
            EXPECT_EQ(e.line, 34);
        }
        EXPECT_EQ(cx[0], 5) << "nothing changed";
    }
}

TEST(Match_PolyMap, fits) {
    double cx[10], cy[10];
    // Identity, even without pairs.
    ASSERT_TRUE(fit_poly_map({}, {}, {}, {}, 0, 0, cx, cy));
    // Coefficients run constant, x, y, so the identity has a 1 at index 1 for x and at index 2 for
    // y. All ten entries are compared because the arrays start uninitialised.
    const double ix[10] = {0, 1}, iy[10] = {0, 0, 1};
    EXPECT_TRUE(std::equal(cx, cx + 10, ix));
    EXPECT_TRUE(std::equal(cy, cy + 10, iy));
    // Shift.
    ASSERT_TRUE(fit_poly_map(coords{0, 2}, coords{0, 2}, coords{1, 3}, coords{2, 4}, 2, 1, cx, cy));
    EXPECT_EQ(cx[0], 1);
    EXPECT_EQ(cy[0], 2);
    double xo, yo;
    // With one term the input coordinate is kept and the constant added: 5 + 1 = 6 and 6 + 2 = 8.
    poly_map_apply(5, 6, cx, cy, 1, xo, yo);
    EXPECT_EQ(xo, 6);
    EXPECT_EQ(yo, 8);
    EXPECT_FALSE(fit_poly_map({}, {}, {}, {}, 0, 1, cx, cy));
    // Affine through three pairs.
    const coords sx{0, 10, 3}, sy{0, 1, 7}, dx{1, 22, 5}, dy{-3, 4, 9};
    ASSERT_TRUE(fit_poly_map(sx, sy, dx, dy, 3, 3, cx, cy));
    for (int i = 0; i < 3; ++i) {
        poly_map_apply(sx[i], sy[i], cx, cy, 3, xo, yo);
        EXPECT_NEAR(xo, dx[i], 1e-9);
        EXPECT_NEAR(yo, dy[i], 1e-9);
    }
    // A cubic needs ten pairs.
    coords nx, ny;
    for (int i = 0; i < 9; ++i)
        nx.push_back(i * 3 % 7), ny.push_back(i * i % 5);
    EXPECT_FALSE(fit_poly_map(nx, ny, nx, ny, 9, 10, cx, cy));
}

TEST(Match_PolyMap, residual_stats) {
    double cx[10] = {}, cy[10] = {};
    residual_stats s;
    // Zero terms mean the identity, so the residuals are 3 and -4. Statistics are per coordinate:
    // mean (3 + 4) / 2, rms sqrt(25 / 1), and max 4 rather than the distance 5.
    ASSERT_TRUE(map_residual_stats(coords{0}, coords{0}, coords{3}, coords{-4}, 1, 0, cx, cy, s));
    EXPECT_EQ(s.mean, 3.5);
    EXPECT_EQ(s.rms, 5);
    EXPECT_EQ(s.max, 4);
    EXPECT_EQ(s.index, 0);
    residual_stats untouched;
    untouched.mean = 42;
    EXPECT_FALSE(map_residual_stats(coords{0, 1}, coords{0, 1}, coords{0, 1}, coords{0, 1}, 2, 3,
                                    cx, cy, untouched));
    EXPECT_EQ(untouched.mean, 42);
    // The score is the pair count to the fourth power over the rms: 6^4 = 1296, with 0.01 standing
    // in for a zero rms, and 300^4 / 1 = 8.1e9.
    EXPECT_EQ(pairing_score(6, 0), 1296 / 0.01);
    EXPECT_DOUBLE_EQ(pairing_score(300, 1), 8.1e9);
}

TEST(Match_Pairing, table) {
    pairing_work work;
    // Six sources on a row; targets placed per case.
    const point_list src = points({0, 10, 20, 30, 40, 50}, {0, 0, 0, 0, 0, 0});
    struct row {
        const char *name;
        point_list target;
        // Squared distance, inclusive: in the first row the last pair is 3 and 4 apart, so 9 + 16
        // = 25 still pairs.
        double limit;
        int count;
        std::vector<int> targets;
    };
    const std::vector<row> rows = {
        {"limit reached exactly", points({0, 10, 20, 30, 40, 53}, {0, 0, 0, 0, 0, 4}), 25, 6,
         {0, 1, 2, 3, 4, 5}},
        {"equal distances: lower index", points({0, 10, 20, 30, 41, 39, 50}, {0, 0, 0, 0, 0, 0, 0}),
         4, 6, {0, 1, 2, 3, 4, 6}},
        {"nearest of several within reach",
         points({0, 10, 20, 30, 45, 60, 52}, {0, 0, 0, 0, 0, 0, 0}), 100, 6, {0, 1, 2, 3, 4, 6}},
        {"five pairs change nothing", points({0, 10, 20, 30, 40}, {0, 0, 0, 0, 0}), 4, 0, {}},
    };
    for (const row &r : rows) {
        best_pairing best;
        best.reset(8);
        match_shift(r.limit, 0, 0, src, r.target, best, work);
        EXPECT_EQ(best.count, r.count) << r.name;
        for (int k = 0; k < best.count && k < int(r.targets.size()); ++k)
            EXPECT_EQ(best.target[k], r.targets[k]) << r.name << " " << k;
    }
    // A source whose nearest target is taken stays unpaired.
    const point_list two = points({0, 10, 20, 30, 40, 41, 60}, coords(7, 0));
    // Sources 40 and 41 both have 40.5 as nearest target. The earlier source takes it, and the
    // later one does not fall back to its second choice.
    const point_list tgt = points({0, 10, 20, 30, 40.5, 100, 60}, coords(7, 0));
    best_pairing best;
    best.reset(8);
    match_shift(400, 0, 0, two, tgt, best, work);
    EXPECT_EQ(best.count, 6) << "source at 41 stays unpaired although 60 is within reach";
    EXPECT_EQ(best.source[5], 6);
    // An equal score never replaces the best.
    const double score = best.score;
    // A mark that a rewrite of the pairs would erase; the repeated call reaches the same score and
    // must leave it.
    best.source[0] = 99;
    match_shift(400, 0, 0, two, tgt, best, work);
    EXPECT_EQ(best.score, score);
    EXPECT_EQ(best.source[0], 99);
}

// The grid search must give the full scan's pairs.
TEST(Match_Pairing, refine_match_equals_full_scan) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 400);
    pairing_work work;
    for (int run = 0; run < 20; ++run) {
        point_list s, t;
        // Sources outnumber targets in the first three runs, and targets outnumber sources from
        // the fourth on.
        const int n = 20 + run * 7, m = 15 + run * 9;
        // Whole-number coordinates make exactly equal distances possible, so the lower-index rule
        // is exercised too.
        for (int k = 0; k < n; ++k)
            s.x.push_back(std::round(u(rng))), s.y.push_back(std::round(u(rng)));
        for (int k = 0; k < m; ++k)
            t.x.push_back(std::round(u(rng))), t.y.push_back(std::round(u(rng)));
        double cx[10] = {1.5}, cy[10] = {-2};
        best_pairing best;
        best.reset(std::max(n, m));
        // Below any real score, so the first pairing of six or more is stored.
        best.score = -1;
        refine_match(cx, cy, 1, 400, s, t, best, work);
        // Plain scan.
        std::vector<char> taken(m, 0);
        std::vector<int> src, dst;
        for (int k = 0; k < n; ++k) {
            double bd = 1e10;
            int bj = -1;
            for (int j = 0; j < m; ++j) {
                const double dx = s.x[k] + 1.5 - t.x[j], dy = s.y[k] - 2 - t.y[j];
                if (dx * dx + dy * dy < bd)
                    bd = dx * dx + dy * dy, bj = j;
            }
            if (bj >= 0 && !taken[bj] && bd <= 400)
                taken[bj] = 1, src.push_back(k), dst.push_back(bj);
        }
        // Fewer than six pairs are not stored in best, so there is nothing to compare.
        if (src.size() < 6)
            continue;
        ASSERT_EQ(best.count, int(src.size())) << run;
        for (int k = 0; k < best.count; ++k) {
            EXPECT_EQ(best.source[k], src[k]);
            EXPECT_EQ(best.target[k], dst[k]);
        }
    }
}

// One work over calls whose best score and bar differ: each call pairs or
// stops as its own scores say, whatever the call before it met. Nine of the
// ten sources can pair.
TEST(Match_Pairing, refine_match_follows_each_calls_scores) {
    point_list s, t;
    for (int k = 0; k < 10; ++k) {
        s.x.push_back(k * 30), s.y.push_back(k % 3 * 40);
        // The last target is moved 500 away and cannot pair; the other nine fit the shift exactly,
        // giving rms 0.
        t.x.push_back(k * 30 + 1.5 + (k == 9) * 500), t.y.push_back(k % 3 * 40 - 2);
    }
    const double top9 = pairing_score(9, 0), top10 = pairing_score(10, 0);
    // A call pairs only if nine pairs beat best and reach bar; ties_lose decides whether equalling
    // bar is enough. Calls that stop are mixed with calls that pair, to expose anything carried
    // over in work.
    const struct {
        double best, bar;
        bool ties_lose;
        int pairs;
    } calls[] = {{top10, 0, false, 0},  {-1, 0, false, 9},    {-1, 0, true, 9},
                 {-1, top9, true, 0},   {-1, top9, false, 9}, {-1, 0, true, 9},
                 {-1, top10, false, 0}, {-1, 0, false, 9},    {pairing_score(8, 0), 0, false, 9}};
    pairing_work work;
    for (const auto &c : calls) {
        double cx[10] = {1.5}, cy[10] = {-2};
        best_pairing best;
        best.reset(10);
        best.score = c.best;
        refine_match(cx, cy, 1, 400, s, t, best, work, {c.bar, c.ties_lose});
        EXPECT_EQ(best.count, c.pairs) << c.best << " " << c.bar << " " << c.ties_lose;
    }
}
