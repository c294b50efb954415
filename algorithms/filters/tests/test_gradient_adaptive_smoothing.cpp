/*
 * Drives the smoothing through its refusals, its border and tie rules, its fade and median options
 * and its output rescaling. Small images with results worked out by hand pin single decisions,
 * while random ones compare whole runs with each other or with the separate median filter. A
 * message recorder set up before a call collects the texts it reports, which tells a refusal from
 * an accepted run.
 */
#include "algorithms/filters/gradient_adaptive_smoothing.h"

#include "algorithms/core/median_filter.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// Rows with several bad arguments fix the order of the checks: IOUT, POWER, IM, ITER, NL, and last
// the gradient maximum, which needs processed pixels. For example NL 4 with ITER 0, IM 4 and POWER
// 7 reports POWER. POWER 7 passes when IOUT is 2, so its limits bind for IOUT 0 and 1 only.
TEST(GradientAdaptiveSmoothing_Refusals, come_in_order_and_leave_the_image) {
    struct Case {
        int nl, iter, im, iout;
        float power;
        bool processed;
        const char *text; // null: accepted
    } const cases[] = {
        {4, 1, 0, 0, 1, true, "NL Must be INT ODD NL >=3, 5, 7 an so on"},
        {1, 1, 0, 0, 1, true, "NL Must be INT ODD NL >=3"},
        {3, 1, 4, 0, 1, true, "IM Must be INT ODD 3 <= IM <= 99, or 0"},
        {3, 1, 101, 0, 1, true, "IM Must be INT ODD 3 <= IM <= 99, or 0"},
        {3, 0, 0, 0, 1, true, "ITER Must be INT 1 <= ITER <= 99"},
        {3, 100, 0, 0, 1, true, "ITER Must be INT 1 <= ITER <= 99"},
        {3, 1, 0, 3, 1, true, "IOUT Must be INT 0, 1, 2 only."},
        {3, 1, 0, 0, 7, true, "POWER Must be FLOAT 0.1 <= POWER <= 5.0"},
        {3, 1, 0, 1, 0.05f, true, "POWER Must be FLOAT 0.1 <= POWER <= 5.0"},
        {3, 1, 0, 2, 7, true, nullptr},
        // Each check before the next.
        {4, 0, 4, 3, 7, true, "IOUT Must be INT 0, 1, 2 only."},
        {4, 0, 4, 0, 7, true, "POWER Must be FLOAT 0.1 <= POWER <= 5.0"},
        {4, 0, 4, 0, 1, true, "IM Must be INT ODD 3 <= IM <= 99, or 0"},
        {1, 0, 0, 0, 1, true, "ITER Must be INT 1 <= ITER <= 99"},
        {3, 1, 0, 0, 1, false, "Max Gradient Value < 0 (Gradient) Stop!"},
    };
    std::mt19937 rng(2);
    for (const Case &c : cases) {
        float_store d = samples::random_image(9, 8, rng, 0, 10);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        gradient_adaptive_smoothing(d, filled(9, 8, false), filled(9, 8, c.processed), c.nl, 1,
                                    c.power, c.iter, 1.0f, c.im, c.iout);
        if (c.text) {
            EXPECT_EQ(rec.texts, std::vector<std::string>{c.text}) << c.text;
            EXPECT_TRUE(same_bits(d, d0)) << c.text;
        } else {
            EXPECT_TRUE(rec.texts.empty());
        }
    }
}

TEST(GradientAdaptiveSmoothing_Results, border_pixels_take_the_smoothed_value) {
    // Type 1, NL 3: the corner has no gradient, so it takes the mean of its
    // window's majority side, the three 10s, wholly.
    float_store d = filled(5, 4, 10.0f);
    d(0, 0) = 0.0f;
    gradient_adaptive_smoothing(d, filled(5, 4, false), filled(5, 4, true), 3, 1, 1.0f, 1, 1.0f, 0,
                                0);
    EXPECT_EQ(d(0, 0), 10.0f);
}

TEST(GradientAdaptiveSmoothing_Results, a_tie_of_sides_keeps_the_upper_one) {
    // Both pixels have the same cut window, 0 and 4, with one value on each side of the mean 2.
    // Taking the lower side on a tie would give 0 instead of 4.
    float_store d = filled(2, 1, 0.0f);
    d(1, 0) = 4.0f;
    gradient_adaptive_smoothing(d, filled(2, 1, false), filled(2, 1, true), 3, 1, 1.0f, 1, 1.0f, 0,
                                0);
    EXPECT_EQ(d(0, 0), 4.0f);
    EXPECT_EQ(d(1, 0), 4.0f);
}

TEST(GradientAdaptiveSmoothing_Results, fade_zero_leaves_only_the_median) {
    std::mt19937 rng(8);
    const float_store d0 = samples::random_image(12, 10, rng, 0, 10);
    const bool_store b = samples::random_mask(12, 10, rng, 0.1), r = filled(12, 10, true);
    float_store d = copy_of(d0), e = copy_of(d0);
    // With fade 0 the two iterations add nothing, and the median of size 3 is applied once for the
    // whole call, not once per iteration. That is why a single median pass on the copy must match.
    gradient_adaptive_smoothing(d, b, r, 5, 2, 1.0f, 2, 0.0f, 3, 0);
    median_filter(e, b, r, 1, 3);
    EXPECT_TRUE(same_bits(d, e));
    // IM 0 turns the median off too, so nothing is left to change the image.
    d = copy_of(d0);
    gradient_adaptive_smoothing(d, b, r, 5, 2, 1.0f, 2, 0.0f, 0, 0);
    EXPECT_TRUE(same_bits(d, d0));
}

TEST(GradientAdaptiveSmoothing_Results, output_rescaling) {
    std::mt19937 rng(9);
    const float_store d0 = samples::random_image(14, 11, rng, 5, 10);
    const bool_store b = filled(14, 11, false), r = filled(14, 11, true);
    auto run = [&](int iout) {
        float_store d = copy_of(d0);
        gradient_adaptive_smoothing(d, b, r, 3, 2, 1.0f, 1, 1.0f, 0, iout);
        return d;
    };
    const float_store plain = run(0), onto_zero = run(1), by_max = run(2);
    // The pairs hold pointers into the stores, so the images must outlive them. IOUT 1 moves the
    // minimum to 0 and keeps the maximum, within rounding.
    const auto [lo, hi] = std::minmax_element(plain.data, plain.data + plain.count);
    const auto [lo1, hi1] = std::minmax_element(onto_zero.data, onto_zero.data + onto_zero.count);
    EXPECT_EQ(*lo1, 0.0f);
    EXPECT_NEAR(*hi1, *hi, 1e-4);
    // Guards the check above: if the plain result already reached 0, a minimum of 0 after IOUT 1
    // would prove nothing.
    EXPECT_GT(*lo, 0.0f);
    EXPECT_TRUE(same_bits(by_max, plain)); // cmin 0: the scale is 1
}

// Mended: an empty half-window and a zero gradient maximum gave values that
// are not numbers.
TEST(GradientAdaptiveSmoothing, flat_and_thin_regions_stay_finite) {
    struct Case {
        const char *name;
        bool one_row;
        int type;
    } const cases[] = {{"flat type 1", false, 1},
                       {"flat type 2", false, 2},
                       {"flat type 0", false, 0},
                       {"one row type 1", true, 1}};
    std::mt19937 rng(10);
    for (const Case &c : cases) {
        float_store d = c.one_row ? samples::random_image(11, 9, rng, 0, 10) : filled(11, 9, 6.5f);
        // The flat cases process the whole image; the thin case starts from an empty ROI and opens
        // row 4 alone, so windows have no processed pixels above or below their centre.
        bool_store r = filled(11, 9, !c.one_row);
        if (c.one_row)
            for (int x = 0; x < 11; ++x)
                r(x, 4) = true;
        message_recorder rec;
        gradient_adaptive_smoothing(d, filled(11, 9, false), r, 5, c.type, 1.0f, 2, 1.0f, 0, 1);
        // A flat image has the gradient maximum 0, which is accepted; only a negative maximum, as
        // with no processed pixel, stops the run.
        EXPECT_TRUE(rec.texts.empty()) << c.name;
        // Covers pixels outside the ROI as well, since the rescaling must not spoil them either.
        for (std::uint64_t k = 0; k < d.count; ++k)
            ASSERT_TRUE(std::isfinite(d.data[k])) << c.name;
        if (!c.one_row) {
            EXPECT_TRUE(same_bits(d, filled(11, 9, 0.0f))) << c.name; // IOUT 1: cmin onto 0
        }
    }
}

} // namespace
