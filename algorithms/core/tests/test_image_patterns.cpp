/*
 * Checks two cosine disturbances that are added to processed pixels and a Gaussian spot that
 * overwrites the whole image. The disturbances count columns and rows from one, whereas the spot's
 * centre counts from zero.
 */
#include "algorithms/core/image_patterns.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using samples::filled;

struct plane_case {
    float fx, fy, phase, amplitude;
    float row0[4], row1[4];
};

// The rows follow amplitude / 2 * (1 + cos(2 * pi * (fx * column + fy * row) + phase)), with the
// phase in degrees. For fx = 0.25 and amplitude 2, column 1 gives 1 + cos(90 degrees) = 1 and
// column 2 gives 0.
const plane_case plane_cases[] = {
    {0.25f, 0, 0, 2, {1, 0, 1, 2}, {1, 0, 1, 2}},
    {0, 0.5f, 0, 2, {0, 0, 0, 0}, {2, 2, 2, 2}},
    {0, 0, 180, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {0, 0, 90, 4, {2, 2, 2, 2}, {2, 2, 2, 2}},
};

TEST(Algorithms_AddPlaneDisturbance, counts_from_one_and_adds_to_processed_pixels_only) {
    for (const auto& c : plane_cases) {
        SCOPED_TRACE(testing::Message() << c.fx << " " << c.fy << " " << c.phase);
        float_store d = filled(5, 2, 10.0f);
        const bool_store b = samples::drawn({".....", "....#"});
        const bool_store r = samples::drawn({"####.", "#####"});
        add_plane_disturbance(d, b, r, c.fx, c.fy, c.phase, c.amplitude);
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(d(x, 0), 10 + c.row0[x], 2e-6) << x;
            EXPECT_NEAR(d(x, 1), 10 + c.row1[x], 2e-6) << x;
        }
        // The last column is outside the ROI in row 0 and background in row 1, so it keeps exactly
        // 10.
        EXPECT_EQ(d(4, 0), 10.0f);
        EXPECT_EQ(d(4, 1), 10.0f);
    }
}

TEST(Algorithms_AddCircularDisturbance, centre_in_one_based_coordinates) {
    float_store d = filled(3, 3, 0.0f);
    bool_store b = filled(3, 3, false);
    const bool_store r = filled(3, 3, true);
    b(2, 2) = true; // not processed
    add_circular_disturbance(d, b, r, 0.25f, 0.0f, 1.0f, 1.0f, 2.0f);
    const double pi = 3.14159265358979;
    // Centre (1, 1) is pixel (0, 0). At distance 1 the value is 1 + cos(pi / 2) = 1, at distance 2
    // it is 0. The last corner would be about 0.73 if it were processed.
    const double expected[3][3] = {
        {2, 1, 0},
        {1, 1 + std::cos(pi * std::sqrt(2.0) / 2), 1 + std::cos(pi * std::sqrt(5.0) / 2)},
        {0, 1 + std::cos(pi * std::sqrt(5.0) / 2), 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_NEAR(d(x, y), expected[y][x], 2e-6) << x << ", " << y;
}

TEST(Algorithms_DrawGaussShape, amplitude_at_the_centre_and_every_pixel_written) {
    float_store d = filled(9, 7, -1.0f);
    draw_gauss_shape(d, 4.0f, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(d(4, 3), 5.0f);
    EXPECT_NEAR(d(6, 3), 5 * std::exp(-1.0), 1e-6); // distance d / 2
    EXPECT_NEAR(d(5, 4), 5 * std::exp(-0.5), 1e-6);
    // The image started at -1, so a pixel that was not written fails here.
    for (std::uint64_t k = 0; k < d.count; ++k)
        EXPECT_GT(d.data[k], 0.0f);
    float_store none;
    draw_gauss_shape(none, 0, 0, 1, 1);
}

} // namespace
