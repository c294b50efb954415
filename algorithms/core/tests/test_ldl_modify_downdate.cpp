/*
 * Tests ldl_modify on 6 x 6 factors, mostly with downdates that keep, remove or would overshoot a
 * pivot. A reference matrix is changed directly by add_outer while the packed factor goes through
 * modify, and expect_factor_of multiplies the factor out and compares the two. The count ir
 * carries state between calls: a negative value going in marks a special step, and the value
 * coming out is the number of pivots left.
 */
#include "algorithms/core/ldl_modify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int n = 6;
using dense = std::vector<double>; // n x n, row-major

// Index into the packed lower triangle, valid for j <= i only: row i starts after the i(i+1)/2
// entries of the rows above, so at(2, 1) = 3 + 1 = 4 and the pivot of row 2 is at(2, 2) = 5.
std::size_t at(int i, int j) {
    return std::size_t(i) * (i + 1) / 2 + j;
}

// A random symmetric positive definite matrix M M^T + n I.
dense random_spd(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    dense m(n * n), a(n * n, 0.0);
    for (double &v : m)
        v = d(rng);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k)
                a[i * n + j] += m[i * n + k] * m[j * n + k];
            a[i * n + j] += i == j ? n : 0;
        }
    return a;
}

dense random_vector(unsigned seed, double scale) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-scale, scale);
    dense z(n);
    for (double &v : z)
        v = d(rng);
    return z;
}

// The packed L D L^T of a positive definite matrix.
template <class T> std::vector<T> factorise(const dense &a) {
    std::vector<double> f(n * (n + 1) / 2);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= f[at(i, k)] * f[at(j, k)] * f[at(k, k)];
            f[at(i, j)] = s / f[at(j, j)];
        }
        double s = a[i * n + i];
        for (int k = 0; k < i; ++k)
            s -= f[at(i, k)] * f[at(i, k)] * f[at(k, k)];
        f[at(i, i)] = s;
    }
    return std::vector<T>(f.begin(), f.end());
}

// Expands the factor to a full matrix. The lambda supplies the 1 on the diagonal and the 0 above
// it, because the packed diagonal holds D and at() has no slot for j > i.
template <class T> dense product(const std::vector<T> &f) {
    dense a(n * n, 0.0);
    const auto L = [&](int i, int j) { return i == j ? 1.0 : i > j ? double(f[at(i, j)]) : 0.0; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                a[i * n + j] += L(i, k) * double(f[at(k, k)]) * L(j, k);
    return a;
}

void add_outer(dense &a, double sigma, const dense &z) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i * n + j] += sigma * z[i] * z[j];
}

// z^T A^-1 z through the factor.
double inverse_norm(const dense &a, const dense &z) {
    const std::vector<double> f = factorise<double>(a);
    dense w = z;
    // Forward substitution for L w = z in place: w[k] with k < i is already final when row i uses
    // it. Since A^-1 = L^-T D^-1 L^-1, the wanted value is then the sum of w[i]^2 / d[i].
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < i; ++k)
            w[i] -= f[at(i, k)] * w[k];
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += w[i] * w[i] / f[at(i, i)];
    return s;
}

template <class T> class Algorithms_LdlModifyDowndate : public ::testing::Test {};
using precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Algorithms_LdlModifyDowndate, precisions);

// Gives ldl_modify its own copy of z in precision T and fresh work space, so a test can use the
// same z again for the reference matrix.
template <class T>
void modify(std::vector<T> &f, const dense &z, double sigma, int &ir, double eps) {
    std::vector<T> zt(z.begin(), z.end()), w(n);
    ldl_modify<T>(f, n, zt, T(sigma), w, ir, T(eps));
}

template <class T>
void expect_factor_of(const std::vector<T> &f, const dense &want, const char *name) {
    // The bound is absolute and multiplied by n below, which makes 1.2e-3 for float and 6e-11 for
    // double.
    const double tol = sizeof(T) == sizeof(float) ? 2e-4 : 1e-11;
    const dense got = product(f);
    for (int k = 0; k < n * n; ++k)
        EXPECT_NEAR(got[k], want[k], tol * n) << name << ", element " << k;
}

TYPED_TEST(Algorithms_LdlModifyDowndate, equals_the_factor_of_the_modified_matrix) {
    using T = TypeParam;
    for (unsigned seed : {1u, 2u, 3u}) {
        const dense a = random_spd(seed);
        const dense z = random_vector(seed + 10, 0.8);
        // Even sigma = -1 keeps the matrix positive definite: |z|^2 is at most 6 * 0.64 = 3.84,
        // while the eigenvalues of A are at least 6. Hence ir has to stay n.
        for (double sigma : {0.7, 25.0, -1.0}) {
            std::vector<T> f = factorise<T>(a);
            int ir = n;
            modify(f, z, sigma, ir, 0);
            dense want = a;
            add_outer(want, sigma, z);
            expect_factor_of(f, want, sigma > 0 ? "sigma > 0" : "sigma < 0");
            EXPECT_EQ(ir, n);
        }
    }
}

// A downdate flagged by a negative pivot count makes the matrix singular on
// purpose (its last pivot goes); the update after it brings the pivot back.
TYPED_TEST(Algorithms_LdlModifyDowndate, flagged_singular_downdate_then_revived) {
    using T = TypeParam;
    const dense a = random_spd(4);
    const dense z = random_vector(5, 1), y = random_vector(6, 1);
    // det(A + sigma z z^T) = det(A) (1 + sigma z^T A^-1 z), so this sigma makes the determinant
    // zero and the rank n - 1.
    const double sigma = -1 / inverse_norm(a, z);
    std::vector<T> f = factorise<T>(a);
    int ir = -n;
    modify(f, z, sigma, ir, 0);
    EXPECT_EQ(ir, n - 1);
    // An exact zero is asked for; a small remainder from rounding would not pass.
    EXPECT_EQ(f[at(n - 1, n - 1)], T(0));
    ir = -ir; // as the caller does after such a downdate
    modify(f, y, 0.5, ir, 0);
    EXPECT_EQ(ir, n);
    dense want = a;
    add_outer(want, sigma, z);
    add_outer(want, 0.5, y);
    expect_factor_of(f, want, "downdate and update");
}

TYPED_TEST(Algorithms_LdlModifyDowndate, a_downdate_past_singular_is_cut) {
    using T = TypeParam;
    // The identity less 4 e0 e0^T is indefinite: with eps 0 the pivot goes.
    std::vector<T> f(n * (n + 1) / 2, T(0));
    for (int i = 0; i < n; ++i)
        f[at(i, i)] = 1;
    dense z(n, 0.0);
    z[0] = 2;
    int ir = n;
    modify(f, z, -1, ir, 0);
    EXPECT_EQ(ir, n - 1);
    dense want(n * n, 0.0);
    // Only element (0, 0) changes: 1 - 4 = -3 is cut to 0, and the other five pivots stay 1.
    for (int i = 1; i < n; ++i)
        want[i * n + i] = 1;
    expect_factor_of(f, want, "cut");

    // sigma = 0 and a factor without pivots change nothing.
    const std::vector<T> before = f;
    modify(f, z, 0, ir, 0);
    EXPECT_EQ(f, before);
    int none = 0;
    modify(f, z, -1, none, 0);
    EXPECT_EQ(f, before);
}

TYPED_TEST(Algorithms_LdlModifyDowndate, one_by_one) {
    using T = TypeParam;
    struct Case {
        double a, z, sigma, want;
        int ir;
    };
    // In order: 2 + 1 = 3; 2 - 4 = -2, cut to 0; 2 - 2 = 0, which also loses the pivot; and 0 + 9
    // = 9, where the pivot is counted afterwards.
    const Case cases[] = {{2, 1, 1, 3, 1}, {2, 2, -1, 0, 0}, {2, 1, -2, 0, 0}, {0, 3, 1, 9, 1}};
    for (const Case &c : cases) {
        std::vector<T> f{T(c.a)}, z{T(c.z)}, w{T(0)};
        int ir = 1;
        ldl_modify<T>(f, 1, z, T(c.sigma), w, ir, T(0));
        EXPECT_EQ(f[0], T(c.want)) << c.a << " " << c.sigma;
        EXPECT_EQ(ir, c.ir);
    }
}

} // namespace
