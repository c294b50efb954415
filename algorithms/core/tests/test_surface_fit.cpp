/*
 * Checks least-squares fits of z as a polynomial in u and v: the plain fit, a driver that drops
 * the worst point and refits until the residuals are within a threshold, and one that also divides
 * v by a reference value. fit_run owns the points and outputs of one run and fills the outputs
 * with sentinels, so a test can tell a written result from an untouched one. The drivers' outcomes
 * are read from status first, since what else is written depends on it.
 */
#include "algorithms/core/surface_fit.h"

#include "algorithms/core/quiet_mode.h"

#include "message_recorder.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using store1 = qor::arrayStore<double, 1>;
using store2 = qor::arrayStore<double, 2>;
using list = std::vector<double>;

// Copies the elements, so the list can be compared as a whole and does not follow later changes to
// the store.
list values(const store1 &s) {
    return list(s.data, s.data + s.count);
}

// Points and the outputs of a driver, with sentinels to see what is written.
struct fit_run {
    // Index J of a is the power of u and index M the power of v. The 3 x 3 size holds degrees up
    // to 2 in both.
    store1 z, u, v;
    int n;
    store2 a{3, 3};
    double rms = -1, largest = -1, inverse_v_ref = -1;
    int kept = -1, status = -1;
    qor::arrayStore<int, 1> removed;

    // n comes from zs alone, so the three lists should have the same length. The removed list has
    // room for all n points.
    fit_run(const list &zs, const list &us, const list &vs)
        : z(store_of<double>(zs)), u(store_of<double>(us)), v(store_of<double>(vs)),
          n(int(zs.size())), removed(int(zs.size())) {
        a.fill(-7);
        removed.fill(0);
    }
    // The degree in v comes before the degree in u, so (0, 1) fits a constant and a term in u.
    void rejecting(int V, int U, double threshold) {
        poly_surface_fit_rejecting(a, V, U, threshold, z, u, v, n, rms, largest, kept, removed,
                                   status);
    }
    void normalised(int V, int U, double threshold, double z_ref, double u_ref) {
        poly_surface_fit_normalised(a, V, U, threshold, z_ref, u_ref, z, u, v, n, rms, largest,
                                    kept, inverse_v_ref, removed, status);
    }
    // Valid only after a run that has set kept: with the sentinel -1 it would read n + 1 entries,
    // one past the end.
    std::vector<int> removed_list() const {
        return std::vector<int>(removed.data, removed.data + (n - kept));
    }
};

TEST(Algorithms_SurfaceFit, points_on_a_plane_in_u) {
    // z = 3 + 2u, U = 1, V = 0.
    fit_run r({3, 5, 9, -1, 24}, {0, 1, 3, -2, 10.5}, {0.3, 7, -1, 2, 5});
    int status = -1;
    poly_surface_fit(r.n, r.z, r.u, r.v, 0, 1, r.a, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(r.a(0, 0), 3, 1e-10);
    EXPECT_NEAR(r.a(1, 0), 2, 1e-10);
    EXPECT_EQ(r.a(0, 1), -7) << "outside the fitted terms";

    // Refilled so that the coefficients of the plain fit cannot pass for those of the driver.
    r.a.fill(-7);
    r.rejecting(0, 1, 1e-6);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.kept, 5);
    EXPECT_NEAR(r.a(0, 0), 3, 1e-10);
    EXPECT_NEAR(r.a(1, 0), 2, 1e-10);
    EXPECT_LT(r.largest, 1e-9);
}

TEST(Algorithms_SurfaceFit, quadratic_surface_in_both_variables) {
    // z = sum of a(J, M) u^J v^M over a 3 x 3 table, on a 5 x 5 grid.
    const double want[3][3] = {{1, -2, 0.5}, {0.25, 3, -1}, {-0.125, 0.75, 2}}; // [J][M]
    list z, u, v;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            u.push_back(10.0 * i - 20);
            v.push_back(0.5 * j - 1);
            double s = 0;
            for (int J = 0; J < 3; ++J)
                for (int M = 0; M < 3; ++M)
                    s += want[J][M] * std::pow(u.back(), J) * std::pow(v.back(), M);
            z.push_back(s);
        }
    fit_run r(z, u, v);
    int status = -1;
    poly_surface_fit(r.n, r.z, r.u, r.v, 2, 2, r.a, status);
    ASSERT_EQ(status, 0);
    for (int J = 0; J < 3; ++J)
        for (int M = 0; M < 3; ++M)
            EXPECT_NEAR(r.a(J, M), want[J][M], 1e-9) << J << ", " << M;
}

TEST(Algorithms_SurfaceFit, constant_fit_drops_points_until_within_threshold) {
    // Mean 4, residuals 3, 2, 1, 6: point 4 goes; then mean 2, residuals 1, 0,
    // 1: the first reaching 1 goes; then 2.5 with residuals 0.5.
    fit_run r({1, 2, 3, 10}, {0, 0, 0, 0}, {0, 0, 0, 0});
    r.rejecting(0, 0, 0.6);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.kept, 2);
    // Positions count from 1 and stand in the order of removal.
    EXPECT_EQ(r.removed_list(), (std::vector<int>{4, 1}));
    EXPECT_DOUBLE_EQ(r.a(0, 0), 2.5);
    EXPECT_DOUBLE_EQ(r.largest, 0.5);
    // The squared residuals sum to 0.25 + 0.25 and are divided by points minus terms, 2 - 1, not
    // by 2.
    EXPECT_DOUBLE_EQ(r.rms, std::sqrt(0.5));
    EXPECT_EQ(values(r.z), (list{1, 2, 3, 10})) << "the caller's points stay";
}

TEST(Algorithms_SurfaceFit, removed_list_holds_positions_in_the_callers_arrays) {
    // The 10 goes first, then the 5. By then the 5 is sixth among the points left, yet 7 is
    // expected. The remaining residuals are 0, which does not exceed a threshold of 0, so dropping
    // stops.
    fit_run r({0, 0, 0, 0, 10, 0, 5, 0}, list(8, 1.0), list(8, 2.0));
    r.rejecting(0, 0, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.removed_list(), (std::vector<int>{5, 7}));
}

TEST(Algorithms_SurfaceFit, running_out_of_points) {
    // n = c: the driver stops at once, the plain fit interpolates.
    fit_run exact({1, 2, 4, 0}, {0, 1, 0, 1}, {0, 0, 1, 1});
    exact.rejecting(1, 1, 1);
    EXPECT_EQ(exact.status, 2);
    EXPECT_EQ(exact.a(0, 0), -7) << "no fit made";
    int status = -1;
    poly_surface_fit(exact.n, exact.z, exact.u, exact.v, 1, 1, exact.a, status);
    EXPECT_EQ(status, 0);
    // z = 1 + u + 3v - 5uv.
    EXPECT_NEAR(exact.a(0, 0), 1, 1e-10);
    EXPECT_NEAR(exact.a(1, 0), 1, 1e-10);
    EXPECT_NEAR(exact.a(0, 1), 3, 1e-10);
    EXPECT_NEAR(exact.a(1, 1), -5, 1e-10);

    // c + 1 points with one far off: it goes, and then too few remain.
    fit_run far({1, 100, 3}, {0, 1, 2}, {0, 0, 0});
    far.rejecting(0, 1, 0.1);
    EXPECT_EQ(far.status, 2);
    EXPECT_EQ(far.kept, 2);
    EXPECT_EQ(far.removed_list(), (std::vector<int>{2}));
    EXPECT_GT(far.largest, 40) << "the last fit's";

    // A negative threshold with every residual exactly 0: the first kept point goes.
    fit_run flat({5, 5, 5}, {0, 1, 2}, {0, 0, 0});
    flat.rejecting(0, 0, -1);
    EXPECT_EQ(flat.status, 2);
    EXPECT_EQ(flat.removed_list(), (std::vector<int>{1, 2}));
}

TEST(Algorithms_SurfaceFit, singular_normal_matrix_is_reported_always) {
    message_recorder rec;
    // Quiet mode is on for the whole test, and the message must still arrive.
    algo::quiet_guard quiet;
    // u is 2 everywhere, so its column is twice the constant column and the normal matrix {4, 8;
    // 8, 16} has determinant 0.
    fit_run r({1, 2, 3, 4}, {2, 2, 2, 2}, {1, 1, 1, 1});
    int status = -1;
    poly_surface_fit(r.n, r.z, r.u, r.v, 0, 1, r.a, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(r.a(0, 0), -7) << "coefficients not written";
    EXPECT_EQ(rec.texts, std::vector<std::string>{"ZlMatrix not positive!"});

    r.rejecting(0, 1, 1);
    // The drivers report the failed solve as 3, because 2 already means too few points there.
    EXPECT_EQ(r.status, 3);
    r.normalised(0, 1, 1, 2, 2);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(rec.texts.size(), 3u);
}

TEST(Algorithms_SurfaceFit, bad_arguments_give_status_1_and_write_nothing) {
    store2 small(1, 1);
    qor::arrayStore<int, 1> short_list(1);
    struct Case {
        const char *name;
        int V, U, n;
        bool small_coefficients, short_removed;
    };
    // The number of terms c is (V + 1) * (U + 1). With V = 0 and U = 1 it is 2, so the removed
    // list needs 5 - 2 = 3 entries and the short one has 1.
    const Case cases[] = {
        {"degree 3", 0, 3, 5, false, false},
        {"negative degree", -1, 0, 5, false, false},
        {"coefficient store smaller than the terms", 0, 1, 5, true, false},
        {"removed list shorter than n - c", 0, 1, 5, false, true},
        {"more points than the stores hold", 0, 1, 6, false, false},
    };
    for (const Case &c : cases) {
        fit_run r({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0});
        store2 &a = c.small_coefficients ? small : r.a;
        qor::arrayStore<int, 1> &removed = c.short_removed ? short_list : r.removed;
        poly_surface_fit_rejecting(a, c.V, c.U, 0.5, r.z, r.u, r.v, c.n, r.rms, r.largest, r.kept,
                                   removed, r.status);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.kept, -1) << c.name;
        EXPECT_EQ(r.rms, -1) << c.name;
        EXPECT_EQ(r.a(0, 0), -7) << c.name;
    }
    int status = -1;
    const store1 one = store_of<double>({1});
    poly_surface_fit(1, one, one, one, 0, 1, small, status);
    EXPECT_EQ(status, 1) << "fewer points than terms";
}

TEST(Algorithms_SurfaceFit, normalised_divides_v_by_its_reference_on_success_only) {
    // z = 2v; the point nearest (z_ref 6, u_ref 0) has v = 3, where 2v = 6.
    fit_run r({2, 4, 6, 8, 10}, {0, 5, 0, -5, 0}, {1, 2, 3, 4, 5});
    // The fitted surface reaches z_ref 6 at v = 3, so v is scaled by 1/3 and the slope grows from
    // 2 to 2 * 3 = 6.
    r.normalised(1, 0, 1e-6, 6, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.inverse_v_ref, 1 / 3.0, 1e-8);
    EXPECT_NEAR(r.a(0, 1), 6, 1e-8);
    EXPECT_NEAR(r.a(0, 0), 0, 1e-8);
    const list v = values(r.v);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(v[k], (k + 1) / 3.0, 1e-8) << "within the root's tolerance";

    struct Case {
        const char *name;
        double z_ref;
        int V;
        int status;
    };
    // For z_ref -6 the root is v = -3 while the points have positive v. Degree 3 is refused by the
    // rejection step, whose status 1 is passed on.
    const Case failures[] = {
        {"root on the other side of 0", -6, 1, 4},
        {"no point nearer than 1e10", 1e6, 1, 4},
        {"the rejection fails", 6, 3, 1},
    };
    for (const Case &c : failures) {
        fit_run f({2, 4, 6, 8, 10}, {0, 5, 0, -5, 0}, {1, 2, 3, 4, 5});
        f.normalised(c.V, 0, 1e-6, c.z_ref, 0);
        EXPECT_EQ(f.status, c.status) << c.name;
        // On failure the caller's v must not be left scaled.
        EXPECT_EQ(values(f.v), (list{1, 2, 3, 4, 5})) << c.name;
        EXPECT_EQ(f.inverse_v_ref, -1) << c.name;
    }
}

} // namespace
