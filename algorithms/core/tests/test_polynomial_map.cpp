/*
 * Checks polynomial maps of the plane with up to ten terms: evaluating them, measuring how far
 * mapped points fall from their targets, and fitting coefficients to point pairs. The evaluators
 * and residual functions read maps held in global state, so a test sets those maps first and then
 * calls them; fit_poly_map instead writes to arrays given by the caller. Valid term counts are 0,
 * 1, 3, 6 and 10, where 0 is the identity and 1 has a meaning of its own in evaluation and in
 * fitting. Expected values come from a plain sum over the terms or from small pairs worked out by
 * hand.
 */
#include "algorithms/core/polynomial_map.h"

#include "map_state_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using PolyMap = MapStateTest;

// Coefficients k + 1 (x) and -(k + 1) / 2 (y): every term counts.
poly_map2d busy_map() {
    poly_map2d m;
    for (int k = 0; k < 10; ++k) {
        m.cx[k] = k + 1;
        m.cy[k] = -(k + 1) / 2.0;
    }
    return m;
}

// Plain sum over the first `terms` terms.
std::array<double, 2> plain_eval(const poly_map2d &m, int terms, double x, double y) {
    // This is the term order of the coefficient arrays: the first three make an affine map, the
    // first six add the quadratic terms and all ten the cubic ones. Reordering it would break the
    // comparison with the evaluators.
    const double t[10] = {1, x, y, x * y, x * x, y * y, x * x * y, x * y * y, x * x * x, y * y * y};
    double nx = 0, ny = 0;
    for (int k = 0; k < terms; ++k) {
        nx += m.cx[k] * t[k];
        ny += m.cy[k] * t[k];
    }
    return {nx, ny};
}

TEST(Algorithms_PolyMapState, starts_as_identity_maps_with_three_terms) {
    // This test must run before anything writes the state: it is the first in
    // this program and the fixtures below restore what they change.
    const poly_map2d identity = {{0, 1}, {0, 0, 1}};
    for (const poly_map2d *m :
         {&forward_map, &inverse_map, &affine_fit, &quadratic_fit, &cubic_fit})
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(m->cx[k], identity.cx[k]);
            EXPECT_EQ(m->cy[k], identity.cy[k]);
        }
    EXPECT_EQ(map_term_count, 3);
}

TEST_F(PolyMap, evaluators_use_their_term_count) {
    // The maps must be set before the table below, whose plain_eval entries read them while it is
    // built. Forward and inverse get different constants, so that an evaluator using the wrong map
    // is caught.
    forward_map = busy_map();
    forward_map.cx[0] = 2;
    forward_map.cy[0] = -1;
    inverse_map = busy_map();
    inverse_map.cx[0] = 7;
    affine_fit = quadratic_fit = cubic_fit = busy_map();
    const double x = 1.5, y = -0.75;

    struct Case {
        const char *name;
        // The lambdas capture nothing, so they convert to this pointer type and can stand beside
        // the evaluators with a fixed term count.
        void (*eval)(double, double, double &, double &);
        std::array<double, 2> want;
    };
    // With term count 1 the constants are added to the point: forward 10 + 2 = 12 and 10 - 1 = 9,
    // inverse 10 + 7 = 17 and 10 - 0.5 = 9.5, since busy_map leaves cy[0] at -0.5.
    const Case cases[] = {
        {"forward, term count 0: the point itself",
         [](double x, double y, double &a, double &b) { poly_map_eval(0, x, y, a, b); },
         {x, y}},
        {"forward, term count 1: a shift whatever cx1, cy2 hold",
         [](double, double, double &a, double &b) { poly_map_eval(1, 10, 10, a, b); },
         {12, 9}},
        {"inverse, term count 1",
         [](double, double, double &a, double &b) { poly_map_eval_inverse(1, 10, 10, a, b); },
         {17, 9.5}},
        {"forward, 6 terms",
         [](double x, double y, double &a, double &b) { poly_map_eval(6, x, y, a, b); },
         plain_eval(forward_map, 6, x, y)},
        {"inverse, 10 terms",
         [](double x, double y, double &a, double &b) { poly_map_eval_inverse(10, x, y, a, b); },
         plain_eval(inverse_map, 10, x, y)},
        {"affine fit: 3 terms", poly_map_eval_affine, plain_eval(affine_fit, 3, x, y)},
        {"quadratic fit: 6 terms", poly_map_eval_quadratic, plain_eval(quadratic_fit, 6, x, y)},
        {"cubic fit: 10 terms", poly_map_eval_cubic, plain_eval(cubic_fit, 10, x, y)},
    };
    for (const Case &c : cases) {
        // NaN equals nothing, so an output that is never written fails the comparison.
        double nx = NAN, ny = NAN;
        c.eval(x, y, nx, ny);
        EXPECT_DOUBLE_EQ(nx, c.want[0]) << c.name;
        EXPECT_DOUBLE_EQ(ny, c.want[1]) << c.name;
    }
}

TEST_F(PolyMap, invalid_term_count_leaves_outputs_untouched) {
    forward_map = inverse_map = busy_map();
    // These are the counts from -1 to 11 that name no map.
    for (int terms : {-1, 2, 4, 5, 7, 8, 9, 11}) {
        double nx = 123, ny = 456;
        poly_map_eval(terms, 1, 2, nx, ny);
        poly_map_eval_inverse(terms, 1, 2, nx, ny);
        EXPECT_EQ(nx, 123) << terms;
        EXPECT_EQ(ny, 456) << terms;
    }
}

// Four pairs under a shift of (1, 0): residual vectors (0, 0), (3, 4), (-1, 0), (0, 2).
struct four_pairs {
    // The shift carries the points to (1, 0), (2, 1), (3, 2) and (4, 3). Less their targets this
    // leaves vectors of length 0, 5, 1 and 2, so the mean is 2 and the squares add up to 30.
    std::vector<double> x{0, 1, 2, 3}, y{0, 1, 2, 3};
    std::vector<double> tx{1, -1, 4, 4}, ty{0, -3, 2, 1};
};

TEST_F(PolyMap, residuals_mean_rms_over_n_minus_1_and_max) {
    // Term count 1 uses only the constants; the other coefficients of busy_map are there to spoil
    // the residuals if they were read.
    forward_map = busy_map();
    forward_map.cx[0] = 1;
    forward_map.cy[0] = 0;
    four_pairs p;
    double mean = 0, rms = 0, max = 0;
    int flag = -1;
    poly_map_residuals(p.x, p.y, p.tx, p.ty, 4, 1, mean, rms, max, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_DOUBLE_EQ(mean, (0 + 5 + 1 + 2) / 4.0);
    EXPECT_DOUBLE_EQ(rms, std::sqrt((0 + 25 + 1 + 4) / 3.0));
    EXPECT_DOUBLE_EQ(max, 5);

    // One pair: the rms divides by zero.
    poly_map_residuals(p.x, p.y, p.tx, p.ty, 1, 0, mean, rms, max, flag);
    // Term count 0 leaves (0, 0) where it is, at distance 1 from its target (1, 0), so the rms is
    // the root of 1 / 0.
    EXPECT_EQ(flag, 0);
    EXPECT_DOUBLE_EQ(mean, 1);
    EXPECT_TRUE(std::isinf(rms));
}

TEST_F(PolyMap, residuals_with_too_few_pairs_or_a_bad_term_count_set_only_the_flag) {
    four_pairs p;
    struct Case {
        int n, terms;
    };
    // Two cases have fewer pairs than terms and two a term count that names no map. Counts of 5
    // and 9 exceed the four stored pairs, so the refusal has to come before any point is read.
    for (const Case c : {Case{2, 3}, Case{5, 6}, Case{4, 2}, Case{9, 7}}) {
        double mean = -1, rms = -2, max = -3;
        int flag = 0;
        poly_map_residuals(p.x, p.y, p.tx, p.ty, c.n, c.terms, mean, rms, max, flag);
        EXPECT_EQ(flag, 1) << c.n << " pairs, " << c.terms << " terms";
        EXPECT_EQ(mean, -1);
        EXPECT_EQ(rms, -2);
        EXPECT_EQ(max, -3);
        // The seven values are mean, rms and max, then the point and the target of the worst pair.
        axis_residuals dx{-1, -1, -1, -1, -1, -1, -1}, dy = dx;
        flag = 0;
        poly_map_residuals_xy(p.x, p.y, p.tx, p.ty, c.n, c.terms, dx, dy, flag);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(dx.mean, -1);
        EXPECT_EQ(dy.target_y, -1);
    }
}

TEST_F(PolyMap, residuals_xy_report_the_first_pair_reaching_each_maximum) {
    // Identity (term count 0). |dx| = 1, 0, 3, 3; |dy| = 2, 5, 5, 0.
    const std::vector<double> x{0, 1, 2, 3}, y{0, 10, 20, 30};
    // Counting from 0, pairs 2 and 3 tie in x and pairs 1 and 2 tie in y. An equal residual must
    // not replace an earlier one, so dx reports pair 2 and dy pair 1.
    const std::vector<double> tx{1, 1, -1, 6}, ty{-2, 15, 25, 30};
    axis_residuals dx{}, dy{};
    int flag = -1;
    poly_map_residuals_xy(x, y, tx, ty, 4, 0, dx, dy, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_DOUBLE_EQ(dx.mean, 7 / 4.0);
    EXPECT_DOUBLE_EQ(dx.rms, std::sqrt(19 / 3.0));
    EXPECT_EQ(dx.max, 3);
    EXPECT_EQ((std::array{dx.x, dx.y, dx.target_x, dx.target_y}),
              (std::array{2.0, 20.0, -1.0, 25.0}));
    EXPECT_DOUBLE_EQ(dy.mean, 12 / 4.0);
    EXPECT_DOUBLE_EQ(dy.rms, std::sqrt(54 / 3.0));
    EXPECT_EQ(dy.max, 5);
    EXPECT_EQ((std::array{dy.x, dy.y, dy.target_x, dy.target_y}),
              (std::array{1.0, 10.0, 1.0, 15.0}));
}

// Points on a 5 x 5 grid over [-2, 2]^2 carried exactly through a map.
struct grid_pairs {
    std::vector<double> x, y, tx, ty;
    // The targets come from the map's own eval, not from the global maps. The y values run from
    // -1.7 to 1.9 in steps of 0.9; five distinct values on each axis are enough to tell the cubic
    // terms apart.
    grid_pairs(const poly_map2d &m, int terms) {
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                x.push_back(i - 2.0);
                y.push_back(0.9 * j - 1.7);
                double nx = 0, ny = 0;
                m.eval(terms, x.back(), y.back(), nx, ny);
                tx.push_back(nx);
                ty.push_back(ny);
            }
    }
};

TEST_F(PolyMap, fit_recovers_exact_maps) {
    const poly_map2d m = {{0.5, 1.1, -0.2, 0.03, -0.04, 0.05, 0.006, -0.007, 0.008, -0.009},
                          {-3, 0.1, 0.95, -0.02, 0.01, 0.04, -0.005, 0.004, 0.003, 0.002}};
    for (int terms : {3, 6, 10}) {
        grid_pairs p(m, terms);
        double cx[10], cy[10];
        ASSERT_TRUE(fit_poly_map(p.x, p.y, p.tx, p.ty, 25, terms, cx, cy)) << terms;
        for (int k = 0; k < 10; ++k) {
            // The targets were built from the first terms alone, so the coefficients beyond them
            // must come back as 0 although m has others there.
            EXPECT_NEAR(cx[k], k < terms ? m.cx[k] : 0, 1e-9) << terms << " terms, x " << k;
            EXPECT_NEAR(cy[k], k < terms ? m.cy[k] : 0, 1e-9) << terms << " terms, y " << k;
        }
    }
}

TEST_F(PolyMap, fit_special_term_counts) {
    const std::vector<double> x{0, 2, 5}, y{0, 2, 1}, tx{1, 3, 8}, ty{2, 4, 3};
    double cx[10], cy[10];
    // The 9s make sure that zeros found later were written by the fit.
    std::fill(cx, cx + 10, 9.0);
    std::fill(cy, cy + 10, 9.0);

    // Term count 0: the identity, without looking at the points.
    EXPECT_TRUE(fit_poly_map({}, {}, {}, {}, 0, 0, cx, cy));
    EXPECT_EQ((std::vector<double>(cx, cx + 10)),
              (std::vector<double>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ((std::vector<double>(cy, cy + 10)),
              (std::vector<double>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

    // Term count 1: the targets' means, not a shift.
    EXPECT_TRUE(fit_poly_map(x, y, tx, ty, 3, 1, cx, cy));
    // (1 + 3 + 8) / 3 = 4 and (2 + 4 + 3) / 3 = 3, whereas a mean shift in x would be (1 + 1 + 3)
    // / 3 = 5 / 3.
    EXPECT_DOUBLE_EQ(cx[0], 4);
    EXPECT_DOUBLE_EQ(cy[0], 3);
    EXPECT_EQ(cx[1], 0);
    EXPECT_EQ(cy[2], 0);

    // Fewer points than terms, points on one line, and term counts that name
    // no map fail with all coefficients cleared.
    const std::vector<double> lx{0, 1, 2, 3}, ly{0, 1, 2, 3};
    struct Case {
        const char *name;
        std::span<const double> x, y;
        int n, terms;
    };
    // The points serve as their own targets, so the identity would fit them perfectly and only the
    // counts or the geometry can cause a failure. On the line y = x the terms x and y are the
    // same, which leaves three terms without a unique solution.
    for (const Case &c : {Case{"3 points, 6 terms", x, y, 3, 6}, Case{"collinear", lx, ly, 4, 3},
                          Case{"term count 2", x, y, 3, 2}, Case{"term count 7", x, y, 3, 7},
                          Case{"term count 11", x, y, 3, 11}}) {
        std::fill(cx, cx + 10, 9.0);
        std::fill(cy, cy + 10, 9.0);
        EXPECT_FALSE(fit_poly_map(c.x, c.y, c.x, c.y, c.n, c.terms, cx, cy)) << c.name;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(cx[k], 0) << c.name;
            EXPECT_EQ(cy[k], 0) << c.name;
        }
    }
}

} // namespace
