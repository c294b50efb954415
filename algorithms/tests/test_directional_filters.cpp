/*
 * Checks the Gauss and median cores that filter an image in place along its rows, with an optional
 * extent across them. Each case builds a tiny image whose result can be worked out by hand,
 * filters it and reads a few pixels back, so the tables show where a window widens or a pass
 * starts to run.
 */
#include "algorithms/directional_filters.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_DirectionalGaussCore, half_width_of_each_row_diameter) {
    // A unit spike spreads along its row only, over 2 g + 1 pixels with the
    // taps exp(-(2 i / d)^2).
    struct Case {
        float d;
        int g;
    } const cases[] = {{1.0f, 2}, {5.0f, 5}, {20.0f, 10}, {3.001f, 3}};
    for (const Case &c : cases) {
        float_store d = filled(41, 5, 0.0f);
        d(20, 2) = 1;
        directional_gauss_core(d, filled(41, 5, false), filled(41, 5, true), 1, c.d, 0.0f);
        // The count covers the whole image, so it also fails if anything leaks into another row.
        EXPECT_EQ(samples::nonzero(d), 2 * c.g + 1) << c.d;
        // Dividing the outermost tap by the centre cancels any common normalisation. For d = 20
        // and g = 10, t is 1 and the ratio exp(-1) = 0.368.
        const double t = 2.0 * c.g / c.d;
        EXPECT_NEAR(d(20 + c.g, 2) / d(20, 2), std::exp(-t * t), 1e-5) << c.d;
    }
}

TEST(Algorithms_DirectionalGaussCore, the_column_pass_runs_above_half_a_pixel) {
    struct Case {
        float dx, dy;
        bool columns, any;
    } const cases[] = {{3, 0, false, true},
                       {3, 0.5f, false, true},
                       {3, 0.6f, true, true},
                       {0.0009f, 5, false, false}};
    // The pixel above the spike changes only if the column pass ran. In the last case the spike
    // must keep its 1 although dy is 5, so a tiny dx stops both passes.
    for (const Case &c : cases) {
        float_store d = filled(15, 15, 0.0f);
        d(7, 7) = 1;
        directional_gauss_core(d, filled(15, 15, false), filled(15, 15, true), 1, c.dx, c.dy);
        EXPECT_EQ(d(7, 6) != 0, c.columns) << c.dx << " " << c.dy;
        EXPECT_EQ(d(7, 7) != 1, c.any) << c.dx << " " << c.dy;
    }
}

TEST(Algorithms_DirectionalMedianCore, rectangle_of_length_and_width) {
    // Row 3 holds 1 9 2 and row 2 holds 8 8 8 above it: a row median gives 2,
    // the 3 x 3 window 8.
    struct Case {
        int length, width;
        float centre;
    } const cases[] = {{3, 0, 2}, {3, 1, 2}, {3, 2, 8}, {3, 3, 8}, {2, 2, 9}};
    // Widths 2 and 3 both give three rows: sorted, 1 2 8 8 8 8 8 8 9 has 8 in the middle. Length 2
    // must leave the 9 alone, whatever the width.
    for (const Case &c : cases) {
        float_store d = filled(7, 7, 0.0f);
        d(2, 3) = 1, d(3, 3) = 9, d(4, 3) = 2;
        d(2, 2) = d(3, 2) = d(4, 2) = 8;
        d(2, 4) = d(3, 4) = d(4, 4) = 8;
        directional_median_core(d, filled(7, 7, false), filled(7, 7, true), 1, c.length, c.width);
        EXPECT_EQ(d(3, 3), c.centre) << c.length << " " << c.width;
    }
}

TEST(Algorithms_DirectionalMedianCore, an_even_count_takes_the_lower_middle_value) {
    // Four processed values in the window: 1, 2, 5, 9.
    float_store d = filled(6, 1, 0.0f);
    d(0, 0) = 5, d(1, 0) = 9, d(2, 0) = 1, d(3, 0) = 2;
    bool_store b = filled(6, 1, true);
    for (int x = 0; x < 4; ++x)
        b(x, 0) = false;
    directional_median_core(d, b, filled(6, 1, true), 1, 7, 0);
    // The upper middle value would be 5 and the mean of the two 3.5.
    EXPECT_EQ(d(1, 0), 2.0f);
}

} // namespace
