#include "algorithms/filters/soft_focus_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_SoftFocusFilter, softness_and_half_size_limits) {
    std::mt19937 rng(3);
    const int nx = 15, ny = 11;
    const float_store d0 = samples::random_image(nx, ny, rng, 1, 100);
    const bool_store b = samples::random_mask(nx, ny, rng, 0.2), r = filled(nx, ny, true);
    auto run = [&](int h, float softness) {
        float_store d = copy_of(d0);
        soft_focus_filter(d, b, r, 1, h, softness);
        return d;
    };
    EXPECT_TRUE(same_bits(run(3, 0.0f), d0));
    EXPECT_TRUE(same_bits(run(3, -0.1f), d0));
    EXPECT_TRUE(same_bits(run(3, 1.5f), run(3, 1.0f)));
    EXPECT_FALSE(same_bits(run(499, 1.0f), d0));
    EXPECT_TRUE(same_bits(run(500, 1.0f), d0));
    EXPECT_TRUE(same_bits(run(0, 1.0f), d0));
}

TEST(Algorithms_SoftFocusFilter, a_constant_positive_image_stays) {
    float_store d = filled(12, 9, 42.0f);
    soft_focus_filter(d, filled(12, 9, false), filled(12, 9, true), 2, 4, 0.8f);
    for (std::uint64_t k = 0; k < d.count; ++k)
        EXPECT_NEAR(d.data[k], 42.0f, 42 * 1e-6);
}

TEST(Algorithms_SoftFocusFilter, bright_pixels_spread_further_than_a_plain_mean) {
    // The weights grow with the values, so a bright pixel pulls its dark
    // neighbours up more than their share of the kernel.
    float_store d = filled(11, 11, 1.0f);
    d(5, 5) = 100;
    soft_focus_filter(d, filled(11, 11, false), filled(11, 11, true), 1, 2, 1.0f);
    EXPECT_GT(d(6, 5), 50.0f);
}

TEST(Algorithms_SoftFocusFilter, skipped_pixels_enter_the_means) {
    float_store d = filled(9, 9, 10.0f);
    bool_store b = filled(9, 9, false);
    b(4, 4) = true;
    float_store brighter = copy_of(d);
    brighter(4, 4) = 80; // background, yet it lights its neighbours
    soft_focus_filter(d, b, filled(9, 9, true), 1, 2, 1.0f);
    soft_focus_filter(brighter, b, filled(9, 9, true), 1, 2, 1.0f);
    EXPECT_GT(brighter(5, 4), d(5, 4) + 1);
    EXPECT_EQ(brighter(4, 4), 80.0f);
}

TEST(Algorithms_SoftFocusFilter, mended_zero_weights_keep_the_input) {
    // A column of zeros has no weight along the columns; an image without a
    // positive value has no scale and stays as it is.
    float_store d = filled(9, 7, 5.0f);
    for (int y = 0; y < 7; ++y)
        d(3, y) = 0;
    soft_focus_filter(d, filled(9, 7, false), filled(9, 7, true), 1, 2, 1.0f);
    for (std::uint64_t k = 0; k < d.count; ++k)
        EXPECT_TRUE(std::isfinite(d.data[k]));
    EXPECT_GT(d(3, 3), 0.0f); // its row neighbours still light it
    const float_store negative = filled(9, 7, -2.0f), zero = filled(9, 7, 0.0f);
    for (const float_store *d0 : {&negative, &zero}) {
        float_store e = copy_of(*d0);
        soft_focus_filter(e, filled(9, 7, false), filled(9, 7, true), 1, 2, 1.0f);
        EXPECT_TRUE(same_bits(e, *d0));
    }
}

} // namespace
