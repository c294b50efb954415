/*
 * Checks the two thresholds that entropy_thresholds writes for an image. Small images cover the
 * degenerate inputs, and two separated clusters check that the result follows the image maximum. A
 * threshold at level k is expected as k * maximum / 255.999, in the image's own units.
 */
#include "algorithms/core/entropy_thresholds.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

float_store image_of(int nx, int ny, const std::vector<float> &v) {
    float_store d(nx, ny);
    // Repeats v over the pixels; an empty image skips the loop, otherwise v must not be empty.
    for (std::uint64_t k = 0; k < d.count; ++k)
        d.data[k] = v[k % v.size()];
    return d;
}

TEST(Algorithms_EntropyThresholds, table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float m = 37.5f;
    struct Case {
        const char *name;
        int nx, ny;
        std::vector<float> values; // repeated over the image
        float t1, t2;
    } const cases[] = {
        {"constant", 5, 3, {4.0f}, 0, 0},
        {"zero and the maximum alike", 4, 3, {0.0f, m}, 255.0f * m / 255.999f, 0},
        {"maximum 0", 3, 3, {0.0f, -2.0f, -7.0f}, 0, 0},
        {"negatives count as 0", 4, 3, {-5.0f, m, -1e30f, m}, 255.0f * m / 255.999f, 0},
        {"NaN counts as 0", 4, 3, {nan, m}, 255.0f * m / 255.999f, 0},
        {"no pixel", 0, 0, {1.0f}, 0, 0},
        {"one pixel", 1, 1, {3.0f}, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows whether a 0 was really written.
        float t1 = -1, t2 = -1;
        entropy_thresholds(image_of(c.nx, c.ny, c.values), t1, t2);
        EXPECT_EQ(t1, c.t1) << c.name;
        EXPECT_EQ(t2, c.t2) << c.name;
    }
}

TEST(Algorithms_EntropyThresholds, levels_follow_the_maximum) {
    // Two clusters of four levels each: both thresholds fall at the lowest
    // level between them (level 16 of 10 .. 13), in the image's units, and
    // scale with it.
    std::vector<float> v = {10, 11, 12, 13, 200, 201, 202, 203};
    float a1, a2, b1, b2;
    entropy_thresholds(image_of(8, 5, v), a1, a2);
    // A factor of 4 is exact in float and keeps every value at the same fraction of the maximum.
    for (float &x : v)
        x *= 4;
    entropy_thresholds(image_of(8, 5, v), b1, b2);
    // 13 * 255.999 / 203 is 16.39, with whole part 16, and level 16 maps back to about 12.69.
    EXPECT_EQ(a1, 16.0f * 203.0f / 255.999f);
    EXPECT_EQ(a2, a1);
    EXPECT_FLOAT_EQ(b1, 4 * a1);
    EXPECT_FLOAT_EQ(b2, 4 * a2);
}

} // namespace
