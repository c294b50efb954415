/*
 * Pins the filter at the two ends of its noise setting, where the answer is known without its
 * formula: sigma 0 returns the pixel and a huge sigma returns the local mean. A second test
 * gathers the calls that must not alter a single bit.
 */
#include "algorithms/filters/llmms_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_LlmmsFilter, sigma_zero_keeps_and_a_huge_sigma_takes_the_local_mean) {
    std::mt19937 rng(11);
    const int nx = 15, ny = 12;
    const float_store d0 = samples::random_image(nx, ny, rng, 10, 60);
    const bool_store b = samples::random_mask(nx, ny, rng, 0.2), r = filled(nx, ny, true);
    float_store same = copy_of(d0), mean = copy_of(d0);
    llmms_filter(same, b, r, 1, 5, 0.0f);
    llmms_filter(mean, b, r, 1, 5, 1e9f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (b(x, y))
                continue;
            EXPECT_NEAR(same(x, y), d0(x, y), 1e-5 * d0(x, y));
            // The reference mean leaves out masked and outside neighbours. The centre itself is
            // unmasked, so m is at least 1 and the division is defined.
            double s = 0;
            int m = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (x + dx >= 0 && x + dx < nx && y + dy >= 0 && y + dy < ny &&
                        !b(x + dx, y + dy)) {
                        s += d0(x + dx, y + dy);
                        ++m;
                    }
            EXPECT_NEAR(mean(x, y), s / m, 1e-5 * s / m) << x << "," << y;
        }
}

TEST(Algorithms_LlmmsFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(13);
    const float_store d0 = samples::random_image(9, 9, rng);
    const bool_store isolated =
        samples::drawn({"#........", ".........", ".........", "....#....", ".........",
                        ".........", ".........", ".........", "........#"});
    struct Case {
        int iterations, size;
        // The three ROI pixels lie 4 apart, beyond the reach 2 of size 5, so each is alone in its
        // window. Size 100 would reach across all of them, so an unchanged image there means that
        // the size is not applied.
        const bool_store &roi;
    } const cases[] = {{2, 1, isolated}, {2, 100, isolated}, {0, 5, isolated}, {3, 5, isolated}};
    for (const Case &c : cases) {
        float_store d = copy_of(d0);
        llmms_filter(d, filled(9, 9, false), c.roi, c.iterations, c.size, 4.0f);
        EXPECT_TRUE(same_bits(d, d0)) << c.size;
    }
}

} // namespace
