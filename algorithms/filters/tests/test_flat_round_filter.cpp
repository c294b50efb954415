/*
 * Checks the disc average through its visible effects. A unit spike shows which offsets a given
 * diameter selects and their equal weights, and random images show that the iteration count is the
 * same as repeating the call. Outputs from the same start image are compared bit for bit, so even
 * a rounding difference fails.
 */
#include "algorithms/filters/flat_round_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_FlatRoundFilter, window_of_each_diameter) {
    // A unit spike spreads as 1 / offsets over the disc; no window, no change.
    auto disc = [](int w) {
        int k = 0;
        const int h = w / 2;
        for (int dy = -h; dy <= h; ++dy)
            for (int dx = -h; dx <= h; ++dx)
                k += float(dx * dx + dy * dy) <= (w / 2.0f) * (w / 2.0f);
        return k;
    };
    struct Case {
        float diameter;
        int window; // 0: none
    } const cases[] = {{3.001f, 3}, {4.0f, 5}, {2.4f, 3}, {1.4f, 0}, {99.001f, 99}, {100.0f, 0}};
    // The side 101 lets the widest window, 99, fit whole around (50, 50), from 1 to 99, so the
    // centre divides by the full offset count. Pixels nearer the edge have cut windows, but they
    // still hold the spike and count as nonzero.
    const int n = 101;
    for (const Case &c : cases) {
        float_store d = filled(n, n, 0.0f);
        d(50, 50) = 1;
        flat_round_filter(d, filled(n, n, false), filled(n, n, true), 1, c.diameter);
        const int offsets = c.window ? disc(c.window) : 1;
        EXPECT_EQ(samples::nonzero(d), offsets) << c.diameter;
        EXPECT_FLOAT_EQ(d(50, 50), 1.0f / float(offsets)) << c.diameter;
    }
    EXPECT_EQ(disc(3), 9);
    EXPECT_EQ(disc(5), 21);
}

TEST(Algorithms_FlatRoundFilter, mended_iterations_repeat_the_pass) {
    std::mt19937 rng(3);
    const float_store d0 = samples::random_image(17, 13, rng);
    const bool_store b = samples::random_mask(17, 13, rng, 0.2), r = filled(17, 13, true);
    float_store twice = copy_of(d0), two_calls = copy_of(d0), none = copy_of(d0);
    flat_round_filter(twice, b, r, 2, 5.001f);
    flat_round_filter(two_calls, b, r, 1, 5.001f);
    flat_round_filter(two_calls, b, r, 1, 5.001f);
    EXPECT_TRUE(same_bits(twice, two_calls));
    flat_round_filter(none, b, r, 0, 5.001f);
    EXPECT_TRUE(same_bits(none, d0));
    flat_round_filter(none, b, r, -3, 5.001f);
    EXPECT_TRUE(same_bits(none, d0));
}

} // namespace
