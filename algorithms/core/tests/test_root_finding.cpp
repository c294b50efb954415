/*
 * Checks two bracketing root finders for one-variable polynomials and a routine that rescales a
 * two-variable polynomial by a root it finds. Coefficients are stored with the lowest power first.
 * The finders report through a status: 0 for converged, 1 for ends of one sign, 2 for the
 * iteration limit reached. The rescaling routine returns a bool instead and takes its start value
 * and hands back the root in the same variable.
 */
#include "algorithms/core/root_finding.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using store1 = qor::arrayStore<double, 1>;
using store2 = qor::arrayStore<double, 2>;

TEST(Algorithms_RootBisect, status_and_root) {
    const store1 p = store_of<double>({-2, 1}); // x - 2
    struct Case {
        const char *name;
        double lo, hi, tol;
        int limit;
        int status;
        double root;
    };
    // The limit of 3 halves [0, 4] to [0, 2], [1, 2] and [1.5, 2]: the zero met at 2 becomes an
    // end of the bracket and does not stop the search. With limit 1 the status is 2 even though
    // the tolerance is met.
    const Case cases[] = {
        {"converges", 0, 4, 1e-8, 100, 0, 2},
        {"ends of one sign", 3, 4, 1e-8, 100, 1, 0},
        {"limit 1, tolerance met on the first step", 0, 4, 10, 1, 2, 1},
        {"limit reached without converging: the midpoint of [1.5, 2]", 0, 4, 1e-8, 3, 2, 1.75},
        {"reversed bracket", 4, 0, 1e-8, 100, 0, 2},
    };
    for (const Case &c : cases) {
        // The 99 shows whether the call wrote the value: it must stay when the ends have one sign.
        double value = 99;
        int status = -1;
        const double root = poly1d_root_bisect(p, 1, c.lo, c.hi, c.tol, c.limit, value, status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_NEAR(root, c.root, 1e-8) << c.name;
        EXPECT_EQ(value, c.status == 1 ? 99 : root - 2) << c.name;
    }
}

TEST(Algorithms_RootBrent, finds_the_root_in_its_bracket) {
    // (x - 1)(x^2 + 1) = x^3 - x^2 + x - 1: one real root.
    const store1 p = store_of<double>({-1, 1, -1, 1});
    double value = 99;
    int status = -1;
    const double root = poly1d_root_brent(p, 3, -3, 4, 1e-12, 100, value, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(root, 1, 1e-10);
    EXPECT_LT(std::fabs(value), 1e-9);

    // Set again because the first call overwrote it. The polynomial is 5 at 2 and 51 at 4, so
    // there is no change of sign.
    value = 99;
    EXPECT_EQ(poly1d_root_brent(p, 3, 2, 4, 1e-12, 100, value, status), 0);
    EXPECT_EQ(status, 1) << "ends of one sign";
    EXPECT_EQ(value, 99);

    poly1d_root_brent(p, 3, -300, 400, 1e-12, 2, value, status);
    EXPECT_EQ(status, 2) << "too few iterations";
}

// The coefficient of v^j is multiplied by the root to the power j, so that the new surface reaches
// the wanted height at v = 1: the second case then gives 1 + 1 + 3 + 3 = 8.
TEST(Algorithms_NormaliseByRoot, rescales_rows_by_powers_of_the_root) {
    // f = v: a(0, 1) = 1, reaching 2 at v = 2.
    store2 a(2, 3);
    a.fill(0);
    a(0, 1) = 1;
    double v = 1;
    ASSERT_TRUE(poly2d_normalise_by_root(a, 1, 0, 2, 0, v));
    EXPECT_NEAR(v, 2, 1e-8);
    EXPECT_NEAR(a(0, 1), 2, 1e-8);

    // f = 1 + u + v + u v at u = 1: 2 + 2v = 8 at v = 3; started from below.
    store2 b(2, 2);
    b.fill(1);
    v = 0.5;
    ASSERT_TRUE(poly2d_normalise_by_root(b, 1, 1, 8, 1, v));
    EXPECT_NEAR(v, 3, 1e-8);
    EXPECT_EQ(b(0, 0), 1);
    EXPECT_EQ(b(1, 0), 1);
    EXPECT_NEAR(b(0, 1), 3, 1e-8);
    EXPECT_NEAR(b(1, 1), 3, 1e-8);
}

// On failure neither the coefficients nor the start value may change.
TEST(Algorithms_NormaliseByRoot, ends_when_no_root_can_be_found) {
    struct Case {
        const char *name;
        double z_ref, v_start;
    };
    // f = v again.
    const Case cases[] = {
        {"start at 0", 2, 0},
        {"surface never reaches z_ref: -v = 2 has its root on the other side of 0", -2, 1},
        {"root beyond the widening bound", 1e12, 1},
        {"start not finite", 2, NAN},
    };
    for (const Case &c : cases) {
        store2 a(1, 2);
        a(0, 0) = 0;
        a(0, 1) = 1;
        double v = c.v_start;
        EXPECT_FALSE(poly2d_normalise_by_root(a, 1, 0, c.z_ref, 0, v)) << c.name;
        EXPECT_EQ(a(0, 0), 0) << c.name;
        EXPECT_EQ(a(0, 1), 1) << c.name;
        // NaN never equals itself, so the comparison would fail even for an untouched v.
        if (!std::isnan(c.v_start)) {
            EXPECT_EQ(v, c.v_start) << c.name;
        }
    }
}

} // namespace
