#include "algorithms/filters/speckle_filters.h"

#include "algorithms/core/gauss_filter.h"
#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_SpeckleCellFilter, square_window_and_spatial_scale_of_each_diameter) {
    // A row of two processed pixels `gap` apart (the pixels between them are
    // background): the first becomes w v / (1 + w) with w = s exp(-K v^2),
    // K = (1 + s) / (2 s v^2), while the other lies in its square window.
    struct Case {
        float diameter;
        int gap;
        double scale; // 2^(2R + 1); 0: outside the window
    } const cases[] = {{3.001f, 1, 32}, {3.001f, 2, 32}, {3.001f, 3, 0},
                       {1.0f, 1, 8},    {1.0f, 2, 0},    {0.3f, 1, 0}};
    const float v = 6.0f;
    for (const Case &c : cases) {
        const int nx = c.gap + 1;
        float_store d = filled(nx, 1, 0.0f);
        d(c.gap, 0) = v;
        bool_store b = filled(nx, 1, true), r = filled(nx, 1, true);
        b(0, 0) = b(c.gap, 0) = false;
        speckle_cell_filter(d, b, r, c.diameter, 1);
        double expected = 0;
        if (c.scale > 0) {
            const double s = std::exp(-c.gap * c.gap / c.scale);
            const double w = s * std::exp(-(1 + s) / (2 * s));
            expected = w * v / (1 + w);
        }
        EXPECT_NEAR(d(0, 0), expected, 1e-6) << c.diameter << " gap " << c.gap;
    }
}

TEST(Algorithms_SpeckleCellFilter, no_iterations_change_nothing) {
    std::mt19937 rng(5);
    const float_store d0 = samples::random_image(9, 8, rng);
    float_store d = copy_of(d0);
    speckle_cell_filter(d, filled(9, 8, false), filled(9, 8, true), 5.0f, 0);
    EXPECT_TRUE(same_bits(d, d0));
}

TEST(Algorithms_SpeckleVarianceFilter, window_is_the_circle_of_the_diameter) {
    // Two processed pixels `gap` apart with noise factor 0: where the other
    // one is in the circle the local variance is positive and the first pixel
    // keeps its value; where it is not, the first takes its smoothed value.
    struct Case {
        float diameter;
        int gap;
        bool inside;
    } const cases[] = {{3.001f, 1, true}, {3.001f, 2, false}, {5.001f, 2, true}};
    for (const Case &c : cases) {
        const int nx = c.gap + 1;
        float_store d = filled(nx, 1, 0.0f);
        d(0, 0) = 10;
        d(c.gap, 0) = 30;
        bool_store b = filled(nx, 1, true), r = filled(nx, 1, true);
        b(0, 0) = b(c.gap, 0) = false;
        float_store smoothed = copy_of(d);
        gauss_filter(smoothed, b, r, 1, c.diameter);
        speckle_variance_filter(d, b, r, c.diameter, 0.0f);
        EXPECT_NEAR(d(0, 0), c.inside ? 10.0f : smoothed(0, 0), 1e-5) << c.diameter << " " << c.gap;
        EXPECT_NE(smoothed(0, 0), 10.0f);
    }
}

TEST(Algorithms_SpeckleVarianceFilter, noise_factor_zero_keeps_the_data) {
    std::mt19937 rng(7);
    const float_store d0 = samples::random_image(13, 11, rng, 5, 50);
    float_store d = copy_of(d0);
    speckle_variance_filter(d, filled(13, 11, false), filled(13, 11, true), 3.001f, 0.0f);
    for (std::uint64_t k = 0; k < d.count; ++k)
        EXPECT_NEAR(d.data[k], d0.data[k], 1e-5 * d0.data[k]);
}

TEST(Algorithms_SpeckleVarianceFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(9);
    // Whole numbers, so that the sum is exactly 0.
    float_store zero_mean(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x) {
            zero_mean(x, y) = float(int(rng() % 19) - 9);
            zero_mean(11 - x, y) = -zero_mean(x, y);
        }
    const float_store flat = filled(12, 9, 4.5f), some = samples::random_image(12, 9, rng);
    struct Case {
        const float_store &d0;
        float diameter;
    } const cases[] = {{zero_mean, 5.001f}, {flat, 5.001f}, {some, -0.6f}, {some, -7.0f}};
    for (const Case &c : cases) {
        float_store d = copy_of(c.d0);
        speckle_variance_filter(d, filled(12, 9, false), filled(12, 9, true), c.diameter, 0.7f);
        EXPECT_TRUE(same_bits(d, c.d0)) << c.diameter;
    }
}

} // namespace
