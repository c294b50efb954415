/*
 * Checks the scaling of float images to 16-bit counts and back, first on small images with counts
 * worked out by hand, then on random ones against plain reference versions. The references,
 * plain_count and plain_scale, write the same rules with ordinary branches and a running minimum
 * and maximum. Scales and restored values are compared by their bits, so even a zero of the other
 * sign fails the test.
 */
#include "frame2d/raw16_scaling.h"
#include "varnok_test/random_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using floats = qor::arrayStore<float, 2>;
using bools = qor::arrayStore<bool, 2>;
using counts = qor::arrayStore<std::uint16_t, 2>;

// Fills in storage order, x fastest, so v lists the image row by row. It must not hold more than
// nx * ny values.
floats values_of(int nx, int ny, const std::vector<float>& v) {
    floats a(nx, ny);
    std::copy(v.begin(), v.end(), a.data);
    return a;
}

std::vector<std::uint16_t> all(const counts& c) {
    return {c.data, c.data + c.count};
}

// Both images have no range to divide by. Each gets one fixed count, 65535 or 1, and never 0,
// which would read back as background.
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
    // The offset is -65534, so 15 gives 32768.5 and rounds up to 32769, while 10.0001 gives about
    // 1.66 and rounds to 2.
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
    // The masked 1000 must not widen the range: 3 to 5 remains, so 3 is stored as 1 and 5 as
    // 65535.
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
    // The rows are {0, 1}, {2, 3} and {4, 5}; flipped, the counts of the last one, 9 and 11, come
    // first.
    floats v = values_of(2, 3, {0, 1, 2, 3, 4, 5});
    raw16_scaling s{1.0, 2.0, false, false}; // stored = 1 + 2 * value
    counts flipped, straight;
    float_to_raw16(flipped, v, s, true);
    float_to_raw16(straight, v, s, false);
    EXPECT_EQ(all(flipped), (std::vector<std::uint16_t>{9, 11, 5, 7, 1, 3}));
    EXPECT_EQ(all(straight), (std::vector<std::uint16_t>{1, 3, 5, 7, 9, 11}));

    // Column 1 of the first stored row is the 5 of the last image row, so that value comes back as
    // 0 with its mask set.
    flipped(1, 0) = 0; // stored 0: background
    floats back, mask;
    // The inverse of offset 1 and scale 2: the count 9 gives 9 * 0.5 - 0.5 = 4.
    raw16_to_float(back, mask, flipped, -0.5, 0.5, true);
    ASSERT_EQ(back.size[0], 2);
    ASSERT_EQ(back.size[1], 3);
    EXPECT_EQ(std::vector<float>(back.data, back.data + 6), (std::vector<float>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(std::vector<float>(mask.data, mask.data + 6), (std::vector<float>{0, 0, 0, 0, 0, 1}));
}

// The rows without floor and branches against the plain forms: a running
// std::min and std::max, floor and its tests per pixel, and the reader's
// per-pixel test, on random values with NaN, infinities, signed zeros and
// the counts' edges.
std::uint16_t plain_count(float value, const raw16_scaling& s) {
    if (s.all_zero)
        return 1;
    if (s.constant)
        return 65535;
    double v = std::floor(s.scale * double(value) + s.offset + 0.5);
    // Written as a negation so that NaN also ends here. An unmasked pixel thus never gets 0, and
    // the cast below sees only 1 to 65535.
    if (!(v > 0.0))
        return 1;
    if (v > 65535.0)
        return 65535;
    return std::uint16_t(v);
}

// A NaN is passed over because std::min and std::max keep their first argument when the comparison
// is false.
raw16_scaling plain_scale(const floats& values, const bools& mask) {
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (std::uint64_t k = 0; k < values.count; ++k)
        if (!mask.data[k]) {
            lo = std::min(lo, values.data[k]);
            hi = std::max(hi, values.data[k]);
        }
    raw16_scaling s;
    double range = double(hi) - double(lo);
    if (std::fabs(range) < 1e-10) {
        if (std::fabs(double(hi)) < 1e-10) {
            s.all_zero = true;
            s.offset = s.scale = 1.0;
        } else {
            s.constant = true;
            s.offset = 0.0;
            s.scale = 65535.0 / double(hi);
        }
    } else {
        s.scale = 65535.0 / range;
        s.offset = 1.0 - double(lo) * s.scale;
    }
    return s;
}

TEST(Frame_Raw16Scaling, rows_equal_the_plain_forms) {
    // The counts' edges: values whose scaled sum lands on or near 0.5, 1,
    // 65535.5 and 65536 with scale 1 and offset 0.
    const raw16_scaling unit{0.0, 1.0, false, false};
    // Just below 0.5 the floor is 0 and is raised to 1; 65535.5 reaches 65536 and is clamped. NaN
    // and minus infinity give 1.
    for (float v : {-1.0f, -0.5f, -0.0f, 0.0f, 0.49999997f, 0.5f, 0.50000006f, 1.0f, 65534.5f,
                    65535.0f, 65535.5f, 65536.0f, 1e30f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(raw16_count(v, unit), plain_count(v, unit)) << v;

    // The width 1029 runs past one block of 1024 and leaves a short one of 5.
    for (auto [nx, ny, special] : {std::tuple{1, 1, false}, {13, 7, false}, {31, 5, true},
                                   {1029, 3, false}, {7, 7, true}}) {
        SCOPED_TRACE(testing::Message() << nx << "x" << ny);
        auto im = varnok_test::random_image({nx, ny, std::uint32_t(nx + ny), 0.2, 0.5, special});
        const floats& values = im->data_const();
        const bools& mask = im->bkgr_const();
        const raw16_scaling s = raw16_scale_masked(values, mask);
        const raw16_scaling want = plain_scale(values, mask);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.scale), std::bit_cast<std::uint64_t>(want.scale));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.offset),
                  std::bit_cast<std::uint64_t>(want.offset));
        EXPECT_EQ(s.constant, want.constant);
        EXPECT_EQ(s.all_zero, want.all_zero);

        counts stored;
        float_to_raw16_masked(stored, values, mask, s, true);
        // Stored with flip, so image row y is looked up at ny - 1 - y.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                ASSERT_EQ(stored(x, ny - 1 - y),
                          mask(x, y) ? 0 : plain_count(values(x, y), s)) << x << "," << y;

        // Back into values: the reader's per-pixel form.
        std::vector<float> back(static_cast<std::size_t>(nx));
        // Bytes, because std::vector<bool> packs its elements and has no array of bool to point
        // to.
        std::vector<unsigned char> background(static_cast<std::size_t>(nx));
        for (int y = 0; y < ny; ++y) {
            // This pair is not the inverse of s. With it a count of 0 would give -7.25, so a
            // background pixel that is not forced to zero shows up.
            raw16_row_to_values(reinterpret_cast<const unsigned char*>(stored.row(y)), nx,
                                1.0 / 3.0, -7.25, back.data(),
                                reinterpret_cast<bool*>(background.data()));
            for (int x = 0; x < nx; ++x) {
                const std::uint16_t c = stored(x, y);
                const float want_value = c ? float(double(c) * (1.0 / 3.0) + -7.25) : 0.0f;
                // Comparing bits also tells +0.0f from -0.0f for background pixels.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(back[x]),
                          std::bit_cast<std::uint32_t>(want_value));
                ASSERT_EQ(background[x], c == 0 ? 1 : 0);
            }
        }
    }
}

} // namespace
