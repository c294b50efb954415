/*
 * Checks adaptive_wiener_filter against a reference composed from the core median and Gauss
 * filters, and smoothed_min_max against a median, a Gauss pass and a plain scan for the extremes.
 * Both comparisons are exact, so the references must keep the same order of passes and the same
 * rounding. Further cases cover parameters that must leave the data untouched, and masked pixels
 * that must not influence the range.
 */
#include "algorithms/filters/adaptive_wiener_filter.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The two stages written out on the core filters.
void plain_wiener(float_store &data, const bool_store &b, const bool_store &r, float diameter,
                  float scale) {
    if (diameter < 2.5f)
        return;
    // Turns a local deviation into a blending weight from 0 to 1. With scale 4, a deviation of 8
    // gives 0.25, and 2 gives 4, which is capped at 1. The floor of 0.0001 keeps flat areas from
    // dividing by zero.
    auto weight = [&](float d) {
        const float m = double(d) > 0.0001 ? d : 0.0001f;
        const float w = (scale / m) * (scale / m);
        return w < 1 ? w : 1.0f;
    };
    float_store C = copy_of(data);
    median_filter(C, b, r, 1, 3);
    // B must be smoothed from the median result, not from the data; smoothing |C - B| afterwards
    // gives the local deviation that steers the first stage.
    float_store B = copy_of(C), Dv = copy_of(C);
    gauss_filter(B, b, r, 1, diameter);
    for (std::uint64_t k = 0; k < data.count; ++k)
        Dv.data[k] = float(std::fabs(double(C.data[k] - B.data[k])));
    gauss_filter(Dv, b, r, 1, diameter);
    for (std::uint64_t k = 0; k < data.count; ++k) {
        const float w = weight(Dv.data[k]);
        data.data[k] = data.data[k] + w * (C.data[k] - data.data[k]);
        // This step uses the value just updated by the line above. With data 10, C 6, B 4 and w
        // 0.5, the pixel goes to 8 and then to 6.
        data.data[k] = data.data[k] + w * (B.data[k] - data.data[k]);
    }
    // The second diameter is cut to a whole number after adding 1: 2.5 gives 3, 3.5 gives 4 and
    // 5.001 gives 6.
    const float second = float(int(diameter * 0.5f * 2 + 1));
    float_store E = copy_of(data), F = copy_of(data);
    gauss_filter(E, b, r, 1, second);
    for (std::uint64_t k = 0; k < data.count; ++k)
        F.data[k] = std::fabs(data.data[k] - E.data[k]);
    gauss_filter(F, b, r, 1, second);
    for (std::uint64_t k = 0; k < data.count; ++k)
        data.data[k] = data.data[k] + weight(F.data[k]) * (E.data[k] - data.data[k]);
}

TEST(Algorithms_AdaptiveWienerFilter, equals_its_two_stages_on_the_core_filters) {
    std::mt19937 rng(3);
    for (float diameter : {2.5f, 3.0f, 3.5f, 5.001f, 12.0f})
        for (float scale : {0.5f, 4.0f, 30.0f, 1e6f}) {
            const float_store d0 = samples::random_image(19, 14, rng, 0, 50);
            const bool_store b = samples::random_mask(19, 14, rng, 0.15);
            const bool_store r = samples::random_mask(19, 14, rng, 0.9);
            float_store d = copy_of(d0), ref = copy_of(d0);
            adaptive_wiener_filter(d, b, r, diameter, scale);
            plain_wiener(ref, b, r, diameter, scale);
            EXPECT_TRUE(same_bits(d, ref)) << diameter << " " << scale;
            // Without this check the comparison would also pass if neither side did anything.
            EXPECT_FALSE(same_bits(d, d0)) << diameter << " " << scale;
        }
}

TEST(Algorithms_AdaptiveWienerFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(5);
    const float_store d0 = samples::random_image(12, 10, rng);
    const bool_store b = filled(12, 10, false), r = filled(12, 10, true);
    // The cases are a diameter under the 2.5 threshold, a negative one, scale 0, which makes each
    // weight 0, and two diameters that are not finite. NaN fails every comparison, so a simple
    // lower limit would let it through.
    for (auto [diameter, scale] : {std::pair{2.4f, 5.0f},
                                   {-3.0f, 5.0f},
                                   {6.0f, 0.0f},
                                   {std::numeric_limits<float>::quiet_NaN(), 5.0f},
                                   {std::numeric_limits<float>::infinity(), 5.0f}}) {
        float_store d = copy_of(d0);
        adaptive_wiener_filter(d, b, r, diameter, scale);
        EXPECT_TRUE(same_bits(d, d0)) << diameter << " " << scale;
    }
}

TEST(Algorithms_SmoothedMinMax, smooths_from_diameter_four_on) {
    std::mt19937 rng(7);
    const float_store d0 = samples::random_image(21, 17, rng, 0, 100);
    const bool_store b = samples::random_mask(21, 17, rng, 0.2), r = filled(21, 17, true);
    auto range = [&](const float_store &w) {
        float lo = 1e30f, hi = -1e30f;
        algo::for_processed(w, b, r, [&](float v, int, int) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        });
        return std::pair{lo, hi};
    };
    struct Case {
        float diameter;
        int window; // 0: no smoothing
    } const cases[] = {{3.9998f, 0}, {3.9999f, 3}, {6.9f, 3}, {7.0f, 5}, {2.0f, 0}};
    // The expected window opens at 3.9999, a hair under four, and grows from 3 to 5 between 6.9
    // and 7.0. The Gauss pass takes the diameter itself, not the window.
    for (const Case &c : cases) {
        float_store w = copy_of(d0);
        if (c.window) {
            median_filter(w, b, r, 1, c.window);
            gauss_filter(w, b, r, 1, c.diameter);
        }
        float lo, hi;
        smoothed_min_max(d0, b, r, c.diameter, lo, hi);
        EXPECT_EQ(std::pair(lo, hi), range(w)) << c.diameter;
    }
    // Starting at 1 shows that zeros are really written when no pixel is processed.
    float lo = 1, hi = 1;
    smoothed_min_max(d0, filled(21, 17, true), r, 7.0f, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    // Skipped pixels never enter the range.
    float_store e = copy_of(d0);
    // Only masked pixels get the huge value, so leakage through the median, the Gauss pass or the
    // final scan would shift one of the limits.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x)
            if (b(x, y))
                e(x, y) = 1e6f;
    float lo2, hi2;
    smoothed_min_max(d0, b, r, 5.0f, lo, hi);
    smoothed_min_max(e, b, r, 5.0f, lo2, hi2);
    EXPECT_EQ(lo, lo2);
    EXPECT_EQ(hi, hi2);
}

} // namespace
