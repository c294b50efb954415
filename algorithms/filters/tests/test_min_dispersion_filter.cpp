/*
 * Checks a filter that lays segments through a pixel at several angles and replaces the pixel by
 * the mean of the segment whose values scatter least. Hand-made images fix which segment must win,
 * and a step edge shows why the rule keeps edges sharp. The remaining tests pin down the input
 * that must leave the image as it was: steps or lengths out of range and pixels with too few
 * usable cells.
 */
#include "algorithms/filters/min_dispersion_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_MinDispersionFilter, the_least_scattered_segment_gives_the_mean) {
    // Only the centre pixel (4, 4) of a 9 x 9 image is looked at.
    struct Case {
        const char *name;
        int step;
        // The lambdas below capture nothing, so a plain function pointer can hold them.
        float (*value)(int x, int y);
        float centre;
    } const cases[] = {
        // Step 90: the row 162 .. 166 scatters less than the column.
        {"row", 90, [](int x, int y) { return float(x + 10 * y * y); }, 164},
        {"column", 90, [](int x, int y) { return float(y + 10 * x * x); }, 164},
        // Row 0 0 0 10 10 and column -10 -10 0 0 0 scatter alike: the row wins.
        {"tie", 90,
         [](int x, int y) {
             // The row is tested first, so the centre is 0 in both segments. Each has variance 24,
             // but the means are 4 and -4, so the sign of the result tells which one won.
             if (y == 4)
                 return x < 5 ? 0.0f : 10.0f;
             if (x == 4)
                 return y < 4 ? -10.0f : 0.0f;
             return 1000.0f * float(x * y);
         },
         4},
        // Step 45: the segment from window cell (0, 4) to (4, 0), where x + y
        // is constant; only x^2 varies along it (mean 18 over x = 2 .. 6).
        {"diagonal", 45, [](int x, int y) { return float(1000 * (x + y) + x * x); }, 8018},
    };
    for (const Case &c : cases) {
        float_store d(9, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                d(x, y) = c.value(x, y);
        min_dispersion_filter(d, filled(9, 9, false), filled(9, 9, true), 1, 5, c.step);
        EXPECT_EQ(d(4, 4), c.centre) << c.name;
    }
}

TEST(Algorithms_MinDispersionFilter, a_step_edge_stays_sharp) {
    std::mt19937 rng(3);
    float_store d(15, 11);
    // Every column is constant, so an upright segment scatters by 0 and its mean is the pixel's
    // own value, 5 or 105. A segment across the edge mixes both values and loses.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 15; ++x)
            d(x, y) = x < 7 ? 5.0f : 105.0f;
    const float_store d0 = copy_of(d);
    min_dispersion_filter(d, filled(15, 11, false), filled(15, 11, true), 2, 7, 10);
    EXPECT_TRUE(same_bits(d, d0));
}

TEST(Algorithms_MinDispersionFilter, mended_steps_without_directions_change_nothing) {
    std::mt19937 rng(5);
    const float_store d0 = samples::random_image(11, 9, rng);
    for (int step : {0, 181, -5, 1000}) {
        float_store d = copy_of(d0);
        min_dispersion_filter(d, filled(11, 9, false), filled(11, 9, true), 1, 5, step);
        EXPECT_TRUE(same_bits(d, d0)) << step;
    }
    // Length 1 holds a single cell, and 100 and -5 are out of range as well.
    for (int length : {1, 100, -5}) {
        float_store d = copy_of(d0);
        min_dispersion_filter(d, filled(11, 9, false), filled(11, 9, true), 1, length, 10);
        EXPECT_TRUE(same_bits(d, d0)) << length;
    }
}

TEST(Algorithms_MinDispersionFilter, mended_a_pixel_without_three_usable_cells_keeps_its_value) {
    // Isolated processed pixels, and the pixels of a two-pixel image.
    const bool_store b = samples::drawn(
        {".######", "#######", "#######", "###.###", "#######", "#######", "######."});
    float_store d = filled(7, 7, 7.0f);
    // The values differ from the surrounding 7, so any use of masked neighbours would show up.
    d(3, 3) = 99;
    d(0, 0) = -4;
    const float_store d0 = copy_of(d);
    min_dispersion_filter(d, b, filled(7, 7, true), 2, 5, 10);
    EXPECT_TRUE(same_bits(d, d0));
    // Even a window of 9 finds only two cells here, one short of the three needed.
    float_store two(2, 1);
    two(0, 0) = 1;
    two(1, 0) = 8;
    min_dispersion_filter(two, filled(2, 1, false), filled(2, 1, true), 1, 9, 45);
    EXPECT_EQ(two(0, 0), 1);
    EXPECT_EQ(two(1, 0), 8);
}

} // namespace
