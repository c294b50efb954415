#include "fenwa/lsq_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

using fenwa::sample_point;

TEST(Fenwa_GradientFit, five_samples_of_a_plane_give_its_coefficients) {
    const std::vector<sample_point> p = {{0, 0}, {1, 0}, {0, 1}, {2, 3}, {-1, 4}};
    std::vector<double> z;
    for (const auto &q : p)
        z.push_back(1 + 2 * q.first + 3 * q.second);
    std::vector<double> c;
    ASSERT_TRUE(fenwa::gradient_fit().fit(p, z, c));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 1, 1e-12);
    EXPECT_NEAR(c[1], 2, 1e-12);
    EXPECT_NEAR(c[2], 3, 1e-12);
}

TEST(Fenwa_GradientFit, singular_samples_fail_and_leave_c_zero) {
    // Equal x: the x column is a multiple of the constant one; no samples at all.
    const std::vector<std::vector<sample_point>> cases = {{{2, 0}, {2, 1}, {2, 5}, {2, -3}}, {}};
    for (const auto &p : cases) {
        std::vector<double> z(p.size(), 4.0), c = {7, 7, 7};
        EXPECT_FALSE(fenwa::gradient_fit().fit(p, z, c));
        EXPECT_EQ(c, std::vector<double>(3, 0.0));
    }
}

TEST(Fenwa_LsqFit, recovers_a_noisy_quadratic_surface) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-5, 5);
    std::normal_distribution<double> noise(0, 0.01);
    const double truth[6] = {0.5, -1.25, 2, 0.125, -0.3, 0.7};
    std::vector<sample_point> p;
    std::vector<double> z;
    for (int i = 0; i < 60; ++i) {
        const sample_point q{u(rng), u(rng)};
        double v = 0;
        for (int k = 0; k < 6; ++k)
            v += truth[k] * fenwa::quadratic_basis(k, q);
        p.push_back(q);
        z.push_back(v + noise(rng));
    }
    const fenwa::lsq_fit f(fenwa::quadratic_basis, 6);
    std::vector<double> c;
    ASSERT_TRUE(f.fit(p, z, c));
    double worst_err = 0;
    for (int k = 0; k < 6; ++k)
        worst_err = std::max(worst_err, std::fabs(c[k] - truth[k]));
    int worst = -2;
    const double r = f.residual(p, z, c, worst);
    std::printf("quadratic fit: largest coefficient error %.2e, residual %.4f (noise 0.01)\n",
                worst_err, r);
    EXPECT_LT(worst_err, 0.01);
    EXPECT_NEAR(r, 0.01, 0.004);
    EXPECT_GE(worst, 0);
}

TEST(Fenwa_LsqFit, residual_divides_by_n_minus_m_minus_1_only_when_positive) {
    const fenwa::lsq_fit f(fenwa::quadratic_basis, 6);
    const std::vector<double> c(6, 0.0); // the fit is zero: every deviation is z
    for (int n : {7, 8}) {
        std::vector<sample_point> p(std::size_t(n), {0, 0});
        std::vector<double> z(std::size_t(n), 1.0);
        z[2] = 3.0;
        z[5] = -3.0; // equal magnitude later: the first stays the worst
        const double s = (n - 2) * 1.0 + 9 + 9;
        int worst = -2;
        const double r = f.residual(p, z, c, worst);
        EXPECT_DOUBLE_EQ(r, n == 7 ? std::sqrt(s) : std::sqrt(s / 1.0)) << n;
        EXPECT_EQ(worst, 2);
    }
    int worst = 5;
    EXPECT_EQ(f.residual({}, {}, c, worst), 0.0);
    EXPECT_EQ(worst, -1);
}

TEST(Fenwa_QuadraticBasis, gives_the_six_terms_and_one_beyond) {
    const sample_point q{2, 3};
    const double want[8] = {1, 2, 3, 4, 9, 6, 1, 1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fenwa::quadratic_basis(k, q), want[k]) << k;
}
