#include "algorithms/filters/diffusion_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::nonzero;
using samples::same_bits;

TEST(Algorithms_DiffusionFilter, window_offsets_of_each_diameter) {
    // Lorentz weights with a huge K are all about 1: a unit spike spreads as
    // 1 / offsets over the circle.
    struct Case {
        int diameter, offsets;
    } const cases[] = {{3, 5}, {4, 13}, {5, 13}, {7, 29}};
    for (const Case &c : cases) {
        float_store d = filled(11, 11, 0.0f);
        d(5, 5) = 1;
        diffusion_filter(d, filled(11, 11, false), filled(11, 11, true), 1, 1e6f, 2, c.diameter);
        EXPECT_EQ(nonzero(d), c.offsets) << c.diameter;
        EXPECT_NEAR(d(5, 5), 1.0 / c.offsets, 1e-5) << c.diameter;
    }
}

TEST(Algorithms_DiffusionFilter, no_iterations_write_the_working_image_back) {
    std::mt19937 rng(3);
    const float_store d0 = samples::random_image(13, 9, rng, 20, 400);
    const bool_store b = samples::random_mask(13, 9, rng, 0.2);
    float_store d = copy_of(d0);
    diffusion_filter(d, b, filled(13, 9, true), 0, 2.0f, 1, 5);
    for (std::uint64_t k = 0; k < d.count; ++k)
        EXPECT_NEAR(d.data[k], d0.data[k], 1e-5 * d0.data[k]);
}

TEST(Algorithms_DiffusionFilter, every_kind_on_a_row_without_gradients_takes_the_plain_mean) {
    // A single row has no interior: every gradient is 0 and every weight alike.
    std::mt19937 rng(5);
    const float_store d0 = samples::random_image(17, 1, rng, 0, 100);
    for (int kind = 1; kind <= 5; ++kind) {
        float_store d = copy_of(d0);
        diffusion_filter(d, filled(17, 1, false), filled(17, 1, true), 1, 3.0f, kind, 5);
        for (int x = 0; x < 17; ++x) {
            double s = 0;
            int m = 0;
            for (int dx = -2; dx <= 2; ++dx)
                if (x + dx >= 0 && x + dx < 17) {
                    s += d0(x + dx, 0);
                    ++m;
                }
            EXPECT_NEAR(d(x, 0), s / m, 1e-4) << "kind " << kind << " x " << x;
        }
    }
}

TEST(Algorithms_DiffusionFilter, inverted_gradient_weights) {
    // 3 x 4 image, range 0 .. 256 (no scaling): the interior pixel (1, 1) holds
    // u and sees the gradient 4 t (its right column is t); the frame pixel
    // (0, 1) averages its cross of zeros and (1, 1): w u / (3 K + w), K = 2 the
    // weight of the flat frame pixels.
    struct Case {
        float t;
        double w;
    } const cases[] = {{1.0f, 0.25}, {0.1f, 2.0}};
    const float K = 2, u = 64;
    for (const Case &c : cases) {
        float_store d = filled(3, 4, 0.0f);
        d(2, 0) = d(2, 1) = d(2, 2) = c.t;
        d(1, 1) = u;
        d(2, 3) = 256;
        diffusion_filter(d, filled(3, 4, false), filled(3, 4, true), 1, K, 4, 3);
        EXPECT_NEAR(d(0, 1), c.w * u / (3 * K + c.w), 1e-5 * u) << c.t;
    }
}

TEST(Algorithms_DiffusionFilter, mended_kinds_without_weights_stay_finite) {
    // Kind 5 with no gradient in the interior (U = 0) weighs every pixel 1;
    // a kind outside 1 .. 5 changes nothing.
    float_store d = filled(3, 3, 0.0f);
    d(1, 1) = 5;
    float_store five = copy_of(d), six = copy_of(d);
    diffusion_filter(five, filled(3, 3, false), filled(3, 3, true), 1, 1.0f, 5, 3);
    EXPECT_NEAR(five(1, 1), 1.0, 1e-5);
    EXPECT_NEAR(five(0, 1), 5.0 / 4, 1e-5);
    for (int kind : {0, 6, -1}) {
        diffusion_filter(six, filled(3, 3, false), filled(3, 3, true), 1, 1.0f, kind, 3);
        EXPECT_TRUE(same_bits(six, d)) << kind;
    }
}

} // namespace
