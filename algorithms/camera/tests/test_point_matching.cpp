#include "algorithms/camera/point_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

using coords = std::vector<double>;

// The best pairing carried from trial to trial, as the correspondence search does.
struct best_pairing {
    int count = -1;
    std::vector<int> points, references;
    double score = 0;
    double mean = -1;
    explicit best_pairing(int size) : points(size, -1), references(size, -1) {}
};

void trial(double limit, double sx, double sy, const coords &x, const coords &y, const coords &rx,
           const coords &ry, best_pairing &best, match_workspace &work) {
    match_nearest_points(limit, sx, sy, int(x.size()), x, y, int(rx.size()), rx, ry, best.count,
                         best.points, best.references, best.mean, best.score, work);
}

// The plain form: every reference point scanned for every point.
void plain_trial(double limit, double sx, double sy, const coords &x, const coords &y,
                 const coords &rx, const coords &ry, best_pairing &best) {
    std::vector<bool> taken(rx.size());
    std::vector<int> p, r;
    best.mean = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double px = x[k] + sx, py = y[k] + sy;
        double d = 1e10;
        int near = -1;
        for (std::size_t j = 0; j < rx.size(); ++j) {
            const double dx = px - rx[j], dy = py - ry[j];
            if (dx * dx + dy * dy < d) {
                d = dx * dx + dy * dy;
                near = int(j);
            }
        }
        if (near < 0 || taken[near] || !(d <= limit))
            continue;
        taken[near] = true;
        p.push_back(int(k));
        r.push_back(near);
        best.mean += d * d;
    }
    if (p.size() < 6)
        return;
    best.mean /= double(p.size());
    const double score = pairing_score(int(p.size()), best.mean);
    if (score > best.score) {
        best.count = int(p.size());
        best.score = score;
        std::copy(p.begin(), p.end(), best.points.begin());
        std::copy(r.begin(), r.end(), best.references.begin());
    }
}

TEST(Algorithms_PairingScore, pairs_to_the_fourth_over_root_of_mean) {
    EXPECT_DOUBLE_EQ(pairing_score(6, 4), 1296 / 2.0);
    EXPECT_DOUBLE_EQ(pairing_score(10, 0), 1e4 / 1e-2) << "mean below 1e-4";
}

TEST(Algorithms_MatchNearestPoints, equidistant_references_go_to_the_lower_index) {
    // Each point lies 1 px from two references; the pair with the higher x
    // comes first for even k.
    coords x, y, rx, ry;
    for (int k = 0; k < 6; ++k) {
        x.push_back(10 * k);
        y.push_back(0);
        for (double dx : (k % 2 == 0) ? coords{1, -1} : coords{-1, 1}) {
            rx.push_back(10 * k + dx);
            ry.push_back(0);
        }
    }
    best_pairing best(6);
    match_workspace work;
    trial(4, 0, 0, x, y, rx, ry, best, work);
    EXPECT_EQ(best.count, 6);
    EXPECT_EQ(best.points, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(best.references, (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_DOUBLE_EQ(best.mean, 1);
    EXPECT_DOUBLE_EQ(best.score, 1296);
}

// n points on a line, each d px from its own reference point.
struct line_sets {
    coords x, y, rx, ry;
    line_sets(int n, double d) {
        for (int k = 0; k < n; ++k) {
            x.push_back(20 * k);
            y.push_back(0);
            rx.push_back(20 * k);
            ry.push_back(d);
        }
    }
};

TEST(Algorithms_MatchNearestPoints,
     replaces_the_best_only_with_six_pairs_and_a_strictly_higher_score) {
    match_workspace work;

    // 5 pairs: mean holds the plain sum of d^4; nothing else changes.
    line_sets five(5, 1);
    best_pairing best(5);
    trial(4, 0, 0, five.x, five.y, five.rx, five.ry, best, work);
    EXPECT_EQ(best.count, -1);
    EXPECT_EQ(best.score, 0);
    EXPECT_EQ(best.points, std::vector<int>(5, -1));
    EXPECT_DOUBLE_EQ(best.mean, 5);

    // 6 pairs at 1 px: score 1296.
    line_sets six(6, 1);
    best_pairing b6(6);
    trial(4, 0, 0, six.x, six.y, six.rx, six.ry, b6, work);
    EXPECT_EQ(b6.count, 6);
    EXPECT_DOUBLE_EQ(b6.score, 1296);

    // The same score again does not replace.
    best_pairing same(6);
    same.score = 1296;
    trial(4, 0, 0, six.x, six.y, six.rx, six.ry, same, work);
    EXPECT_EQ(same.count, -1);
    EXPECT_EQ(same.points, std::vector<int>(6, -1));
    EXPECT_DOUBLE_EQ(same.mean, 1) << "the mean is written all the same";

    // A lower best does.
    same.score = 1295.9;
    trial(4, 0, 0, six.x, six.y, six.rx, six.ry, same, work);
    EXPECT_EQ(same.count, 6);
    EXPECT_EQ(same.references, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Algorithms_MatchNearestPoints, limit_is_compared_with_the_squared_distance) {
    match_workspace work;
    struct Case {
        double d;
        double mean; // the plain sum of d^4 for the one pair, 0 when refused
    };
    for (const Case c : {Case{2, 16}, Case{2.1, 0}}) {
        line_sets one(1, c.d);
        best_pairing best(1);
        trial(4, 0, 0, one.x, one.y, one.rx, one.ry, best, work);
        EXPECT_DOUBLE_EQ(best.mean, c.mean) << c.d << " px apart";
    }
}

TEST(Algorithms_MatchNearestPoints, pairing_is_greedy_in_point_order) {
    // Points 0 and 1 share the nearest reference 0; point 0 comes first and
    // takes it although point 1 is closer, and point 1 gets no second choice
    // (reference 1 is within the limit). Points 2 to 7 pair with references 2 to 7.
    line_sets s(8, 0.5);
    s.x[0] = 0;
    s.y[0] = 1.5;
    s.x[1] = 0;
    s.y[1] = 0.7;
    s.rx[1] = 0;
    s.ry[1] = 2.9;
    best_pairing best(8);
    match_workspace work;
    trial(9, 0, 0, s.x, s.y, s.rx, s.ry, best, work);
    ASSERT_EQ(best.count, 7);
    EXPECT_EQ(std::vector<int>(best.points.begin(), best.points.begin() + 7),
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(best.references.begin(), best.references.begin() + 7),
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
}

// Runs trials over a grid of shifts and limits, carrying the best pairing,
// through match_nearest_points and through the plain form.
void expect_same_as_plain(const coords &x, const coords &y, const coords &rx, const coords &ry,
                          const char *name) {
    best_pairing fast(int(std::min(x.size(), rx.size()))), plain = fast;
    match_workspace work;
    for (double limit : {2.0, 9.0, 50.0})
        for (int i = 0; i < 19; i += 3)
            for (int j = 0; j < 19; j += 3) {
                const double sx = 2 * (i - 8) + 0.5, sy = 2 * (j - 8);
                trial(limit, sx, sy, x, y, rx, ry, fast, work);
                plain_trial(limit, sx, sy, x, y, rx, ry, plain);
                ASSERT_EQ(fast.mean, plain.mean) << name << ", shift " << sx << ", " << sy;
                ASSERT_EQ(fast.count, plain.count) << name;
                ASSERT_EQ(fast.score, plain.score) << name;
                ASSERT_EQ(fast.points, plain.points) << name;
                ASSERT_EQ(fast.references, plain.references) << name;
            }
    EXPECT_GT(fast.count, 6) << name << ": the sets do pair";
}

TEST(Algorithms_MatchNearestPoints, fast_search_equals_the_plain_scan) {
    struct Case {
        const char *name;
        int n, m, span;  // coordinates are integers or halves in [0, span): many ties
        bool odd_values; // NaN, infinite and far values among the points
    };
    const Case cases[] = {
        {"100 points", 100, 100, 40, false},
        {"1000 points", 1000, 1000, 200, false},
        {"1000 points, odd values", 1000, 1000, 200, true},
        {"1000 points on 300 references", 1000, 300, 60, false},
        {"100 points on 1000 references, odd values", 100, 1000, 400, true},
    };
    for (const Case &c : cases) {
        std::mt19937 rng(c.n + c.m + c.span);
        std::uniform_int_distribution<int> pos(0, c.span - 1);
        coords x(c.n), y(c.n), rx(c.m), ry(c.m);
        for (int k = 0; k < c.n; ++k) {
            x[k] = pos(rng);
            y[k] = pos(rng) + 0.5 * (k % 3);
        }
        for (int j = 0; j < c.m; ++j) {
            rx[j] = pos(rng) - 0.5 * (j % 2);
            ry[j] = pos(rng);
        }
        for (int j = 0; j < 10; ++j) { // duplicates
            rx[c.m - 1 - j] = rx[j];
            ry[c.m - 1 - j] = ry[j];
        }
        if (c.odd_values) {
            rx[c.m / 2] = 1e6;
            rx[c.m / 3] = NAN;
            ry[c.m / 4] = INFINITY;
            x[c.n / 2] = NAN;
            y[c.n / 3] = 1e300;
        }
        expect_same_as_plain(x, y, rx, ry, c.name);
    }

    // References on a unit lattice, twice over; points on the lattice and
    // between: equal distances on cell borders everywhere.
    coords x, y, rx, ry;
    for (int copy = 0; copy < 2; ++copy)
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                rx.push_back(i);
                ry.push_back(j);
            }
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> half(0, 63);
    for (int k = 0; k < 500; ++k) {
        x.push_back(half(rng) * 0.5);
        y.push_back(half(rng) * 0.5);
    }
    expect_same_as_plain(x, y, rx, ry, "lattice");
}

TEST(Algorithms_NearestPointGrid, search_within_a_limit_equals_the_nearest_point_within_it) {
    // Random sets with ties, duplicates and odd values; queries inside, beside
    // and far outside the set.
    // nearest_within_grid, built for one limit, gives the same answers, also
    // for queries on the limit's circle about a point and for sets far from 0.
    const double limits[] = {0.0, 0.25, 2.0, 16.0, 30.0, 144.0, 529.0, 1e12, -1.0};
    for (auto [m, offset] :
         {std::pair{1, 0.0}, {3, 0.0}, {10, 0.0}, {40, 0.0}, {700, 0.0}, {200, 0.0}, {200, 1e6}}) {
        std::mt19937 rng(m);
        std::uniform_int_distribution<int> pos(0, m == 200 ? 1000 : 80);
        coords rx(m), ry(m);
        for (int j = 0; j < m; ++j) {
            rx[j] = offset + pos(rng) * 0.5;
            ry[j] = offset + pos(rng) * 0.25;
        }
        rx[m / 2] = NAN;
        ry[m / 3] = INFINITY;
        rx[m - 1] = rx[0];
        ry[m - 1] = ry[0];
        nearest_point_grid grid;
        grid.build(rx.data(), ry.data(), m);
        std::vector<nearest_within_grid> fixed(std::size(limits));
        for (std::size_t l = 0; l < fixed.size(); ++l)
            fixed[l].build(rx.data(), ry.data(), m, limits[l]);
        std::uniform_real_distribution<double> query(-30, m == 200 ? 520 : 70), turn(0, 6.3),
            ulps(-1e-12, 1e-12);
        std::uniform_int_distribution<int> point(0, m - 1);
        for (int q = 0; q < 6000; ++q) {
            double px = offset + (q % 7 == 0 ? std::round(query(rng)) * 0.5 : query(rng));
            double py = q == 5 ? NAN : q == 6 ? 1e200 : offset + query(rng) * 0.5;
            if (q >= 3000) {
                // On the circle of radius sqrt(limit) about a point, to a few ulps.
                const int j = point(rng);
                const double r = std::sqrt(limits[q % std::size(limits)]) * (1 + ulps(rng)),
                             a = turn(rng);
                px = rx[j] + r * std::cos(a);
                py = ry[j] + r * std::sin(a);
            }
            double plain_d2 = 0;
            const int plain = grid.nearest(px, py, plain_d2);
            for (std::size_t l = 0; l < fixed.size(); ++l) {
                const double limit = limits[l];
                double d2 = 0;
                const int within = grid.nearest_within(px, py, limit, d2);
                const int want = plain >= 0 && plain_d2 <= limit ? plain : -1;
                ASSERT_EQ(within, want)
                    << m << " points, query " << px << ", " << py << ", limit " << limit;
                if (want >= 0) {
                    ASSERT_EQ(d2, plain_d2);
                }
                if (fixed[l].on()) {
                    ASSERT_EQ(fixed[l].nearest(px, py, d2), want)
                        << m << " points, query " << px << ", " << py << ", fixed limit " << limit;
                    if (want >= 0) {
                        ASSERT_EQ(d2, plain_d2);
                    }
                }
            }
        }
    }
}

// The sub-cells sure of one answer against a full scan (the nearest point
// within the limit, the first of equal distances), on sets of odd sizes:
// copies of points far apart in index order, sub-pixel scatter, a lattice
// (bisectors everywhere), sets far from 0; queries at random, beside the
// bisector of two points and the limit's circle (1e-3 to a few ulps off),
// on the points themselves, NaN and infinite.
// The places of a map's points and their sure sub-cells, in lanes and one
// by one: the same bits, and each the sub-cell sure_at reads. Maps with -0,
// huge and NaN terms, points off the raster, NaN and infinite, and counts
// around the lane width.
TEST(Algorithms_NearestWithinGrid, carried_places_in_lanes_equal_those_one_by_one) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const double offset : {0.0, 1e6}) {
        coords rx, ry;
        for (int k = 0; k < 181; ++k)
            rx.push_back(offset + 500 * unit(rng)), ry.push_back(offset + 500 * unit(rng));
        nearest_within_grid grid;
        grid.build(rx.data(), ry.data(), int(rx.size()), 529);
        ASSERT_TRUE(grid.sure_on());
        for (int trial = 0; trial < 60; ++trial) {
            const double a = 6.283185307179586 * unit(rng), s = 0.5 + unit(rng);
            double cx[3] = {offset + 600 * unit(rng) - 50, s * std::cos(a), -s * std::sin(a)};
            double cy[3] = {offset + 600 * unit(rng) - 50, s * std::sin(a), s * std::cos(a)};
            if (trial % 7 == 1) // -0 + -0 + -0 is -0, but 0 + -0 + ... is +0
                cx[0] = -0.0, cy[0] = -0.0, cx[1] = -std::fabs(cx[1]), cx[2] = -std::fabs(cx[2]);
            if (trial % 7 == 2)
                cx[1] = 1e300;
            if (trial % 7 == 3)
                cy[2] = std::nan("");
            const int n = trial % 23 * 3 + trial % 2;
            coords x(static_cast<std::size_t>(n)), y(x.size());
            for (int k = 0; k < n; ++k) {
                x[std::size_t(k)] = 500 * unit(rng) - 20, y[std::size_t(k)] = 500 * unit(rng) - 20;
                if (k % 11 == 5)
                    x[std::size_t(k)] = std::nan("");
                if (k % 13 == 6)
                    y[std::size_t(k)] = -INFINITY;
                if (k % 17 == 9)
                    x[std::size_t(k)] = y[std::size_t(k)] = 0;
            }
            coords xs(x.size()), ys(x.size()), plain_x(x.size()), plain_y(x.size());
            std::vector<int> out(x.size()), plain(x.size());
            grid.carry_sure(cx, cy, x.data(), y.data(), n, xs.data(), ys.data(), out.data());
            grid.carry_sure(cx, cy, x.data(), y.data(), n, plain_x.data(), plain_y.data(),
                            plain.data(), false);
            for (int k = 0; k < n; ++k) {
                const std::size_t t = std::size_t(k);
                ASSERT_EQ(std::memcmp(&xs[t], &plain_x[t], sizeof(double)), 0) << trial << " " << k;
                ASSERT_EQ(std::memcmp(&ys[t], &plain_y[t], sizeof(double)), 0) << trial << " " << k;
                ASSERT_EQ(out[t], plain[t]) << trial << " " << k;
                ASSERT_EQ(plain[t], grid.sure_at(plain_x[t], plain_y[t])) << trial << " " << k;
            }
        }
    }
}

TEST(Algorithms_NearestWithinGrid, sure_sub_cells_give_the_scans_answer) {
    const struct {
        const char *name;
        int m;
        int layout; // 0 random sub-pixel, 1 lattice, 2 clusters
        double spacing, offset, limit;
        int copies; // points repeated later in index order
    } cases[] = {
        {"sub-pixel, wide limit, copies", 149, 0, 9, 0, 529, 37},
        {"sub-pixel, narrow limit", 211, 0, 14, 0, 20.25, 0},
        {"lattice, copies", 97, 1, 6, 0, 50, 13},
        {"lattice far from 0", 64, 1, 0.5, 1e6, 0.3, 5},
        {"clusters, copies", 123, 2, 30, 0, 81, 40},
        {"three points", 3, 0, 4, 0, 16, 1},
    };
    for (const auto &c : cases) {
        std::mt19937 rng(unsigned(c.m));
        std::uniform_real_distribution<double> unit(0, 1), jitter(-0.5, 0.5), ulps(-4e-16, 4e-16);
        const int side = int(std::ceil(std::sqrt(double(c.m))));
        coords rx, ry;
        for (int k = 0; k < c.m - c.copies; ++k) {
            double x = 0, y = 0;
            if (c.layout == 0)
                x = unit(rng) * side * c.spacing, y = unit(rng) * side * c.spacing;
            else if (c.layout == 1)
                x = k % side * c.spacing, y = k / side * c.spacing;
            else
                x = (k % 5) * c.spacing + 3 * jitter(rng),
                y = (k / 5 % 5) * c.spacing + 3 * jitter(rng);
            rx.push_back(c.offset + x), ry.push_back(c.offset + y);
        }
        for (int k = 0; k < c.copies; ++k) {
            const std::size_t from = std::size_t(k * 7 % int(rx.size()));
            rx.push_back(rx[from]), ry.push_back(ry[from]);
        }
        const int m = int(rx.size());
        nearest_within_grid grid;
        grid.build(rx.data(), ry.data(), m, c.limit);
        ASSERT_TRUE(grid.on() && grid.sure_on()) << c.name;
        const auto scan = [&](double px, double py, double &d2) {
            d2 = 1e10;
            int found = -1;
            for (int j = 0; j < m; ++j) {
                const double dx = px - rx[j], dy = py - ry[j], d = dx * dx + dy * dy;
                if (d <= c.limit && (found < 0 || d < d2))
                    d2 = d, found = j;
            }
            return found;
        };
        std::uniform_int_distribution<int> point(0, m - 1);
        const double lo = c.offset - 2 * std::sqrt(c.limit),
                     hi = c.offset + side * c.spacing + 2 * std::sqrt(c.limit);
        int sure = 0;
        for (int q = 0; q < 40000; ++q) {
            // b: the nearest other place to a, so that the bisector is an edge.
            const int a = point(rng);
            int b = a == 0 ? 1 : 0;
            for (int j = 0; j < m; ++j) {
                const double dj = std::hypot(rx[j] - rx[a], ry[j] - ry[a]);
                if (dj > 0 && dj < std::hypot(rx[b] - rx[a], ry[b] - ry[a]))
                    b = j;
            }
            double px = lo + unit(rng) * (hi - lo), py = lo + unit(rng) * (hi - lo);
            // Off the bisector of a and b, or the limit's circle about a, by
            // 1e-3 to a few ulps of the distances either way.
            const double off = std::pow(10.0, -3 - 13 * unit(rng)) * (q % 8 < 4 ? 1 : -1);
            if (q % 4 == 1) {
                const double ex = rx[b] - rx[a], ey = ry[b] - ry[a];
                px = (rx[a] + rx[b]) / 2 + off * ex * (1 + ulps(rng));
                py = (ry[a] + ry[b]) / 2 + off * ey * (1 + ulps(rng));
            } else if (q % 4 == 2) {
                const double r = std::sqrt(c.limit) * (1 + off), t = unit(rng) * 6.3;
                px = rx[a] + r * std::cos(t), py = ry[a] + r * std::sin(t);
            } else if (q % 97 == 3) {
                px = rx[a], py = ry[a];
            } else if (q == 7) {
                px = NAN;
            } else if (q == 11) {
                py = -INFINITY;
            }
            double want_d2 = 0, d2 = 0;
            const int want = scan(px, py, want_d2);
            ASSERT_EQ(grid.nearest(px, py, d2), want) << c.name << ", query " << px << ", " << py;
            if (want >= 0) {
                ASSERT_EQ(d2, want_d2) << c.name;
            }
            const int v = grid.sure_at(px, py);
            if (v >= 0) {
                ++sure;
                ASSERT_EQ(v, want) << c.name << ", sure of the query " << px << ", " << py;
                ASSERT_EQ(grid.sure_distance(v, px, py), want_d2) << c.name;
            } else if (v == nearest_within_grid::sure_none) {
                ASSERT_EQ(want, -1) << c.name << ", sure of none at " << px << ", " << py;
            }
        }
        EXPECT_GT(sure, 4000) << c.name << ": the sub-cells answer most queries";
    }
}

} // namespace
