/*
 * Checks pixel arithmetic restricted by two masks, where a pixel is processed when it lies in the
 * region mask and not in the background mask. The mask helpers, range, constant arithmetic,
 * limits, scaling and crop origin are held to small results worked out by hand. The mean is also
 * held, bit for bit, to a plain reference loop on random images. Most inputs place a telling value
 * on an unprocessed pixel, so an operation that ignores a mask shows up in the result.
 */
#include "algorithms/core/mask_arithmetic.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using samples::filled;

TEST(Algorithms_Masks, invert_fill_and_any_tests) {
    bool_store m = samples::drawn({"#..", ".#."});
    EXPECT_TRUE(mask_any_clear(m));
    EXPECT_TRUE(mask_any_set(m));
    invert_mask(m);
    EXPECT_EQ(samples::drawing(m), ".##\n#.#\n");
    fill_mask(m);
    EXPECT_FALSE(mask_any_clear(m));
    // A store without pixels has neither a set nor a clear one, so both questions answer false;
    // inverting it must simply return.
    bool_store empty;
    EXPECT_FALSE(mask_any_clear(empty));
    EXPECT_FALSE(mask_any_set(empty));
    invert_mask(empty);
}

// 4 x 2 values; the processed pixels (ROI, not background) are 5, -3, 7, NaN.
struct masked_fixture {
    float_store data = filled(4, 2, 0.0f);
    // The background removes the 100 at (0, 0), which would otherwise be the maximum.
    bool_store bkgr = samples::drawn({"#...", "...."});
    bool_store roi = samples::drawn({"####", ".###"});
    masked_fixture() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float v[] = {100, 5, -3, 7, 200, nan, 1, 2};
        // Values are laid out row by row with x running fastest, so v[4] = 200 is pixel (0, 1),
        // which the region leaves out.
        std::copy_n(v, 8, data.data);
        roi(3, 1) = false; // leaves 5, -3, 7 (row 0), NaN, 1 (row 1)
    }
};

TEST(Algorithms_MaskedMinMax, processed_range_ignores_nan_and_empty_selection_gives_zeros) {
    masked_fixture f;
    float lo = 1, hi = 1;
    masked_min_max(f.data, f.bkgr, f.roi, lo, hi);
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 7.0f);

    // With nothing left to process the outputs are written as 0, not left at the -3 and 7 of the
    // call before.
    const bool_store all_background = filled(4, 2, true);
    masked_min_max(f.data, all_background, f.roi, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);

    // Reset to 1, because the zeros from the previous call would hide a call that writes nothing.
    lo = hi = 1;
    // A mask of another size than the data counts as an empty selection.
    const bool_store wrong_size = filled(3, 2, false);
    masked_min_max(f.data, wrong_size, f.roi, lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

// The plain form: a float sum in row order with a branch per pixel.
float plain_mean(const float_store& d, const bool_store& b, const bool_store& r) {
    // The accumulator has to stay a float: a double would round differently and break the bit
    // comparison.
    float sum = 0.0f;
    int n = 0;
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x)
            if (r(x, y) && !b(x, y)) {
                sum += d(x, y);
                ++n;
            }
    return n ? sum / float(n) : 0.0f;
}

TEST(Algorithms_MaskedMean, equals_the_row_order_float_sum_bit_for_bit) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        // Wide value range, so that any other summation order would round differently.
        float_store d = samples::random_image(257, 129, rng, -1e4f, 1e6f);
        bool_store b = samples::random_mask(257, 129, rng, 0.3);
        const bool_store r = samples::random_mask(257, 129, rng, 0.7);
        if (round % 2) { // a NaN under the background takes no part
            d(5, 5) = std::numeric_limits<float>::quiet_NaN();
            b(5, 5) = true;
        }
        const float ours = masked_mean(d, b, r), plain = plain_mean(d, b, r);
        // Compares the bytes, since == would accept zeros of different sign.
        EXPECT_EQ(std::memcmp(&ours, &plain, sizeof(float)), 0) << ours << " vs " << plain;
    }
    masked_fixture f;
    EXPECT_EQ(masked_mean(f.data, filled(4, 2, true), f.roi), 0.0f);
    for (auto [nx, ny] : samples::odd_shapes) {
        const float_store d = filled(nx, ny, 3.0f);
        // Small multiples of 3 are exact in float, so the mean is exactly 3; a shape with a side
        // of 0 has no pixels and gives 0.
        EXPECT_EQ(masked_mean(d, filled(nx, ny, false), filled(nx, ny, true)),
                  nx > 0 && ny > 0 ? 3.0f : 0.0f);
    }
}

struct constant_case {
    int operation;
    float c;
    float processed_to; // the processed pixel's 6 becomes this
};

// Codes 1 to 4 add, subtract, multiply and divide; other codes change nothing. Division is skipped
// for a divisor too near zero, whatever its sign: 5e-11 leaves the 6, while -1e-10 still divides
// and gives -6e10.
const constant_case constant_cases[] = {
    {1, 2.0f, 8.0f},   {2, 2.0f, 4.0f},    {3, 2.0f, 12.0f}, {4, 2.0f, 3.0f}, {4, -1e-10f, -6e10f},
    {4, 5e-11f, 6.0f}, {4, -5e-11f, 6.0f}, {0, 2.0f, 6.0f},  {7, 2.0f, 6.0f}, {-1, 2.0f, 6.0f},
};

TEST(Algorithms_ArithmeticWithConstant, changes_only_processed_pixels) {
    for (const auto& c : constant_cases) {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " c " << c.c);
        float_store d = filled(3, 1, 6.0f);
        // Pixel 0 is in both masks, pixel 1 only in the region and pixel 2 in neither, so just the
        // middle one may change.
        const bool_store b = samples::drawn({"#.."});
        const bool_store r = samples::drawn({"##."});
        arithmetic_with_constant(d, b, r, c.operation, c.c);
        EXPECT_EQ(d(0, 0), 6.0f);
        EXPECT_FLOAT_EQ(d(1, 0), c.processed_to);
        EXPECT_EQ(d(2, 0), 6.0f);
    }
}

struct cut_case {
    int max_flag;
    float maximum;
    int min_flag;
    float minimum;
    float out[3]; // for the inputs 11, 1, 5
};

// In the last row 11 is first cut to 4 and then raised to 6; the opposite order would end at 4 for
// all three inputs.
const cut_case cut_cases[] = {
    {1, 10, 1, 2, {10, 2, 5}}, {0, 10, 1, 2, {11, 2, 5}},
    {1, 10, 0, 2, {10, 1, 5}}, {2, 10, 2, 2, {11, 1, 5}}, // only flag value 1 switches a limit on
    {1, 4, 1, 6, {6, 6, 6}}, // the minimum is applied after the maximum
};

TEST(Algorithms_CutOffIntensities, limits_apply_by_their_flags) {
    for (const auto& c : cut_cases) {
        SCOPED_TRACE(testing::Message()
                     << c.max_flag << " " << c.maximum << " " << c.min_flag << " " << c.minimum);
        float_store d(4, 1);
        // The -50 lies outside the region, so the minimum must not raise it.
        const float in[] = {11, 1, 5, -50};
        std::copy_n(in, 4, d.data);
        const bool_store b = filled(4, 1, false);
        const bool_store r = samples::drawn({"###."});
        cut_off_intensities(d, b, r, c.max_flag, c.maximum, c.min_flag, c.minimum);
        EXPECT_EQ(std::vector<float>(d.data, d.data + 4),
                  (std::vector<float>{c.out[0], c.out[1], c.out[2], -50}));
    }
}

TEST(Algorithms_ScaleToMax, scales_processed_pixels_to_the_target_unless_the_maximum_is_zero) {
    float_store d(4, 1);
    const float in[] = {-2, 4, 8, 100};
    std::copy_n(in, 4, d.data);
    const bool_store b = filled(4, 1, false);
    const bool_store r = samples::drawn({"###."});
    // The greatest processed value is 8, so the factor is 2 / 8 = 0.25. The 100 is outside the
    // region and neither sets the factor nor gets scaled.
    scale_to_max(d, b, r, 2.0f);
    EXPECT_EQ(std::vector<float>(d.data, d.data + 4), (std::vector<float>{-0.5f, 1, 2, 100}));

    float_store zeros = filled(4, 1, 0.0f);
    zeros(3, 0) = 5.0f;
    // A maximum of 0 would mean dividing by zero, so the data stays as it is.
    scale_to_max(zeros, b, r, 2.0f);
    EXPECT_EQ(std::vector<float>(zeros.data, zeros.data + 4), (std::vector<float>{0, 0, 0, 5}));
}

TEST(Algorithms_CropOrigin, offset_added_only_with_the_flag) {
    int x = 0, y = 0;
    crop_origin(3, 4, 10, 20, 1, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(13, 24));
    crop_origin(3, 4, 10, 20, 0, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(10, 20));
}

} // namespace
