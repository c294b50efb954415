/*
 * Checks pixel arithmetic done in place or into a third store, the conversion between background
 * and ROI masks, and copying between stores, on images small enough to work out by hand. The tests
 * build small stores, call one function and compare the result pixel by pixel, mostly with exact
 * equality. Random images serve where the expected value follows from the input itself, as in x -
 * x or x / x. The closing table of refused calls shares one set of inputs, so a refused call must
 * leave them as they were for the next row.
 */
#include "algorithms/core/image_arithmetic.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using samples::filled;

std::vector<float> values(const float_store& s) {
    return {s.data, s.data + s.count};
}

// The list must hold nx * ny values in row order: the copy has no bound of its own, so a longer
// list would write past the store.
float_store image_of(int nx, int ny, std::initializer_list<float> v) {
    float_store s(nx, ny);
    std::copy(v.begin(), v.end(), s.data);
    return s;
}

TEST(Algorithms_SubtractImage, every_pixel_background_included) {
    std::mt19937 rng(5);
    float_store a = samples::random_image(7, 5, rng);
    const bool_store b = samples::random_mask(7, 5, rng);
    // The image is subtracted from itself through the same store, so 35 zeros are due. A pixel
    // skipped because of the random mask would keep its old value and show up.
    subtract_image(a, b, a, b);
    EXPECT_EQ(values(a), std::vector<float>(35, 0.0f));

    float_store x = image_of(3, 1, {5, 1, 2});
    // The mask is still the 7 by 5 one while the images are 3 by 1, and the subtraction is
    // expected to go through: 5 - 1 = 4, 1 - 2 = -1, 2 - 3 = -1. Negative results are kept here,
    // unlike in difference_clamped.
    subtract_image(x, b, image_of(3, 1, {1, 2, 3}), b);
    EXPECT_EQ(values(x), (std::vector<float>{4, -1, -1}));
}

TEST(Algorithms_DifferenceClamped, negatives_become_zero_nan_stays_inputs_stay) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float_store a = image_of(4, 1, {5, 1, nan, 2});
    const float_store b = image_of(4, 1, {2, 3, 1, 2});
    // The 9 is not a possible result of these inputs, so a pixel left unwritten would be noticed.
    float_store c = filled(4, 1, 9.0f);
    difference_clamped(a, b, c);
    EXPECT_EQ(c(0, 0), 3.0f);
    EXPECT_EQ(c(1, 0), 0.0f);
    // NaN compares unequal even to itself, so this pixel needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(c(2, 0)));
    EXPECT_EQ(c(3, 0), 0.0f);
    EXPECT_EQ(a(0, 0), 5.0f);
    EXPECT_EQ(b(1, 0), 3.0f);
}

TEST(Algorithms_DivideImage, divides_where_both_are_processed_and_b_is_not_near_zero) {
    // Columns: plain, B = 1e-10, B = -2, A in background, B outside its ROI.
    float_store a = image_of(5, 1, {6, 6, 6, 6, 6});
    const float_store b = image_of(5, 1, {3, 1e-10f, -2, 3, 3});
    const bool_store ab = samples::drawn({"...#."}), ar = filled(5, 1, true);
    const bool_store bb = filled(5, 1, false), br = samples::drawn({"####."});
    // B = 1e-10 lies exactly on the limit and counts as near zero, giving 0, while -2 divides
    // normally because the magnitude is what counts: 6 / -2 = -3. A pixel that fails a condition
    // becomes 0 and does not keep its 6.
    divide_image(a, ab, ar, b, bb, br);
    EXPECT_EQ(values(a), (std::vector<float>{2, 0, -3, 0, 0}));

    std::mt19937 rng(9);
    float_store s = samples::random_image(9, 7, rng);
    // Three divisors at or under the limit are planted, one of them negative and one exactly zero,
    // because random values would hardly hit that range.
    s(1, 1) = 1e-10f;
    s(2, 1) = -1e-11f;
    s(3, 1) = 0.0f;
    const bool_store bk = samples::random_mask(9, 7, rng, 0.3),
                     roi = samples::random_mask(9, 7, rng);
    // The division overwrites s, so this copy serves both as the divisor and as the record from
    // which the expected pixels are worked out.
    const float_store before = samples::copy_of(s);
    divide_image(s, bk, roi, before, bk, roi);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool one = roi(x, y) && !bk(x, y) && std::fabs(before(x, y)) > 1e-10f;
            EXPECT_EQ(s(x, y), one ? 1.0f : 0.0f) << x << ", " << y;
        }
}

TEST(Algorithms_NonlinearContrast, power_law_relative_to_the_maximum) {
    const bool_store b = samples::drawn({"....#"}), r = filled(5, 1, true);
    float_store one = image_of(5, 1, {8, 4, 1.5f, 0.3f, 100});
    nonlinear_contrast(one, b, r, 1.0f);
    EXPECT_EQ(values(one), (std::vector<float>{8, 4, 1.5f, 0.3f, 100}));

    float_store two = image_of(5, 1, {8, 4, 2, -2, 100});
    // The maximum is 8, since the 100 lies in the background: 8 * (4/8)^2 = 2 and 8 * (2/8)^2 =
    // 0.5. Had 100 been counted, the second pixel would be 100 * 0.04^2 = 0.16. With power 1
    // above, the maximum cancels out and could not reveal this.
    nonlinear_contrast(two, b, r, 2.0f);
    EXPECT_EQ(values(two), (std::vector<float>{8, 2, 0.5f, 0.5f, 100}));
}

// Where the power law has no real value the pixel keeps its value instead of
// turning into NaN.
TEST(Algorithms_NonlinearContrast,
     mended_negative_pixels_keep_their_value_under_a_fractional_power) {
    const bool_store b = filled(3, 1, false), r = filled(3, 1, true);
    float_store s = image_of(3, 1, {4, 1, -1});
    // With maximum 4, the second pixel is 4 * (1/4)^0.5 = 2; the third would need the square root
    // of -1/4.
    nonlinear_contrast(s, b, r, 0.5f);
    EXPECT_EQ(values(s), (std::vector<float>{4, 2, -1}));
}

TEST(Algorithms_MaskTransfers, background_and_roi_convert_into_each_other) {
    bool_store bkgr = filled(3, 2, false), roi = samples::drawn({"#..", ".#."});
    // The ROI becomes the inverse of the background and the background is then cleared. The ROI
    // starts with a pattern to show that its old content is replaced, not merged.
    background_to_roi(bkgr, roi);
    EXPECT_EQ(samples::drawing(roi), "###\n###\n");
    EXPECT_FALSE(mask_any_set(bkgr));

    const bool_store original = samples::drawn({"#.#", "##."});
    roi = original;
    bkgr = samples::drawn({"##.", "..."});
    // The opposite direction: the background receives the inverse of the ROI and the ROI ends up
    // fully set. Calling background_to_roi afterwards must bring back the original drawing.
    roi_to_background(roi, bkgr);
    EXPECT_EQ(samples::drawing(bkgr), ".#.\n..#\n");
    EXPECT_FALSE(mask_any_clear(roi));
    background_to_roi(bkgr, roi);
    EXPECT_EQ(samples::drawing(roi), samples::drawing(original));
    EXPECT_FALSE(mask_any_set(bkgr));
}

TEST(Algorithms_CopyStores, copies_between_stores_of_one_size) {
    const bool_store source = samples::drawn({"#.#", ".#."});
    bool_store destination = filled(3, 2, false);
    copy_ROI(source, destination);
    EXPECT_EQ(samples::drawing(destination), "#.#\n.#.\n");

    // A store attached to a buffer that someone else owns.
    std::vector<float> buffer(12, -1.0f);
    float_store wide(3, 4, buffer.data());
    const float_store field = image_of(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The result is read from the buffer and not from the store, so the copy has to write through
    // the attached memory instead of giving the store new memory.
    copy_field(field, wide);
    EXPECT_EQ(buffer, values(field));
}

// One row per refusal: the call, and whether quiet_mode silences its message.
struct refusal {
    const char* message;
    bool silenceable;
    std::function<void()> call;
};

// Against a, b has one more row and c one more column, so a row of the table can choose which
// dimension disagrees.
struct refusal_inputs {
    float_store a = filled(10, 20, 1.0f), b = filled(10, 21, 1.0f), c = filled(11, 20, 1.0f);
    float_store wide = filled(10, 21, 1.0f);
    bool_store m20 = filled(10, 20, false), m21 = filled(10, 21, false);
    bool_store m11 = filled(11, 20, false), wide_mask = filled(10, 21, false);
    float_store negative = filled(10, 20, -1.0f);
};

TEST(Algorithms_ImageArithmetic, each_refusal_changes_nothing_and_only_size_messages_are_silenced) {
    refusal_inputs in;
    // The lambdas hold references to the inputs above, which must outlive this table. Where both
    // dimensions differ, as in copying 11 by 20 to 10 by 21, just the horizontal message is
    // expected, so the width is tested first.
    const refusal refusals[] = {
        {"Images have different dimensions. Procedure is terminated", true,
         [&] { subtract_image(in.a, in.m20, in.b, in.m21); }},
        {"Images have different dimensions. Procedure is terminated", true,
         [&] { difference_clamped(in.a, in.a, in.b); }},
        {"Images Have Different Dimensions", true,
         [&] { divide_image(in.a, in.m20, in.m20, in.b, in.m21, in.m21); }},
        {"Image is Absent or Negative", false,
         [&] { nonlinear_contrast(in.negative, in.m20, in.m20, 2.0f); }},
        {"Different dimensions", false, [&] { background_to_roi(in.m20, in.m21); }},
        {"Different dimensions", false, [&] { roi_to_background(in.m20, in.m21); }},
        {"(copy_ROI) BitMaps Have Different Horizontal Dimensions!", true,
         [&] { copy_ROI(in.m11, in.wide_mask); }},
        {"(copy_ROI) BitMaps Have Different Vertical Dimensions!", true,
         [&] { copy_ROI(in.m20, in.wide_mask); }},
        {"(copy_field) BitMaps Have Different Horizontal Dimensions!", true,
         [&] { copy_field(in.c, in.wide); }},
        {"(copy_field) BitMaps Have Different Vertical Dimensions!", true,
         [&] { copy_field(in.a, in.wide); }},
    };
    // Every input is filled with one value; a refusal must leave it so.
    auto unchanged = [&] {
        for (const float_store* s : {&in.a, &in.b, &in.c, &in.wide})
            if (!samples::same_bits(*s, filled(s->size[0], s->size[1], 1.0f)))
                return false;
        for (const bool_store* m : {&in.m20, &in.m21, &in.m11, &in.wide_mask})
            if (mask_any_set(*m))
                return false;
        return samples::same_bits(in.negative, filled(10, 20, -1.0f));
    };
    for (int quiet : {0, 1}) {
        for (const auto& r : refusals) {
            SCOPED_TRACE(testing::Message() << r.message << " quiet " << quiet);
            // A new recorder for each call keeps messages of earlier rows out of the comparison.
            message_recorder rec;
            {
                // The guard ends with this block, so quiet_mode is restored before the checks; the
                // last line of the test confirms it is back at 0.
                algo::quiet_guard guard(quiet);
                r.call();
            }
            const bool shown = quiet == 0 || !r.silenceable;
            EXPECT_EQ(rec.texts,
                      shown ? std::vector<std::string>{r.message} : std::vector<std::string>{});
            EXPECT_TRUE(unchanged());
        }
    }
    EXPECT_EQ(quiet_mode, 0);
}

} // namespace
