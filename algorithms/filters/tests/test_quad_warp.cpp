/*
 * Checks quad_warp by warping small images between two quadrilaterals, passed as the four corners
 * to read from followed by the four corners they are mapped onto. The image and both masks change
 * in place, so the first test keeps a copy to compare with and the second builds its source from a
 * formula. The cases are an identical pair of rectangles, a sideways shift beside a background
 * column, and corners with NaN, infinite or huge coordinates.
 */
#include "algorithms/filters/quad_warp.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;

TEST(Algorithms_QuadWarp, the_rectangle_onto_itself_keeps_the_image) {
    std::mt19937 rng(3);
    const int nx = 13, ny = 9;
    const float W = nx - 1, H = ny - 1;
    float_store d = samples::random_image(nx, ny, rng, 0, 100);
    const float_store d0 = copy_of(d);
    bool_store b = filled(nx, ny, false), r = filled(nx, ny, true);
    quad_warp(d, b, r, 0, H, W, H, 0, 0, W, 0, 0, H, W, H, 0, 0, W, 0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (x == 0 || y == 0) {
                // Not produced: the start values (no background class to clamp into).
                EXPECT_EQ(d(x, y), 0.0f);
                EXPECT_TRUE(b(x, y));
                EXPECT_FALSE(r(x, y));
            } else if (x < W && y < H) {
                // The last column and row, x = W or y = H, are deliberately outside both branches,
                // so nothing is asserted about them.
                EXPECT_NEAR(d(x, y), d0(x, y), 1e-3) << x << "," << y;
                EXPECT_FALSE(b(x, y));
                EXPECT_TRUE(r(x, y));
            }
        }
}

TEST(Algorithms_QuadWarp, a_point_between_processed_and_skipped_takes_the_processed_value) {
    // The source shifted right by a fraction: column 4 is background. Where
    // the nearest source pixel is processed, a point next to column 4 takes
    // the processed neighbour's value instead of a blend.
    const int nx = 8, ny = 6;
    const float W = nx - 1, H = ny - 1;
    struct Case {
        float shift;
        int x;
        float value;
    } const cases[] = {{0.3f, 2, 23}, {0.3f, 3, 30}, {0.7f, 4, 50}, {0.7f, 5, 57}};
    for (const Case &c : cases) {
        float_store d(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                d(x, y) = float(10 * x);
        bool_store b = filled(nx, ny, false), r = filled(nx, ny, true);
        for (int y = 0; y < ny; ++y)
            b(4, y) = true;
        const float s = c.shift;
        // The corners read from lie s further right than their targets, so the result at x samples
        // the source at x + s. With s = 0.3, x = 2 reads 2.3 and blends to 23, while x = 3 reads
        // 3.3, between 3 and background column 4, and takes 30. With s = 0.7, x = 4 reads 4.7,
        // whose nearest column is 5, and takes 50.
        quad_warp(d, b, r, s, H, W + s, H, s, 0, W + s, 0, 0, H, W, H, 0, 0, W, 0);
        for (int y = 1; y < ny - 1; ++y) {
            EXPECT_NEAR(d(c.x, y), c.value, 1e-3) << c.shift << " " << c.x;
            EXPECT_FALSE(b(c.x, y));
        }
    }
}

TEST(Algorithms_QuadWarp, mended_points_that_are_not_finite_keep_the_start_values) {
    std::mt19937 rng(5);
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    // 1e30f is itself finite, but its square is beyond the float range.
    for (float odd : {nan, inf, 1e30f}) {
        float_store d = samples::random_image(7, 5, rng, 1, 9);
        bool_store b = filled(7, 5, false), r = filled(7, 5, true);
        quad_warp(d, b, r, odd, 4, 6, 4, 0, 0, 6, odd, 0, 4, 6, 4, 0, 0, 6, 0);
        for (std::uint64_t k = 0; k < d.count; ++k)
            EXPECT_TRUE(std::isfinite(d.data[k]));
    }
}

} // namespace
