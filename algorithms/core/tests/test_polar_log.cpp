/*
 * Checks bilinear sampling at and beyond the image borders, then the resampling of an image onto
 * rows of logarithmically growing radius. The resampling works in place: the image is replaced by
 * its polar form and the mask by the sampler's outside flags. Images too small for a radius, or
 * with a mask of another size, must come back unchanged.
 */
#include "algorithms/core/polar_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Algorithms_SampleBilinear, positions_and_borders) {
    float_store two(2, 2);
    two(0, 0) = 1, two(1, 0) = 2, two(0, 1) = 3, two(1, 1) = 4;
    float_store three(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            three(x, y) = float(x + 10 * y);

    struct Case {
        const char* what;
        const float_store* image;
        float x, y;
        float value;
        bool outside;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Pixels of three hold x + 10 * y, so (0.5, 0.25) gives 0.5 + 2.5 = 3. Between -1 and 0 the
    // first two pixels are used with a negative fraction. In the last column or row the fraction
    // along that axis is dropped: (2.75, 0.5) gives 2 + 5 = 7. Outside positions give the value 0.
    const Case cases[] = {
        {"above -1 extrapolates with fx = -0.5", &two, -0.5f, 0.0f, 1.5f * 1 - 0.5f * 2, false},
        {"-1 is outside", &two, -1.0f, 0.0f, 0.0f, true},
        {"interior", &three, 0.5f, 0.25f, 3.0f, false},
        {"row above -1 extrapolates", &three, 0.0f, -0.5f, -5.0f, false},
        {"last row mixes along x only", &three, 0.5f, 2.5f, 20.5f, false},
        {"last column mixes along y only", &three, 2.75f, 0.5f, 7.0f, false},
        {"last pixel", &three, 2.5f, 2.5f, 22.0f, false},
        {"past the last column", &three, 3.0f, 0.0f, 0.0f, true},
        {"below -1", &three, 0.0f, -1.5f, 0.0f, true},
        {"not a number", &three, nan, 1.0f, 0.0f, true},
        {"huge", &three, 1e30f, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        // Both outputs start at values the sampler must replace: no case expects -1, and the flag
        // starts as the opposite of the expected one.
        float value = -1;
        bool outside = !c.outside;
        sample_bilinear(*c.image, c.image->size[0], c.image->size[1], c.x, c.y, value, outside);
        EXPECT_FLOAT_EQ(value, c.value) << c.what;
        EXPECT_EQ(outside, c.outside) << c.what;
    }

    // A width or height beyond the store is cut to it.
    float value = 0;
    bool outside = false;
    // x = 4 is within the width of 10 passed in but past the three stored columns.
    sample_bilinear(three, 10, 10, 4.0f, 1.0f, value, outside);
    EXPECT_TRUE(outside);
}

TEST(Algorithms_PolarLogResample, radial_ramp_on_logarithmic_rows) {
    const int n = 64;
    float_store img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            img(x, y) = float(std::hypot(x - 32.0, y - 32.0));
    bool_store mask(n, n);
    // Starts fully set, so the clear mask at the end shows that the flags were written.
    mask.fill(true);
    polar_log_resample(img, mask);

    // c = 31: row 0 at radius 1/e, row 63 at radius 31; angle 0 in column 0.
    EXPECT_NEAR(img(0, 0), std::exp(-1.0), 1e-5);
    EXPECT_NEAR(img(0, 63), 31.0, 1e-4);
    for (int y = 0; y < n; y += 9) {
        const double r = std::exp(y / 63.0 * (std::log(31.0) + 1) - 1);
        // Along angle 0 the ramp is linear in x, so interpolation adds no error beyond rounding.
        EXPECT_NEAR(img(0, y), r, 1e-4 * r) << y;
        EXPECT_NEAR(img(n / 2, y), r, 0.05 * r) << y; // at π/2, off the pixel grid
    }
    // Every sample lies inside the image: the mask takes the sampler's flags.
    EXPECT_FALSE(mask_any_set(mask));
}

TEST(Algorithms_PolarLogResampleMend, too_small_images_and_other_masks_stay) {
    struct Case {
        const char* what;
        int w, h, mw, mh;
    };
    // The logarithm of the outer radius needs c > 0, but a side of 3 gives 3 / 2 - 1 = 0 and a
    // side of 1 gives -1.
    const Case cases[] = {
        {"3 × 3 (c = 0)", 3, 3, 3, 3},
        {"one row", 8, 1, 8, 1},
        {"1 × 1", 1, 1, 1, 1},
        {"mask of another size", 8, 8, 8, 7},
    };
    for (const Case& c : cases) {
        float_store img(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                img(x, y) = float(x + 7 * y);
        bool_store mask(c.mw, c.mh);
        mask.fill(false);
        polar_log_resample(img, mask);
        EXPECT_FALSE(mask_any_set(mask)) << c.what;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(img(x, y), float(x + 7 * y)) << c.what;
    }
}

} // namespace
