#include "algorithms/filters/filter_set_3x3.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(S3X3ITER_Kinds, on_a_constant_and_a_ramp) {
    // Constant 5 with one 0 far away (mid-range 2.5); ramp 10 + x on 7 x 7
    // (mid-range 13). Both probed at the interior pixel (3, 3).
    struct Case {
        int kind;
        float constant, ramp;
    } const cases[] = {
        {1, 5, 13},     {2, 2.5f, 13},    {3, 2.5f, 14.5f}, {4, 2.5f, 15},    {5, 2.5f, 14.5f},
        {6, 2.5f, 13},  {7, 2.5f, 11.5f}, {8, 2.5f, 11},    {9, 2.5f, 11.5f}, {10, 2.5f, 13},
        {11, 2.5f, 13}, {12, 5, 13},      {13, 5, 13},      {14, 5, 13},      {15, 5, 13},
        {16, 5, 13},    {17, 5, 13},      {18, 5, 13},      {19, 2.5f, 13},
    };
    const bool_store b = filled(7, 7, false), r = filled(7, 7, true);
    for (const Case &c : cases) {
        float_store constant = filled(7, 7, 5.0f);
        constant(6, 6) = 0.0f;
        float_store ramp = samples::plane(7, 7, 10, 1, 0);
        S3X3ITER(constant, b, r, c.kind, 1);
        S3X3ITER(ramp, b, r, c.kind, 1);
        EXPECT_EQ(constant(3, 3), c.constant) << c.kind;
        EXPECT_EQ(ramp(3, 3), c.ramp) << c.kind;
        // Held to the processed range 0 .. 5 and 10 .. 16.
        for (int y = 1; y < 6; ++y)
            for (int x = 1; x < 6; ++x) {
                EXPECT_TRUE(constant(x, y) >= 0 && constant(x, y) <= 5) << c.kind;
                EXPECT_TRUE(ramp(x, y) >= 10 && ramp(x, y) <= 16) << c.kind;
            }
        // The processed frame ends at 0.
        EXPECT_EQ(constant(0, 3), 0.0f) << c.kind;
        EXPECT_EQ(ramp(6, 0), 0.0f) << c.kind;
    }
}

TEST(S3X3ITER_Kinds, smoothing_loses_the_weights_past_a_roi_edge) {
    // Columns 0 and 1 lie outside the ROI; the edge pixels keep 3 of 4 weights.
    float_store d = filled(7, 7, 4.0f);
    d(6, 6) = 0.0f;
    bool_store r = filled(7, 7, true);
    for (int y = 0; y < 7; ++y)
        r(0, y) = r(1, y) = false;
    S3X3ITER(d, filled(7, 7, false), r, 1, 1);
    EXPECT_EQ(d(2, 3), 3.0f);
    EXPECT_EQ(d(0, 3), 4.0f);
}

TEST(S3X3ITER_Kinds, an_unknown_kind_is_refused) {
    std::mt19937 rng(1);
    for (int kind : {0, 20}) {
        float_store d = samples::random_image(6, 5, rng);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        S3X3ITER(d, filled(6, 5, false), filled(6, 5, true), kind, 1);
        EXPECT_EQ(rec.texts, std::vector<std::string>{"S3X3ITER: NonRealized Filter Set"});
        EXPECT_TRUE(same_bits(d, d0));
    }
}

TEST(S3X3ITER_Kinds, each_pass_reads_the_previous_one) {
    // Two passes of the smoothing equal one pass of the squared kernel inside.
    float_store d = filled(9, 9, 0.0f);
    d(4, 4) = 256.0f;
    d(0, 0) = 512.0f; // keeps the range wide enough
    S3X3ITER(d, filled(9, 9, false), filled(9, 9, true), 1, 2);
    EXPECT_EQ(d(4, 4), 256.0f * 36 / 256);
    EXPECT_EQ(d(5, 4), 256.0f * 24 / 256);
    EXPECT_EQ(d(6, 6), 256.0f * 1 / 256);
}

// Mended: the write-back cleared every pixel first, so pixels outside a small
// ROI were lost.
TEST(S3X3ITER, pixels_outside_a_small_roi_keep_their_values) {
    std::mt19937 rng(3);
    for (int iterations : {1, 0}) {
        const float_store d0 = samples::random_image(12, 10, rng, 1, 10);
        float_store d = copy_of(d0);
        bool_store r = filled(12, 10, false);
        for (int y = 3; y < 6; ++y)
            for (int x = 4; x < 8; ++x)
                r(x, y) = true;
        r(0, 5) = true; // a processed frame pixel
        S3X3ITER(d, filled(12, 10, false), r, 1, iterations);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                if (!r(x, y)) {
                    EXPECT_EQ(d(x, y), d0(x, y)) << x << "," << y;
                }
        EXPECT_EQ(d(0, 5), 0.0f);
        if (iterations == 0) {
            EXPECT_EQ(d(5, 4), d0(5, 4));
        }
    }
}

} // namespace
