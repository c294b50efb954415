/*
 * Tests the dense matrix inverses, the matrix-vector product and the least-squares solvers. Tables
 * of function pointers run the same cases through functions with one signature; results are
 * checked against known answers, a multiplication back to the identity, or a separate elimination
 * written in the test. Outputs are filled with marker values beforehand, so the tests also see
 * whether a refused input leaves them alone. Square matrices are stored row by row, but design
 * matrices column by column, one column per parameter.
 */
#include "algorithms/core/least_squares.h"

#include "api/generic_error.h"
#include "lane_width_limit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using matrix = std::vector<double>;

// Row-major product of two n x n matrices.
matrix multiply(const matrix &a, const matrix &b, int n) {
    matrix c(a.size(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                c[i * n + j] += a[i * n + k] * b[k * n + j];
    return c;
}

void expect_identity(const matrix &m, int n, double tol, const char *name) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(m[i * n + j], i == j ? 1.0 : 0.0, tol)
                << name << " (" << i << ", " << j << ")";
}

// A random 6 x 6 matrix made well conditioned by a heavy diagonal; symmetric
// when asked (the normal matrices are).
matrix random_matrix(int n, bool symmetric, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    matrix m(n * n);
    for (double &v : m)
        v = d(rng);
    for (int i = 0; i < n; ++i) {
        // The diagonal ends up at n - 1 or more, while the other n - 1 entries of a row have sizes
        // of at most 1, so the diagonal dominates and the inverse is well behaved.
        m[i * n + i] += n;
        if (symmetric)
            for (int j = 0; j < i; ++j)
                m[j * n + i] = m[i * n + j];
    }
    return m;
}

using inverter = bool (*)(std::span<const double>, int, std::span<double>);

// Pairs a function with the name that failure messages print, since a bare pointer would not tell
// which one failed.
struct Inverter {
    const char *name;
    inverter invert;
};
const Inverter inverters[] = {{"invert_matrix", invert_matrix},
                              {"invert_by_elimination", invert_by_elimination}};

TEST(Algorithms_Inverse, random_well_conditioned_6x6_times_its_inverse_is_the_identity) {
    for (const Inverter &inv : inverters)
        for (bool symmetric : {false, true}) {
            const matrix a = random_matrix(6, symmetric, 17);
            matrix b(36);
            ASSERT_TRUE(inv.invert(a, 6, b)) << inv.name;
            expect_identity(multiply(a, b, 6), 6, 1e-10, inv.name);
        }
}

TEST(Algorithms_Inverse, zero_pivots_singular_matrices_and_aliasing) {
    struct Case {
        const char *name;
        int n;
        matrix a;
        bool ok;
        matrix want; // when ok
    };
    // The failing cases reach a zero pivot in different ways. In {1, 2, 2, 4} it appears only at
    // the end, as 4 - 2 * 2 = 0, when an inverse that writes as it goes would already have changed
    // its output.
    const Case cases[] = {
        {"swap matrix: repaired zero pivot, its own inverse", 2, {0, 1, 1, 0}, true, {0, 1, 1, 0}},
        {"zero first pivot, 3 x 3",
         3,
         {0, 2, 0, 2, 0, 0, 0, 0, 4},
         true,
         {0, 0.5, 0, 0.5, 0, 0, 0, 0, 0.25}},
        {"zero column", 3, {1, 0, 2, 3, 0, 4, 5, 0, 6}, false, {}},
        {"no later row repairs the pivot", 2, {0, 1, 0, 1}, false, {}},
        {"last pivot 0", 2, {1, 2, 2, 4}, false, {}},
    };
    for (const Inverter &inv : inverters)
        for (const Case &c : cases) {
            // -7 appears in none of the expected inverses, so a failed call that writes anything
            // else is noticed.
            matrix out(c.a.size(), -7.0);
            EXPECT_EQ(inv.invert(c.a, c.n, out), c.ok) << inv.name << ": " << c.name;
            if (c.ok) {
                for (std::size_t k = 0; k < out.size(); ++k)
                    EXPECT_DOUBLE_EQ(out[k], c.want[k]) << inv.name << ": " << c.name;
            } else {
                EXPECT_EQ(out, matrix(c.a.size(), -7.0)) << inv.name << ": written on failure";
            }

            // Input and output in one array.
            matrix same = c.a;
            EXPECT_EQ(inv.invert(same, c.n, same), c.ok) << inv.name << ": " << c.name;
            // The in-place result must equal the separate one exactly, with no tolerance. After a
            // failure the shared array is not compared.
            if (c.ok) {
                EXPECT_EQ(same, out) << inv.name << ": " << c.name;
            }
        }

    matrix one{4}, out{0};
    // The two functions differ at order 1: invert_matrix returns false, while
    // invert_by_elimination gives 1 / 4 = 0.25. Code that swaps one for the other has to mind
    // this.
    EXPECT_FALSE(invert_matrix(one, 1, out)) << "1 x 1 is refused";
    EXPECT_TRUE(invert_by_elimination(one, 1, out));
    EXPECT_EQ(out[0], 0.25);
    // Three entries for a 2 x 2 matrix raise an error, unlike a singular matrix, which is reported
    // by the return value.
    EXPECT_THROW(invert_matrix(matrix{1, 0, 0}, 2, out), qor::IndexError);
}

// The 7 x 7 elimination in lanes against the plain one (lanes capped), bit for
// bit and in the failures: random matrices, zero pivots that a later row
// repairs or none does, a last pivot 0, -0, infinities and NaN, in place too.
TEST(Algorithms_Inverse, seven_by_seven_lanes_are_the_plain_elimination) {
    // Comparing bits tells -0 from 0, which == would not. Any NaN matches any other, so sign and
    // payload of a NaN are left open.
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
               (std::isnan(a) && std::isnan(b));
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> entry(0, 48);
    // Builds one test matrix. Even kinds start symmetric, and kinds 0 and 1 pass through the
    // switch unchanged. Kinds 5 to 7 draw positions from the shared rng, so their matrices depend
    // on the order of the calls as well as on the seed.
    const auto variant = [&](int kind, unsigned seed) {
        matrix m = random_matrix(7, kind % 2 == 0, seed);
        switch (kind) {
        case 2: // zero pivots, repaired by a later row
            // m[0] is the very first pivot and is zero before any elimination. The two zeros in
            // column 2 are altered by the earlier steps when those subtract multiples of rows 0
            // and 1.
            m[0] = 0, m[2 * 7 + 2] = 0, m[3 * 7 + 2] = 0;
            break;
        case 3: // a zero column: no row repairs it
            for (int r = 0; r < 7; ++r)
                m[r * 7 + 4] = 0;
            break;
        case 4: // the last row a copy of another: the last pivot 0 or near it
            for (int c = 0; c < 7; ++c)
                m[6 * 7 + c] = m[2 * 7 + c];
            break;
        case 5:
            m[entry(rng)] = -0.0, m[entry(rng)] = -0.0, m[entry(rng)] = 0.0;
            break;
        case 6:
            m[entry(rng)] = seed % 2 ? inf : -inf;
            break;
        case 7:
            m[entry(rng)] = nan;
            break;
        case 8: // an integer matrix, exact cancellations
            // Entries become small whole numbers, up to 4 in size off the diagonal and 24 to 32 on
            // it, so differences can cancel to exactly 0.
            for (double &v : m)
                v = std::round(4 * v);
            break;
        }
        return m;
    };
    int solved = 0, refused = 0;
    for (int kind = 0; kind < 9; ++kind)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            const matrix a = variant(kind, seed);
            const std::string name =
                "kind " + std::to_string(kind) + ", seed " + std::to_string(seed);
            matrix lanes(49, -7.0), lanes_in_place = a;
            const bool lanes_ok = invert_by_elimination(a, 7, lanes);
            // Input and output are one array here, and the call must report the same success or
            // failure as the one with a separate output.
            EXPECT_EQ(invert_by_elimination(lanes_in_place, 7, lanes_in_place), lanes_ok) << name;
            // Has to come after both runs in lanes, which must not be capped. Its scope ends with
            // the iteration, before the next seed runs in lanes again.
            const lane_width_limit plain_only(4);
            matrix plain(49, -7.0);
            ASSERT_EQ(invert_by_elimination(a, 7, plain), lanes_ok) << name;
            (lanes_ok ? solved : refused) += 1;
            // The outputs are compared after failures too: both began as -7, so either version
            // writing something the other does not shows up. The in-place array began as a copy of
            // the input and is compared only on success.
            for (int k = 0; k < 49; ++k) {
                EXPECT_TRUE(same(lanes[k], plain[k])) << name << " entry " << k;
                if (lanes_ok) {
                    EXPECT_TRUE(same(lanes_in_place[k], plain[k])) << name << " in place " << k;
                }
            }
        }
    // Keeps the comparison from becoming empty: out of 9 * 40 = 360 matrices enough must be solved
    // and enough refused. The zero column of kind 3 alone accounts for 40 singular ones.
    EXPECT_GT(solved, 200);
    EXPECT_GT(refused, 30);
}

TEST(Algorithms_MatVecMul, row_times_vector) {
    const matrix a{1, 2, 3, 4};
    std::vector<double> r{-1, -1};
    // Row by row: 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 * 6 = 39.
    mat_vec_mul(a, std::vector<double>{5, 6}, 2, r);
    EXPECT_EQ(r, (std::vector<double>{17, 39}));
    mat_vec_mul(a, std::vector<double>{5, 6}, 0, r);
    EXPECT_EQ(r, (std::vector<double>{17, 39})) << "n < 1 writes nothing";
}

using solver = bool (*)(std::span<const double>, std::span<const double>, int, int,
                        std::span<double>);

// A consistent system of 4 equations in 3 parameters with independent columns,
// stored column by column: x = (1, -2, 0.5).
const matrix design_4x3 = {1, 1, 1, 1, /**/ 0, 1, 2, 3, /**/ 2, -1, 0.5, 4};
// Each entry is one equation multiplied out with x, term by term: the third is 1 * 1 + 2 * (-2) +
// 0.5 * 0.5 = -2.75.
const std::vector<double> rhs_4x3 = {1 + 0 + 1, 1 - 2 - 0.5, 1 - 4 + 0.25, 1 - 6 + 2};

TEST(Algorithms_LeastSquares, consistent_systems_are_solved) {
    struct Case {
        const char *name;
        solver solve;
        int params, equations;
        matrix design;
        std::vector<double> rhs, want;
        double tol;
    };
    // A tolerance of 0 demands the exact result, which small whole numbers allow. For the line the
    // determinant is 3 * 5 - 3 * 3 = 6, giving (6 * 5 - 3 * 8) / 6 = 1 and (3 * 8 - 3 * 6) / 6 =
    // 1; for the constant it is 12 / 4 = 3.
    const Case cases[] = {
        {"fit, 4 x 3", fit_linear_least_squares, 3, 4, design_4x3, rhs_4x3, {1, -2, 0.5}, 1e-12},
        {"normal equations, 4 x 3",
         solve_normal_equations,
         3,
         4,
         design_4x3,
         rhs_4x3,
         {1, -2, 0.5},
         1e-12},
        // Two parameters: Cramer's rule on N = [[3, 3], [3, 5]], r = [6, 8].
        {"fit, line", fit_linear_least_squares, 2, 3, {1, 1, 1, 0, 1, 2}, {1, 2, 3}, {1, 1}, 0},
        {"normal equations, line",
         solve_normal_equations,
         2,
         3,
         {1, 1, 1, 0, 1, 2},
         {1, 2, 3},
         {1, 1},
         0},
        // One parameter: the least-squares constant.
        {"fit, constant", fit_linear_least_squares, 1, 4, {1, 1, 1, 1}, {1, 2, 3, 6}, {3}, 0},
        {"least_squares_solve, 4 x 3",
         least_squares_solve,
         3,
         4,
         design_4x3,
         rhs_4x3,
         {1, -2, 0.5},
         1e-12},
    };
    for (const Case &c : cases) {
        // Starting from NaN makes a parameter that was not written fail the comparison, whatever
        // the tolerance.
        std::vector<double> x(c.params, NAN);
        ASSERT_TRUE(c.solve(c.design, c.rhs, c.params, c.equations, x)) << c.name;
        for (int k = 0; k < c.params; ++k)
            EXPECT_NEAR(x[k], c.want[k], c.tol) << c.name << ", parameter " << k;
    }
}

TEST(Algorithms_LeastSquares, failures_leave_the_solution_untouched) {
    struct Case {
        const char *name;
        solver solve;
        int params, equations;
        matrix design;
        std::vector<double> rhs;
    };
    // The singular designs have one column twice another. With (1, 2, 3) and (2, 4, 6), N = [[14,
    // 28], [28, 56]] and its determinant is 784 - 784 = 0 without rounding. One parameter is
    // refused by solve_normal_equations, though fit_linear_least_squares accepts it when N is not
    // 0.
    const Case cases[] = {
        {"fit, fewer equations than parameters",
         fit_linear_least_squares,
         3,
         2,
         matrix(6, 1.0),
         {1, 2}},
        {"fit, no parameter", fit_linear_least_squares, 0, 2, {}, {1, 2}},
        {"fit, no equation", fit_linear_least_squares, 1, 0, {}, {}},
        {"fit, one parameter with N = 0", fit_linear_least_squares, 1, 3, {0, 0, 0}, {1, 2, 3}},
        {"fit, singular 3 x 3 normal matrix",
         fit_linear_least_squares,
         3,
         4,
         {1, 1, 1, 1, 0, 1, 2, 3, 0, 2, 4, 6},
         {1, 2, 3, 4}},
        {"fit, zero determinant", fit_linear_least_squares, 2, 3, {1, 2, 3, 2, 4, 6}, {1, 2, 3}},
        {"normal equations, one parameter", solve_normal_equations, 1, 3, {1, 1, 1}, {1, 2, 3}},
        {"normal equations, no equation", solve_normal_equations, 2, 0, {}, {}},
        {"normal equations, zero determinant",
         solve_normal_equations,
         2,
         3,
         {1, 2, 3, 2, 4, 6},
         {1, 2, 3}},
        {"normal equations, singular 3 x 3",
         solve_normal_equations,
         3,
         4,
         {1, 1, 1, 1, 0, 1, 2, 3, 0, 2, 4, 6},
         {1, 2, 3, 4}},
        {"least_squares_solve, no parameter", least_squares_solve, 0, 2, {}, {1, 2}},
        {"least_squares_solve, no equation", least_squares_solve, 2, 0, {}, {}},
        {"least_squares_solve, singular 2 x 2 (Cramer)",
         least_squares_solve,
         2,
         3,
         {1, 2, 3, 2, 4, 6},
         {1, 2, 3}},
        {"least_squares_solve, singular 3 x 3",
         least_squares_solve,
         3,
         4,
         {1, 1, 1, 1, 0, 1, 2, 3, 0, 2, 4, 6},
         {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // Four entries are more than any case has parameters, so a write just past the solution is
        // seen as well.
        std::vector<double> x(4, 42.0);
        EXPECT_FALSE(c.solve(c.design, c.rhs, c.params, c.equations, x)) << c.name;
        EXPECT_EQ(x, std::vector<double>(4, 42.0)) << c.name;
    }
}

TEST(Algorithms_LeastSquares, more_parameters_agree_with_a_direct_solve) {
    // Overdetermined random system: both solvers against the normal equations
    // solved by Gaussian elimination with partial pivoting.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-2, 2);
    const int p = 5, e = 12;
    matrix a(p * e);
    std::vector<double> b(e);
    for (double &v : a)
        v = d(rng);
    for (double &v : b)
        v = d(rng);
    // Row i holds the p products of column i of the design with the other columns, followed by its
    // product with b, hence the row length p + 1.
    matrix n(p * (p + 1), 0.0); // augmented normal system
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < p; ++j)
            for (int k = 0; k < e; ++k)
                n[i * (p + 1) + j] += a[i * e + k] * a[j * e + k];
        for (int k = 0; k < e; ++k)
            n[i * (p + 1) + p] += a[i * e + k] * b[k];
    }
    // Clears column c in the rows above the pivot as well as below it. The system ends up
    // diagonal, so no back substitution is needed and x[i] is the last entry of row i over its
    // diagonal.
    for (int c = 0; c < p; ++c) {
        int best = c;
        for (int r = c + 1; r < p; ++r)
            if (std::fabs(n[r * (p + 1) + c]) > std::fabs(n[best * (p + 1) + c]))
                best = r;
        for (int k = 0; k <= p; ++k)
            std::swap(n[c * (p + 1) + k], n[best * (p + 1) + k]);
        for (int r = 0; r < p; ++r) {
            if (r == c)
                continue;
            // Taken before the loop, because the loop overwrites n[r][c], from which the factor
            // comes.
            const double f = n[r * (p + 1) + c] / n[c * (p + 1) + c];
            for (int k = 0; k <= p; ++k)
                n[r * (p + 1) + k] -= f * n[c * (p + 1) + k];
        }
    }
    for (solver s : {fit_linear_least_squares, solve_normal_equations}) {
        std::vector<double> x(p);
        ASSERT_TRUE(s(a, b, p, e, x));
        for (int i = 0; i < p; ++i)
            EXPECT_NEAR(x[i], n[i * (p + 1) + p] / n[i * (p + 1) + i], 1e-12);
    }
}

TEST(Algorithms_LeastSquares, short_arrays_raise) {
    std::vector<double> x(3);
    // Each call shortens one array by a single entry: 11 design values instead of 12, then room
    // for 2 parameters instead of 3, then 3 right-hand sides instead of 4.
    EXPECT_THROW(fit_linear_least_squares(matrix(11, 1.0), rhs_4x3, 3, 4, x), qor::IndexError);
    EXPECT_THROW(fit_linear_least_squares(design_4x3, rhs_4x3, 3, 4, std::span(x).first(2)),
                 qor::IndexError);
    EXPECT_THROW(solve_normal_equations(design_4x3, std::span(rhs_4x3).first(3), 3, 4, x),
                 qor::IndexError);
}

} // namespace
