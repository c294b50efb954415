#include "algorithms/core/random_numbers.h"

#include "plain_noise.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Algorithms_ParkMiller, first_steps_from_one) {
    double s = 1;
    const double states[] = {16807, 282475249, 1622650073};
    for (double want : states) {
        const double u = park_miller_step(s);
        EXPECT_EQ(s, want);
        EXPECT_EQ(u, want * 4.656612873077393e-10);
    }
    double zero = 0;
    EXPECT_EQ(park_miller_step(zero), 0.0);
    EXPECT_EQ(zero, 0.0);
}

TEST(Algorithms_FillDeviates, equal_the_plain_steps_for_any_state) {
    // Whole states take the integer stream, the others the double form; both
    // must give the plain sequence and the same final state.
    for (double start : {1.0, 12345.0, 2147483646.0, 0.0, 0.5, 3.0e9}) {
        double s = start, p = start;
        std::vector<double> u(1001);
        fill_uniform(u, s);
        EXPECT_EQ(u, plain::uniform(u.size(), p)) << start;
        EXPECT_EQ(s, p) << start;
        std::vector<double> g(777);
        fill_gaussian(g, s);
        EXPECT_EQ(g, plain::gaussian(g.size(), p)) << start;
        EXPECT_EQ(s, p) << start;
    }
}

TEST(Algorithms_FillDeviates, clamp_rounding_and_order) {
    double s = 0; // a frozen state: every uniform value is the lower clamp
    std::vector<double> u(2);
    fill_uniform(u, s);
    EXPECT_EQ(u[0], double(float(1e-10)));
    s = 1;
    fill_uniform(u, s);
    EXPECT_EQ(u[0], double(float(16807 * 4.656612873077393e-10)));
    EXPECT_EQ(u[1], double(float(282475249 * 4.656612873077393e-10)));
    // u1 from the first step, u2 from the second.
    s = 1;
    std::vector<double> g(1);
    fill_gaussian(g, s);
    EXPECT_EQ(g[0], double(2.3230478763580322f));
    EXPECT_EQ(s, 282475249);
    fill_gaussian(std::span<double>(), s); // no values: no steps
    EXPECT_EQ(s, 282475249);
}

TEST(Algorithms_FillDeviates, gaussian_moments) {
    double s = 4242;
    std::vector<double> g(1000000);
    fill_gaussian(g, s);
    double sum = 0, sq = 0;
    for (double x : g) {
        sum += x;
        sq += x * x;
    }
    const double mean = sum / double(g.size());
    EXPECT_NEAR(mean, 0.0, 0.003);
    EXPECT_NEAR(sq / double(g.size()) - mean * mean, 0.5, 0.005);
}

} // namespace
