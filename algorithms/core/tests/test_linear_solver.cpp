#include "algorithms/core/linear_solver.h"

#include "api/generic_error.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using fstore = qor::arrayStore<float, 1>;

// A x = b in double precision (partial pivoting); A column by column.
std::vector<double> double_solve(const std::vector<float> &a, const std::vector<float> &b, int m) {
    std::vector<double> t(m * m), x(b.begin(), b.end());
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
            t[std::size_t(r * m + c)] = a[std::size_t(c * m + r)];
    for (int k = 0; k < m; ++k) {
        int p = k;
        for (int r = k + 1; r < m; ++r)
            if (std::fabs(t[std::size_t(r * m + k)]) > std::fabs(t[std::size_t(p * m + k)]))
                p = r;
        for (int c = 0; c < m; ++c)
            std::swap(t[std::size_t(k * m + c)], t[std::size_t(p * m + c)]);
        std::swap(x[std::size_t(k)], x[std::size_t(p)]);
        for (int r = k + 1; r < m; ++r) {
            const double f = t[std::size_t(r * m + k)] / t[std::size_t(k * m + k)];
            for (int c = k; c < m; ++c)
                t[std::size_t(r * m + c)] -= f * t[std::size_t(k * m + c)];
            x[std::size_t(r)] -= f * x[std::size_t(k)];
        }
    }
    for (int k = m - 1; k >= 0; --k) {
        for (int c = k + 1; c < m; ++c)
            x[std::size_t(k)] -= t[std::size_t(k * m + c)] * x[std::size_t(c)];
        x[std::size_t(k)] /= t[std::size_t(k * m + k)];
    }
    return x;
}

struct solved {
    std::vector<float> r, a;
    int ier;
};

solved solve(const std::vector<float> &r, const std::vector<float> &a, int m, int n,
             float eps = 1e-6f) {
    fstore rs = store_of(r), as = store_of(a);
    int ier = 99;
    solve_linear_full_pivot(rs, as, m, n, eps, ier);
    return {std::vector<float>(rs.data, rs.data + rs.count),
            std::vector<float>(as.data, as.data + as.count), ier};
}

TEST(Algorithms_LinearSolver, table) {
    struct Case {
        const char *name;
        std::vector<float> r, a; // a column by column
        int m, n;
        std::vector<float> x; // expected solutions
        int ier;
    } const cases[] = {
        {"one unknown divides", {6, -9, 1.5f}, {3}, 1, 3, {2, -3, 0.5f}, 0},
        {"no unknowns", {4}, {0}, 0, 1, {4}, 0},
        // x + 2y = 5, 3x + 4y = 11 (columns {1, 3}, {2, 4})
        {"two by two", {5, 11}, {1, 3, 2, 4}, 2, 1, {1, 2}, 0},
    };
    for (const Case &c : cases) {
        const solved s = solve(c.r, c.a, c.m, c.n);
        EXPECT_EQ(s.ier, c.ier) << c.name;
        if (!c.x.empty()) {
            EXPECT_EQ(s.r, c.x) << c.name;
        }
    }
}

TEST(Algorithms_LinearSolver, mended_a_zero_pivot_reports_minus_one) {
    // A zero matrix stops at once with R unchanged.
    solved s = solve({1, 2}, {0, 0, 0, 0}, 2, 1);
    EXPECT_EQ(s.ier, -1);
    EXPECT_EQ(s.r, (std::vector<float>{1, 2}));
    // Row 2 is twice row 1 in powers of two: the remaining submatrix becomes
    // exactly 0 at the last step.
    s = solve({1, 2, 3}, {4, 8, 1, 2, 4, 1, 1, 2, 1}, 3, 1);
    EXPECT_EQ(s.ier, -1);
}

TEST(Algorithms_LinearSolver, first_of_equal_pivots_wins) {
    // The first step's column exchange lands in A(1, 1), the second's in A(2, 2).
    // Magnitude 5 at (3, 1) and at (1, 2): column-major order meets (3, 1)
    // first, so no exchange.
    solved s = solve({1, 2, 3}, {1, 0, -5, 5, 1, 0, 0, 2, 1}, 3, 1);
    EXPECT_EQ(s.a[0], 0.0f);
    // At (1, 2) and (2, 3): (1, 2) first, one column over.
    s = solve({1, 2, 3}, {1, 0, 0, -5, 1, 0, 0, 5, 1}, 3, 1);
    EXPECT_EQ(s.a[0], 1.0f);
    // Later steps go by rows: 2 at (2, 3) comes before 2 at (3, 2).
    s = solve({1, 2, 3}, {10, 0, 0, 0, 1, 2, 0, 2, 1}, 3, 1);
    EXPECT_EQ(s.a[0], 0.0f);
    EXPECT_EQ(s.a[4], 1.0f);
    for (const float x : s.r)
        EXPECT_TRUE(std::isfinite(x));
}

TEST(Algorithms_LinearSolver, several_right_hand_sides_equal_single_solves) {
    const std::vector<float> a = {4, -2, 1, 3, 6, -1, 2, 1, 5};
    const std::vector<float> b = {1, 2, 3, -4, 0.5f, 7, 9, -1, 2};
    const solved all = solve(b, a, 3, 3);
    EXPECT_EQ(all.ier, 0);
    for (int j = 0; j < 3; ++j) {
        const std::vector<float> one(b.begin() + 3 * j, b.begin() + 3 * j + 3);
        const solved s = solve(one, a, 3, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.r[std::size_t(i)], all.r[std::size_t(3 * j + i)]) << j << " " << i;
    }
}

TEST(Algorithms_LinearSolver, reads_the_matrix_column_by_column) {
    // The transpose of a non-symmetric matrix solves the transposed system.
    const std::vector<float> a = {2, 1, 0, -1, 3, 1, 4, 0, 5};
    std::vector<float> t(9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[std::size_t(c * 3 + r)] = a[std::size_t(r * 3 + c)];
    const std::vector<float> b = {1, -2, 3};
    for (const auto &m : {a, t}) {
        const std::vector<double> x = double_solve(m, b, 3);
        const solved s = solve(b, m, 3, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s.r[std::size_t(i)], x[std::size_t(i)], 1e-5) << i;
    }
}

TEST(Algorithms_LinearSolver, a_rounding_small_pivot_warns_and_completes) {
    // 2x + y = 3, x + 0.50000012 y = 1.5000001: the second pivot is about 1e-7,
    // below 1e-6 times the greatest magnitude 2.
    const solved s = solve({3, 1.5000001f}, {2, 1, 1, 0.50000012f}, 2, 1);
    EXPECT_EQ(s.ier, 1);
    EXPECT_TRUE(std::isfinite(s.r[0]) && std::isfinite(s.r[1]));
    EXPECT_NEAR(2 * s.r[0] + s.r[1], 3, 1e-4);
    // The tolerance is relative to the greatest magnitude passed in.
    EXPECT_EQ(solve({1, 1}, {3, 0, 0, 2}, 2, 1).ier, 0);
    EXPECT_EQ(solve({1, 1}, {3, 0, 0, 2}, 2, 1, 0.9f).ier, 1);
}

TEST(Algorithms_LinearSolver, random_system_matches_double_precision) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> v(-1, 1);
    const int m = 16;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<float> a(m * m), b(m);
        for (float &x : a)
            x = v(rng);
        for (int i = 0; i < m; ++i)
            a[std::size_t(i * m + i)] += 8; // well conditioned
        for (float &x : b)
            x = 10 * v(rng);
        const std::vector<double> x = double_solve(a, b, m);
        const solved s = solve(b, a, m, 1);
        EXPECT_EQ(s.ier, 0);
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(s.r[std::size_t(i)], x[std::size_t(i)],
                        1e-3 * std::fabs(x[std::size_t(i)]) + 1e-6);
    }
}

TEST(Algorithms_LinearSolver, short_stores_are_refused) {
    fstore r = store_of<float>({1, 2}), a = store_of<float>({1, 0, 0});
    int ier = 0;
    EXPECT_THROW(solve_linear_full_pivot(r, a, 2, 1, 1e-6f, ier), qor::IndexError);
    fstore a4 = store_of<float>({1, 0, 0, 1});
    EXPECT_THROW(solve_linear_full_pivot(r, a4, 2, 2, 1e-6f, ier), qor::IndexError);
    EXPECT_EQ(r.data[0], 1.0f);
}

} // namespace
