/*
 * Checks ldl_modify, which turns a packed L D L^T factor of A into that of A + sigma z z^T, in
 * float and double. factorise builds the packed factor of a small matrix, ldl_modify changes it in
 * place, and product multiplies it out again for comparison with the sum formed directly. The
 * pivot count ir goes in and out of the call, so the tests follow it together with the factor.
 */
#include "algorithms/core/ldl_modify.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int n = 4;
using matrix = std::array<std::array<double, n>, n>;

// L D L^T of a positive definite matrix, packed row by row.
template <class T> std::vector<T> factorise(const matrix &a) {
    matrix l{};
    std::array<double, n> d{};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k] * d[k];
            // The division needs d[j] > 0, which a positive definite matrix gives. The work stays
            // in double and is rounded to T only when packed.
            l[i][j] = s / d[j];
        }
        double s = a[i][i];
        for (int k = 0; k < i; ++k)
            s -= l[i][k] * l[i][k] * d[k];
        d[i] = s;
    }
    std::vector<T> p;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j)
            p.push_back(T(l[i][j]));
        p.push_back(T(d[i]));
    }
    return p;
}

// Undoes the packing: row i holds its i entries of L and then d[i], so the unit diagonal of L is
// not stored and has to be put back here.
template <class T> matrix product(const std::vector<T> &p) {
    matrix l{}, a{};
    std::array<double, n> d{};
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j)
            l[i][j] = p[k++];
        d[i] = p[k++];
        l[i][i] = 1;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < n; ++m)
                a[i][j] += l[i][m] * d[m] * l[j][m];
    return a;
}

template <class T> class Algorithms_LdlModify : public testing::Test {};
using precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(Algorithms_LdlModify, precisions);

TYPED_TEST(Algorithms_LdlModify, adds_a_rank_one_term) {
    using T = TypeParam;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (double sigma : {0.7, 2.5, -0.3, -0.05}) {
        matrix a{}, m{};
        for (auto &row : m)
            for (double &x : row)
                x = u(rng);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k < n; ++k)
                    a[i][j] += m[i][k] * m[j][k];
                // With 4 added to the diagonal no eigenvalue of A is below 4. The strongest
                // downdate, sigma = -0.3 with |z|^2 at most 4, takes away at most 1.2, so all
                // pivots survive and ir stays n.
                a[i][j] += i == j ? 4 : 0;
            }
        std::array<double, n> z;
        for (double &x : z)
            x = u(rng);
        std::vector<T> f = factorise<T>(a), zz(z.begin(), z.end()), w(n);
        int ir = n;
        ldl_modify<T>(f, n, zz, T(sigma), w, ir, T(0));
        EXPECT_EQ(ir, n);
        const matrix b = product(f);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double want = a[i][j] + sigma * z[std::size_t(i)] * z[std::size_t(j)];
                EXPECT_NEAR(b[i][j], want, 1e-5 * (1 + std::fabs(want))) << sigma;
            }
    }
}

TYPED_TEST(Algorithms_LdlModify, one_by_one_and_lost_pivots) {
    using T = TypeParam;
    std::vector<T> f = {2}, z = {1}, w(1);
    int ir = 1;
    // 2 - 3 * 1 = -1 is below zero, so the pivot is cut to exactly 0 and the count drops to 0; the
    // next call gives 0 + 0.5 * 2^2 = 2 and counts it again.
    ldl_modify<T>(f, 1, z, T(-3), w, ir, T(0));
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(ir, 0);
    z = {2};
    ldl_modify<T>(f, 1, z, T(0.5), w, ir, T(0));
    EXPECT_EQ(f[0], 2);
    EXPECT_EQ(ir, 1);

    // Taking away more than the identity holds keeps the factor semidefinite
    // and gives a pivot up; with the count negated (as a caller marks a lost
    // pivot), adding along the vector revives it.
    f = {1, 0, 1};
    z = {1, 0};
    w.resize(2);
    ir = 2;
    ldl_modify<T>(f, 2, z, T(-2), w, ir, T(0));
    EXPECT_EQ(ir, 1);
    EXPECT_GE(f[0], 0);
    EXPECT_GE(f[2], 0);
    z = {1, 0};
    ir = -ir;
    ldl_modify<T>(f, 2, z, T(1), w, ir, T(0));
    EXPECT_EQ(ir, 2);
    EXPECT_EQ(f, (std::vector<T>{1, 0, 1}));
    // Order 3 needs 6 packed entries and f holds 3.
    EXPECT_THROW(ldl_modify<T>(f, 3, z, T(1), w, ir, T(0)), qor::IndexError);
}

} // namespace
