#include "algorithms/core/row_workers.h"
#include "algorithms/morphology/steep_thinning.h"

#include "algorithms/morphology/gradient_3x3.h"

#include "morphology_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace morph_test;

namespace {

// A blurred step from 0 to 1000 along x, the same in every row.
float_store blurred_step(float offset = 0.0f) {
    const float ramp[] = {50, 150, 300, 500, 700, 850, 950};
    float_store f(30, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x)
            f(x, y) = offset + (x < 10 ? 0.0f : x < 17 ? ramp[x - 10] : 1000.0f);
    return f;
}

// Steps in random directions with a little noise, shifted so that the lowest
// value is a tenth of the span below 0: with a threshold of 0.05 every pixel
// is a candidate, with 0.2 the steeper bands, with 0.5 few or none.
float_store random_edges(int nx, int ny, std::mt19937 &rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float_store f = image(nx, ny);
    for (int k = 0; k < 3; ++k) {
        const float angle = 6.2831853f * u(rng), at = u(rng) * float(nx + ny) / 2;
        const float width = 0.5f + 1.5f * u(rng), height = 200.0f + 800.0f * u(rng);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const float s = (float(x) * std::cos(angle) + float(y) * std::sin(angle) - at);
                f(x, y) += height / (1.0f + std::exp(-s / width)) + 5.0f * u(rng);
            }
    }
    const auto [lo, hi] = std::minmax_element(f.data, f.data + f.count);
    const float shift = *lo + 0.1f * (*hi - *lo);
    for (std::uint64_t k = 0; k < f.count; ++k)
        f.data[k] -= shift;
    return f;
}

} // namespace

TEST(SteepThinning_Limit, blurred_step_moves_only_steep_pixels) {
    const float_store start = blurred_step();
    const bool_store bkgr = mask(30, 9, false), roi = mask(30, 9, true);
    float_store g = copy_of(start);
    half_window_gradient(g, bkgr, roi, 5);
    float_store f = copy_of(start);
    steep_thinning(f, bkgr, roi, 5, 0.2f, 2.0f);
    int moved = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x)
            if (f(x, y) != start(x, y)) {
                ++moved;
                EXPECT_GT(g(x, y), 200.0f) << x << "," << y;
            }
    EXPECT_GT(moved, 0);
    // Window 50 150 300 500 700: the lower half moves down with b^2; window
    // 300 500 700 850 950: the upper half moves up with b^(1/2).
    EXPECT_FLOAT_EQ(f(12, 4), 50.0f + std::pow(250.0f / 650.0f, 2.0f) * 650.0f);
    EXPECT_FLOAT_EQ(f(14, 4), 300.0f + std::pow(400.0f / 650.0f, 0.5f) * 650.0f);
}

TEST(SteepThinning_Limit, threshold_range) {
    const float_store start = blurred_step();
    const bool_store bkgr = mask(30, 9, false), roi = mask(30, 9, true);
    for (float t : {-0.1f, 1.1f, std::numeric_limits<float>::quiet_NaN()}) {
        float_store f = copy_of(start);
        steep_thinning(f, bkgr, roi, 5, t, 2.0f);
        EXPECT_TRUE(same_bits(f, start)) << t;
    }
    for (float t : {0.0f, 1.0f}) {
        float_store f = copy_of(start), plain = copy_of(start);
        steep_thinning(f, bkgr, roi, 5, t, 2.0f);
        plain_steep(plain, bkgr, roi, 5, t, 2.0f);
        EXPECT_TRUE(same_bits(f, plain)) << t;
        EXPECT_EQ(same_bits(f, start), t == 1.0f) << t; // nothing is steeper than 1000
    }
}

// The limit is a data level: an offset of 10000 leaves no candidate, values
// below 0 make every processed pixel steep.
TEST(SteepThinning_Limit, compares_gradients_with_a_data_level) {
    const bool_store bkgr = mask(30, 9, false), roi = mask(30, 9, true);
    const float_store high = blurred_step(10000.0f);
    float_store f = copy_of(high);
    steep_thinning(f, bkgr, roi, 5, 0.2f, 2.0f);
    EXPECT_TRUE(same_bits(f, high));

    // A sharp step from -100 to 0 with one pixel halfway: flat windows and
    // pixels at their window's minimum or maximum keep their values.
    float_store low = image(11, 7, 0.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            low(x, y) = -100.0f;
    low(5, 3) = -50.0f;
    const bool_store b2 = mask(11, 7, false), r2 = mask(11, 7, true);
    float_store g = copy_of(low);
    steep_thinning(g, b2, r2, 5, 0.2f, 2.0f);
    EXPECT_FLOAT_EQ(g(5, 3), -100.0f + std::sqrt(0.5f) * 100.0f);
    g(5, 3) = -50.0f;
    EXPECT_TRUE(same_bits(g, low));
}

TEST(SteepThinning_Power, one_keeps_values_within_a_float_step) {
    const float_store start = blurred_step();
    const bool_store bkgr = mask(30, 9, false), roi = mask(30, 9, true);
    float_store f = copy_of(start);
    steep_thinning(f, bkgr, roi, 5, 0.2f, 1.0f);
    for (int k = 0; k < 30 * 9; ++k) {
        const float s = start.data[k];
        EXPECT_GE(f.data[k], std::nextafter(s, -1e30f));
        EXPECT_LE(f.data[k], std::nextafter(s, 1e30f));
    }
}

TEST(SteepThinning_Count, needs_more_than_half_the_window) {
    // 5 x 5: only the centre lies 2 from every edge. Values below 0 make every
    // processed pixel steep, so the steep count is the processed count.
    for (int processed_count : {12, 13}) {
        float_store f = image(5, 5, -60.0f);
        f(0, 0) = -100.0f;
        f(4, 4) = -50.0f;
        f(2, 2) = -75.0f;
        bool_store bkgr = mask(5, 5, true);
        const bool_store roi = mask(5, 5, true);
        bkgr(0, 0) = bkgr(4, 4) = bkgr(2, 2) = false;
        for (int k = 0, set = 3; set < processed_count; ++k)
            if (bkgr.data[k]) {
                bkgr.data[k] = false;
                ++set;
            }
        steep_thinning(f, bkgr, roi, 5, 0.2f, 2.0f);
        const float expected = processed_count > 12 ? -100.0f + std::sqrt(0.5f) * 50.0f : -75.0f;
        EXPECT_FLOAT_EQ(f(2, 2), expected) << processed_count;
    }
}

TEST(SteepThinning_Fast, equals_plain_form) {
    struct Shape {
        int nx, ny;
    };
    const Shape shapes[] = {{64, 48}, {37, 23}, {9, 41}, {21, 300}};
    std::mt19937 rng(12);
    int moved = 0; // cases with a threshold of 0.2 that changed something
    // Gradient rows are made in blocks on the row workers.
    for (int workers : {1, 3})
        for (const Shape &s : shapes) {
            const float_store start = random_edges(s.nx, s.ny, rng);
            bool_store bkgr, roi;
            random_masks(s.nx, s.ny, rng, bkgr, roi);
            for (int d : {3, 5, 8, 11})
                for (float t : {0.05f, 0.2f, 0.5f})
                    for (float power : {2.0f, 0.5f}) {
                        float_store fast = copy_of(start), plain = copy_of(start);
                        algo::detail::force_row_workers(workers);
                        steep_thinning(fast, bkgr, roi, d, t, power);
                        algo::detail::force_row_workers(0);
                        plain_steep(plain, bkgr, roi, d, t, power);
                        EXPECT_TRUE(same_bits(fast, plain))
                            << s.nx << "x" << s.ny << " d " << d << " t " << t << " p " << power;
                        moved += t == 0.2f && !same_bits(fast, start);
                    }
        }
    EXPECT_GE(moved, 24);
}
