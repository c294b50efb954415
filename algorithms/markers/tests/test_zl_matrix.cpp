/*
 * Checks a least-squares fit of a polynomial map from source points to target points, with ten
 * coefficients for each axis. The fit takes 0, 1, 3, 6 or 10 terms, and the tests compare it with
 * known maps, with exact interpolation through three pairs and with an independent QR solution.
 * There are two kinds of failure: a bad term or pair count is refused silently, while sources that
 * can't determine the terms also show a message. Both return false and leave all coefficients 0,
 * and unused entries are 0 after a fit as well.
 */
#include "algorithms/markers/zl_matrix.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "message_recorder.h"

#include <gtest/gtest.h>
#include <jama/jama_qr.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using coords = std::vector<double>;
using coefs = std::array<double, 10>;

const std::string not_positive = "   ZlMatrix AT*A is NOT positive.\n   Rank [A] < NumPar";

struct point_pairs {
    coords x, y, tx, ty;
    // The count follows x alone, so points should enter through add, which keeps the four lists
    // equally long.
    int n() const { return int(x.size()); }
    void add(double px, double py, double qx, double qy) {
        x.push_back(px);
        y.push_back(py);
        tx.push_back(qx);
        ty.push_back(qy);
    }
};

struct fit_result {
    bool ok;
    coefs cx, cy;
};

fit_result fit(const point_pairs &p, int terms, int n) {
    fit_result r;
    // The -7 differs from every expected coefficient, so an output that ZlMatrix fails to write
    // shows up even where zeros are expected.
    r.cx.fill(-7);
    r.cy.fill(-7);
    r.ok = ZlMatrix(p.x, p.y, p.tx, p.ty, n, terms, r.cx, r.cy);
    return r;
}
fit_result fit(const point_pairs &p, int terms) {
    // Uses all stored pairs. The version with n can pass fewer, and the fit then has to treat the
    // set as that small even though more points are stored.
    return fit(p, terms, p.n());
}

// Pairs through a known map of the given term count at the given points.
point_pairs through(const poly_map2d &m, int terms, const coords &x, const coords &y) {
    point_pairs p;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double nx = 0, ny = 0;
        m.eval(terms, x[i], y[i], nx, ny);
        p.add(x[i], y[i], nx, ny);
    }
    return p;
}

// A square grid of side points starting at origin with the given step.
void grid(int side, double origin, double step, coords &x, coords &y) {
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            x.push_back(origin + step * i);
            // The 0.37 * i raises each column a little, so the points of a row do not share one y.
            // With step 150, the fifth point of a row lies 1.48 higher than the first.
            y.push_back(origin + step * j + 0.37 * i);
        }
}

const coefs zeros{};

TEST(Algorithms_ZlMatrix, case_table) {
    message_recorder rec;
    point_pairs many;
    // One pair more than the limit of 1000. Every target is its source moved by (3, -2): k = 40
    // gives the source (33, 13) and the target (36, 11).
    for (int k = 0; k < 1001; ++k)
        many.add(k % 37 * 11.0, k / 37 * 13.0 + k % 5, k % 37 * 11.0 + 3, k / 37 * 13.0 + k % 5 - 2);
    point_pairs triangle;
    triangle.add(10, 20, 15, 18);
    triangle.add(400, 30, 420, 60);
    triangle.add(50, 300, 20, 330);
    point_pairs one;
    one.add(12.5, 40, 15, 37.75);
    const coefs id_x{0, 1}, id_y{0, 0, 1};

    struct Case {
        const char *name;
        // A reference, so the pair sets are not copied and must outlive the table.
        const point_pairs &pairs;
        int n, terms;
        bool ok;
        coefs cx, cy; // ignored when ok and the case checks its own values below
    };
    // Zero terms means the identity, which needs no pairs and is exempt from the limit of 1000.
    // With one term, entry 0 is the shift to add, 15 - 12.5 = 2.5 and 37.75 - 40 = -2.25, and the
    // factors of x and y stay 0 instead of becoming 1. Comparing exactly works because these
    // numbers have no rounding in binary.
    const Case cases[] = {
        {"identity, no pairs", one, 0, 0, true, id_x, id_y},
        {"identity, 1001 pairs", many, 1001, 0, true, id_x, id_y},
        {"1001 pairs", many, 1001, 3, false, zeros, zeros},
        {"fewer pairs than terms, 3", triangle, 2, 3, false, zeros, zeros},
        {"fewer pairs than terms, 6", many, 5, 6, false, zeros, zeros},
        {"fewer pairs than terms, 10", many, 9, 10, false, zeros, zeros},
        {"no pair, 1 term", one, 0, 1, false, zeros, zeros},
        {"term count 2", many, 20, 2, false, zeros, zeros},
        {"one pair, shift", one, 1, 1, true, {2.5}, {-2.25}},
        {"1000 pairs, shift", many, 1000, 1, true, {3}, {-2}},
    };
    for (const Case &c : cases) {
        const fit_result r = fit(c.pairs, c.terms, c.n);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.cx, c.cx) << c.name;
        EXPECT_EQ(r.cy, c.cy) << c.name;
    }
    // Checked after all the refusals above, so none of them may have shown a message.
    EXPECT_TRUE(rec.texts.empty());

    // 1000 pairs are accepted with every term count.
    for (int terms : {3, 6, 10}) {
        const fit_result r = fit(many, terms, 1000);
        EXPECT_TRUE(r.ok) << terms;
        // The constant gets a wider tolerance than the factors: with coordinates up to about 400,
        // a small error in a factor is matched by a much larger one in the constant.
        EXPECT_NEAR(r.cx[0], 3, 1e-6) << terms;
        EXPECT_NEAR(r.cx[1], 1, 1e-9) << terms;
        EXPECT_NEAR(r.cy[0], -2, 1e-6) << terms;
        EXPECT_NEAR(r.cy[2], 1, 1e-9) << terms;
        for (int k = terms; k < 10; ++k)
            EXPECT_TRUE(r.cx[k] == 0 && r.cy[k] == 0) << terms << " terms, entry " << k;
    }
}

TEST(Algorithms_ZlMatrix, three_pairs_give_the_affine_map_through_them) {
    point_pairs p;
    p.add(10, 20, 15, 18);
    p.add(400, 30, 420, 60);
    p.add(50, 300, 20, 330);
    const fit_result r = fit(p, 3);
    ASSERT_TRUE(r.ok);
    // Three pairs and three unknowns per axis leave no residual, so the map has to hit each target
    // and not just come close on average.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.cx[0] + r.cx[1] * p.x[i] + r.cx[2] * p.y[i], p.tx[i], 1e-9);
        EXPECT_NEAR(r.cy[0] + r.cy[1] * p.x[i] + r.cy[2] * p.y[i], p.ty[i], 1e-9);
    }
    for (int k = 3; k < 10; ++k)
        EXPECT_TRUE(r.cx[k] == 0 && r.cy[k] == 0) << k;

    // Targets equal to the sources: the identity.
    for (int i = 0; i < 3; ++i) {
        p.tx[i] = p.x[i];
        p.ty[i] = p.y[i];
    }
    const fit_result id = fit(p, 3);
    ASSERT_TRUE(id.ok);
    const coefs id_x{0, 1}, id_y{0, 0, 1};
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(id.cx[k], id_x[k], 1e-12) << k;
        EXPECT_NEAR(id.cy[k], id_y[k], 1e-12) << k;
    }
}

TEST(Algorithms_ZlMatrix, degenerate_sources_show_the_message_also_when_quiet) {
    point_pairs collinear;
    // On this line x equals y, so two of the three columns of the design matrix are the same and
    // its rank is 2.
    collinear.add(0, 0, 1, 1);
    collinear.add(10, 10, 2, 3);
    collinear.add(20, 20, 5, 4);
    point_pairs coincident; // six pairs at three places cannot carry 6 terms
    // Six pairs pass the count check, but k % 3 gives just the places (0, 0), (100, 50) and (200,
    // 0). The matrix has rank 3 at most, so the failure appears in the solution and not in the
    // count.
    for (int k = 0; k < 6; ++k)
        coincident.add(100 * (k % 3), k % 3 == 1 ? 50 : 0, k, k);
    struct Case {
        const char *name;
        const point_pairs &pairs;
        int terms;
        int quiet;
    };
    const Case cases[] = {
        {"collinear, 3 terms", collinear, 3, 0},
        {"collinear, 3 terms, quiet", collinear, 3, 1},
        {"three places, 6 terms", coincident, 6, 0},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so exactly one message is expected every time, including the
        // case where the quiet mode is on.
        message_recorder rec;
        algo::quiet_guard quiet(c.quiet);
        const fit_result r = fit(c.pairs, c.terms);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.cx, zeros) << c.name;
        EXPECT_EQ(r.cy, zeros) << c.name;
        EXPECT_EQ(rec.texts, std::vector<std::string>{not_positive}) << c.name;
    }
}

TEST(Algorithms_ZlMatrix, known_maps_come_back_in_record_order) {
    // Quadratic: xy at 3, x^2 at 4, y^2 at 5.
    poly_map2d quad = {{4, 1.01, 0.02, 3e-5, -2e-5, 1e-5}, {-6, -0.01, 0.98, -1e-5, 2e-5, 4e-5}};
    coords x, y;
    grid(5, 30, 150, x, y);
    const fit_result q = fit(through(quad, 6, x, y), 6);
    ASSERT_TRUE(q.ok);
    for (int k = 0; k < 10; ++k) {
        const double want_x = k < 6 ? quad.cx[k] : 0, want_y = k < 6 ? quad.cy[k] : 0;
        // The tolerance is absolute for coefficients below 1 and relative above, which also covers
        // the entries from 6 on, where the expected value is 0.
        EXPECT_NEAR(q.cx[k], want_x, 1e-9 * std::max(1.0, std::fabs(want_x))) << k;
        EXPECT_NEAR(q.cy[k], want_y, 1e-9 * std::max(1.0, std::fabs(want_y))) << k;
    }

    // Cubic on a 7 x 7 grid.
    poly_map2d cubic = {{4, 1.01, 0.02, 3e-5, -2e-5, 1e-5, 2e-8, -3e-8, 1e-8, 4e-8},
                        {-6, -0.01, 0.98, -1e-5, 2e-5, 4e-5, -1e-8, 2e-8, 3e-8, -2e-8}};
    coords cx, cy;
    grid(7, 20, 110, cx, cy);
    const fit_result c = fit(through(cubic, 10, cx, cy), 10);
    ASSERT_TRUE(c.ok);
    for (int k = 0; k < 10; ++k) {
        // Purely relative here, because an absolute bound would be meaningless for factors near
        // 1e-8: 2e-8 has to come back within 2e-14. This works only as long as no coefficient of
        // the cubic is 0.
        EXPECT_NEAR(c.cx[k], cubic.cx[k], 1e-6 * std::fabs(cubic.cx[k])) << k;
        EXPECT_NEAR(c.cy[k], cubic.cy[k], 1e-6 * std::fabs(cubic.cy[k])) << k;
    }
}

// The least-squares solution of the plain design matrix in record order by a
// QR factorisation.
coefs qr_solution(const point_pairs &p, int terms, const coords &target) {
    TNT::Array2D<double> a(p.n(), terms);
    TNT::Array1D<double> b(p.n());
    for (int i = 0; i < p.n(); ++i) {
        double t[10];
        poly_map_terms(p.x[i], p.y[i], t);
        // poly_map_terms fills all ten terms, and the first ones are taken as columns. A fit with
        // 3 terms thus uses the constant, x and y.
        for (int k = 0; k < terms; ++k)
            a[i][k] = t[k];
        b[i] = target[std::size_t(i)];
    }
    // QR works on the matrix itself and not on the product AT*A named in the failure message, so
    // it is a separate way to the same minimum. It needs at least as many rows as terms and full
    // rank.
    const TNT::Array1D<double> s = JAMA::QR<double>(a).solve(b);
    coefs out{};
    for (int k = 0; k < terms; ++k)
        out[std::size_t(k)] = s[k];
    return out;
}

TEST(Algorithms_ZlMatrix, agrees_with_a_qr_solution_on_random_sets) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> pos(0, 1000), noise(-2, 2);
    const poly_map2d cubic = {{4, 1.01, 0.02, 3e-5, -2e-5, 1e-5, 2e-8, -3e-8, 1e-8, 4e-8},
                              {-6, -0.01, 0.98, -1e-5, 2e-5, 4e-5, -1e-8, 2e-8, 3e-8, -2e-8}};
    for (int terms : {3, 6, 10})
        for (int n : {terms + 2, 40, 400}) {
            coords x, y;
            for (int i = 0; i < n; ++i) {
                x.push_back(pos(rng));
                y.push_back(pos(rng));
            }
            // The targets come from the full cubic even when 3 or 6 terms are fitted, and noise is
            // added on top. The residuals are therefore not 0, and the fit must find the true
            // minimum instead of passing through the points.
            point_pairs p = through(cubic, 10, x, y);
            for (int i = 0; i < n; ++i) {
                p.tx[i] += noise(rng);
                p.ty[i] += noise(rng);
            }
            const fit_result r = fit(p, terms);
            ASSERT_TRUE(r.ok);
            const coefs qx = qr_solution(p, terms, p.tx), qy = qr_solution(p, terms, p.ty);
            for (int k = 0; k < 10; ++k) {
                // Relative to the QR value, with a floor of 1e-6 * 1e-8 = 1e-14. The floor matters
                // for the entries past the term count, where the QR value is 0 and a relative
                // bound would leave no room at all.
                EXPECT_NEAR(r.cx[k], qx[k], 1e-6 * std::max(1e-8, std::fabs(qx[k])))
                    << terms << " terms, " << n << " pairs, x entry " << k;
                EXPECT_NEAR(r.cy[k], qy[k], 1e-6 * std::max(1e-8, std::fabs(qy[k])))
                    << terms << " terms, " << n << " pairs, y entry " << k;
            }
        }
}

} // namespace
