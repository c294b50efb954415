#include "frame2d/raw16_scaling.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using floats = qor::arrayStore<float, 2>;
using bools = qor::arrayStore<bool, 2>;
using counts = qor::arrayStore<std::uint16_t, 2>;

floats values_of(int nx, int ny, const std::vector<float>& v) {
    floats a(nx, ny);
    std::copy(v.begin(), v.end(), a.data);
    return a;
}

std::vector<std::uint16_t> all(const counts& c) {
    return {c.data, c.data + c.count};
}

TEST(Frame_Raw16Scaling, constant_and_zero_images) {
    floats sevens = values_of(3, 2, std::vector<float>(6, 7.0f));
    raw16_scaling s = raw16_scale(sevens);
    EXPECT_TRUE(s.constant);
    EXPECT_FALSE(s.all_zero);
    EXPECT_EQ(s.offset, 0.0);
    EXPECT_DOUBLE_EQ(s.scale, 65535.0 / 7.0);
    counts out;
    float_to_raw16(out, sevens, s, false);
    EXPECT_EQ(all(out), std::vector<std::uint16_t>(6, 65535));

    floats zeros = values_of(3, 2, std::vector<float>(6, 0.0f));
    s = raw16_scale(zeros);
    EXPECT_TRUE(s.all_zero);
    EXPECT_FALSE(s.constant);
    EXPECT_EQ(s.offset, 1.0);
    EXPECT_EQ(s.scale, 1.0);
    float_to_raw16(out, zeros, s, false);
    EXPECT_EQ(all(out), std::vector<std::uint16_t>(6, 1));
}

TEST(Frame_Raw16Scaling, range_rounding_and_clamping) {
    floats v = values_of(4, 1, {10.0f, 20.0f, 15.0f, 10.0001f});
    raw16_scaling s = raw16_scale(v);
    EXPECT_FALSE(s.constant || s.all_zero);
    EXPECT_DOUBLE_EQ(s.scale, 6553.5);
    EXPECT_DOUBLE_EQ(s.offset, 1.0 - 10.0 * 6553.5);
    counts out;
    float_to_raw16(out, v, s, false);
    // The maximum lands on 65536 and is clamped; the others are rounded.
    EXPECT_EQ(all(out), (std::vector<std::uint16_t>{1, 65535, 32769, 2}));
}

TEST(Frame_Raw16Scaling, masked_pixels_are_left_out_and_stored_as_zero) {
    floats v = values_of(2, 2, {1000.0f, 3.0f, 5.0f, 3.0f});
    bools m(2, 2);
    std::vector<bool> flags{true, false, false, false};
    std::copy(flags.begin(), flags.end(), m.data);
    raw16_scaling s = raw16_scale_masked(v, m);
    EXPECT_DOUBLE_EQ(s.scale, 65535.0 / 2.0);
    counts out;
    float_to_raw16_masked(out, v, m, s, false);
    EXPECT_EQ(out(0, 0), 0);
    EXPECT_EQ(out(1, 0), 1);
    EXPECT_EQ(out(0, 1), 65535);
}

TEST(Frame_Raw16Scaling, flip_stores_last_row_first_and_raw16_to_float_inverts) {
    floats v = values_of(2, 3, {0, 1, 2, 3, 4, 5});
    raw16_scaling s{1.0, 2.0, false, false}; // stored = 1 + 2 * value
    counts flipped, straight;
    float_to_raw16(flipped, v, s, true);
    float_to_raw16(straight, v, s, false);
    EXPECT_EQ(all(flipped), (std::vector<std::uint16_t>{9, 11, 5, 7, 1, 3}));
    EXPECT_EQ(all(straight), (std::vector<std::uint16_t>{1, 3, 5, 7, 9, 11}));

    flipped(1, 0) = 0; // stored 0: background
    floats back, mask;
    raw16_to_float(back, mask, flipped, -0.5, 0.5, true);
    ASSERT_EQ(back.size[0], 2);
    ASSERT_EQ(back.size[1], 3);
    EXPECT_EQ(std::vector<float>(back.data, back.data + 6), (std::vector<float>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(std::vector<float>(mask.data, mask.data + 6), (std::vector<float>{0, 0, 0, 0, 0, 1}));
}

} // namespace
