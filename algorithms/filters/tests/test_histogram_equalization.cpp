#include "algorithms/filters/histogram_equalization.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// 32 x 32, every pixel processed (q = 4): whole values up to 255 (the maximum,
// so that level z comes back as z), `low` of them 0, all in the interior.
float_store levels_image(int low, std::mt19937 &rng) {
    float_store d(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            d(x, y) = float(1 + rng() % 255);
    d(0, 0) = 255;
    for (int k = 0; k < low; ++k)
        d(1 + k % 30, 1 + k / 30) = 0;
    return d;
}

TEST(Algorithms_HistogramEqualization, a_crowded_level_spreads_over_its_run) {
    // Level 0 holding 3q = 12 pixels runs from 0 to 2: rule 1 puts them at
    // level 1, rule 2 at 0 or 1. With fade 1 a level comes back as its value.
    std::mt19937 rng(3);
    const float_store d0 = levels_image(12, rng);
    const bool_store b = filled(32, 32, false), r = filled(32, 32, true);
    for (int rule : {1, 2}) {
        float_store d = copy_of(d0);
        histogram_equalization(d, b, r, rule, 1.0f, 99u);
        for (int k = 0; k < 12; ++k) {
            const float v = d(1 + k % 30, 1 + k / 30);
            if (rule == 1)
                EXPECT_EQ(v, 1.0f);
            else
                EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
        }
    }
}

TEST(Algorithms_HistogramEqualization,
     an_empty_run_keeps_its_level_and_the_frame_is_never_remapped) {
    // Level 0 holds q = 4 pixels and overflows nothing: its run is empty and
    // all three rules leave them at 0. The frame keeps its levels.
    std::mt19937 rng(5);
    const float_store d0 = levels_image(4, rng);
    for (int rule : {1, 2, 3}) {
        float_store d = copy_of(d0);
        histogram_equalization(d, filled(32, 32, false), filled(32, 32, true), rule, 1.0f, 7u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(d(1 + k, 1), 0.0f) << rule;
        for (int i = 0; i < 32; ++i)
            for (auto [x, y] : {std::pair{i, 0}, {i, 31}, {0, i}, {31, i}})
                EXPECT_EQ(d(x, y), d0(x, y)) << rule << " " << x << "," << y;
    }
}

TEST(Algorithms_HistogramEqualization, runs_repeat_as_the_seed_does) {
    std::mt19937 rng(7);
    const float_store d0 = samples::random_image(40, 30, rng, 0, 50);
    const bool_store b = samples::random_mask(40, 30, rng, 0.1), r = filled(40, 30, true);
    for (int rule : {1, 2, 3}) {
        float_store a = copy_of(d0), c = copy_of(d0);
        histogram_equalization(a, b, r, rule, 0.7f, 12345u);
        histogram_equalization(c, b, r, rule, 0.7f, 12345u);
        EXPECT_TRUE(same_bits(a, c)) << rule;
        if (rule != 2) { // the clock's seed changes nothing for them
            float_store e = copy_of(d0);
            histogram_equalization(e, b, r, rule, 0.7f);
            EXPECT_TRUE(same_bits(a, e)) << rule;
        }
    }
}

TEST(Algorithms_HistogramEqualization,
     mended_too_few_pixels_a_flat_image_or_another_rule_change_nothing) {
    std::mt19937 rng(9);
    const float_store d0 = samples::random_image(16, 16, rng);
    bool_store one_out = filled(16, 16, false);
    one_out(3, 7) = true; // 255 processed pixels: no quota
    const bool_store none = filled(16, 16, false);
    const float_store flat = filled(16, 16, 3.5f);
    struct Case {
        const float_store &d0;
        const bool_store &bkgr;
        int rule;
    } const cases[] = {{d0, one_out, 1}, {d0, one_out, 3}, {flat, none, 1},
                       {flat, none, 2},  {d0, none, 0},    {d0, none, 4}};
    for (const Case &c : cases) {
        float_store d = copy_of(c.d0);
        histogram_equalization(d, c.bkgr, filled(16, 16, true), c.rule, 0.5f);
        EXPECT_TRUE(same_bits(d, c.d0)) << c.rule;
    }
}

TEST(Algorithms_HistogramEqualization, levels_far_outside_the_range_saturate) {
    // Unprocessed pixels far outside the processed range, NaN included, enter
    // the adaptive rule's neighbourhood means as saturated levels.
    std::mt19937 rng(11);
    float_store d = samples::random_image(20, 20, rng, 0, 10);
    bool_store b = filled(20, 20, false);
    const float odd[] = {3e38f, -3e38f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (int k = 0; k < 20; ++k) {
        d(k, k % 3) = odd[k % 4];
        b(k, k % 3) = true;
    }
    histogram_equalization(d, b, filled(20, 20, true), 3, 1.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (!b(x, y)) {
                EXPECT_TRUE(d(x, y) >= 0 && d(x, y) <= 10) << d(x, y);
            }
}

} // namespace
