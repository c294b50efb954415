/*
 * Tests two edge operators that replace an image by its gradient: one with numbered 3 x 3 and
 * wider kinds, one that takes a diameter. Hand-computed values fix the formulas, and further tests
 * fix the zero frame, the treatment of masked pixels and images too small for the reach. The last
 * test compares both operators with plain reference forms on random images, the second also under
 * different numbers of row workers. The operators write into their input, so each call gets a
 * fresh or copied image.
 */
#include "algorithms/core/row_workers.h"
#include "algorithms/morphology/gradient_3x3.h"

#include "morphology_fixture.h"

#include <gtest/gtest.h>

using namespace morph_test;

namespace {

// Distinct values 0 ... 35, row 0 first.
float_store distinct_6x6() {
    // The table is indexed row first, the image x first. Because no value repeats, reading a wrong
    // neighbour is likely to change the result.
    const float v[6][6] = {{12, 3, 25, 7, 30, 18},  {5, 21, 9, 33, 2, 27},
                           {16, 8, 35, 14, 22, 1},  {29, 11, 4, 26, 17, 34},
                           {6, 31, 19, 10, 28, 13}, {24, 15, 32, 20, 0, 23}};
    float_store f(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            f(x, y) = v[y][x];
    return f;
}

// Width of the frame where the window would leave the image: kinds 7 and 9 reach two pixels, the
// others one. Only meaningful for kinds 1 to 9; the caller handles other numbers itself.
int margin_of(int kind) {
    return kind == 7 || kind == 9 ? 2 : 1;
}

} // namespace

// Worked at (1, 1), with rows 12 3 25, 5 21 9, 16 8 35 around it: kind 1 is sqrt(14² + 1²) from 35
// - 21 and 9 - 8, and kind 2 is 14 + 1 = 15. Kind 3 is sqrt(40² + 24²) with doubled middle
// weights, and kind 4 is 40 + 24 = 64. Kind 5 is 8 * 69 - 3 * 113 = 213, from the largest sum of
// three adjacent ring pixels and the ring total. Kind 8 is sqrt(36² + 19²) / 3.
TEST(Gradient3x3_Kinds, distinct_values_by_hand) {
    struct Case {
        int kind, x, y;
        float value;
    };
    const Case cases[] = {
        {1, 1, 1, 14.0356688f}, {1, 2, 3, 9.21954446f}, {1, 4, 4, 13.9283883f},
        {1, 3, 2, 5.0f},        {2, 1, 1, 15},          {2, 2, 3, 13},
        {2, 4, 4, 18},          {2, 3, 2, 7},           {3, 1, 1, 46.6476152f},
        {3, 2, 3, 19.8494332f}, {3, 4, 4, 53.7587202f}, {3, 3, 2, 20.3960781f},
        {4, 1, 1, 64},          {4, 2, 3, 28},          {4, 4, 4, 68},
        {4, 3, 2, 24},          {5, 1, 1, 213},         {5, 2, 3, 138},
        {5, 4, 4, 189},         {5, 3, 2, 172},         {6, 1, 1, 844},
        {6, 2, 3, -1160},       {6, 4, 4, 1583},        {6, 3, 2, -1120.5f},
        {7, 2, 2, 83},          {7, 3, 2, 20},          {7, 2, 3, 79},
        {8, 1, 1, 13.5687550f}, {8, 2, 3, 1.0f},        {8, 4, 4, 12.2565175f},
        {8, 3, 2, 2.53859104f}, {9, 2, 2, -47},         {9, 3, 2, 90},
        {9, 2, 3, 4},
    };
    const bool_store bkgr = mask(6, 6, false), roi = mask(6, 6, true);
    for (const Case &c : cases) {
        float_store f = distinct_6x6();
        gradient_3x3(f, bkgr, roi, c.kind);
        // The table holds rounded decimals of roots, so the comparison allows a few units in the
        // last place.
        EXPECT_FLOAT_EQ(f(c.x, c.y), c.value) << "kind " << c.kind << " at " << c.x << "," << c.y;
    }
}

TEST(Gradient3x3_Kinds, frame_and_other_kinds_give_zero) {
    const bool_store bkgr = mask(6, 6, false), roi = mask(6, 6, true);
    for (int kind = 0; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        float_store f = distinct_6x6();
        gradient_3x3(f, bkgr, roi, kind);
        // Kinds 0 and 10 lie outside the known range. A margin of 3 on a 6 x 6 image makes the
        // frame cover all pixels, so they are expected to give zero everywhere.
        const int m = kind >= 1 && kind <= 9 ? margin_of(kind) : 3;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                if (x < m || y < m || x >= 6 - m || y >= 6 - m) {
                    EXPECT_EQ(f(x, y), 0.0f) << x << "," << y;
                }
            }
    }
}

TEST(Gradient3x3_Kinds, uniform_image_gives_zero) {
    // Size 7 leaves a 3 x 3 interior even for the kinds that reach two pixels, so the zeros there
    // come from the formula and not just from the frame.
    const bool_store bkgr = mask(7, 7, false), roi = mask(7, 7, true);
    for (int kind = 1; kind <= 9; ++kind) {
        float_store f = image(7, 7, 3.0f);
        gradient_3x3(f, bkgr, roi, kind);
        // 3 C C - 0.5 SE NW - 0.5 NE SW - W E - N S is 0 as well
        EXPECT_TRUE(same_bits(f, image(7, 7))) << kind;
    }
}

// A masked pixel is not written but still serves as a neighbour. Both runs share the ROI and
// differ only in the background pixel (2, 2), so once that one value is copied over the images
// must match; had its 35 been left out of the windows around it, they would not.
TEST(Gradient3x3_Masks, unprocessed_pixels_keep_values_and_count) {
    bool_store bkgr = mask(6, 6, false), roi = mask(6, 6, true);
    bkgr(2, 2) = true;
    roi(3, 3) = false;
    const bool_store none = mask(6, 6, false);
    for (int kind = 1; kind <= 9; ++kind) {
        float_store masked = distinct_6x6(), full = distinct_6x6();
        gradient_3x3(masked, bkgr, roi, kind);
        gradient_3x3(full, none, roi, kind);
        EXPECT_EQ(masked(2, 2), 35.0f);
        EXPECT_EQ(masked(3, 3), 26.0f);
        masked(2, 2) = full(2, 2);
        EXPECT_TRUE(same_bits(masked, full)) << kind;
    }
}

// A margin of 1 on both sides uses up a side of 2, and a margin of 2 uses up a side of 4. No pixel
// has a full window then, so the whole image becomes zero rather than staying as it was.
TEST(Gradient3x3_Small, too_small_for_the_reach) {
    struct Case {
        int nx, ny;
        std::vector<int> kinds;
    };
    const Case cases[] = {{2, 6, {1, 2, 3, 4, 5, 6, 8}},
                          {6, 2, {1, 2, 3, 4, 5, 6, 8}},
                          {4, 6, {7, 9}},
                          {6, 4, {7, 9}}};
    std::mt19937 rng(3);
    for (const Case &c : cases)
        for (int kind : c.kinds) {
            float_store f = random_image(c.nx, c.ny, rng);
            const bool_store bkgr = mask(c.nx, c.ny, false), roi = mask(c.nx, c.ny, true);
            gradient_3x3(f, bkgr, roi, kind);
            EXPECT_TRUE(same_bits(f, image(c.nx, c.ny))) << c.nx << "x" << c.ny << " kind " << kind;
        }
}

// Diameters 4 and 5 both mean a half-size of 2, so the frame is two pixels wide: x above 12 is 13
// and 14 of 15 columns, y above 9 is 10 and 11 of 12 rows. The mask is tested first because a
// masked pixel in the frame keeps its value instead of turning zero.
TEST(HalfWindowGradient_Diameter, even_acts_as_next_odd_and_frame_is_zero) {
    std::mt19937 rng(4);
    const float_store start = random_image(15, 12, rng);
    bool_store bkgr, roi;
    random_masks(15, 12, rng, bkgr, roi);
    float_store four = copy_of(start), five = copy_of(start);
    half_window_gradient(four, bkgr, roi, 4);
    half_window_gradient(five, bkgr, roi, 5);
    EXPECT_TRUE(same_bits(four, five));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool frame = x < 2 || y < 2 || x > 12 || y > 9;
            if (!processed(bkgr, roi, x, y)) {
                EXPECT_EQ(five(x, y), start(x, y));
            } else if (frame) {
                EXPECT_EQ(five(x, y), 0.0f);
            } else {
                EXPECT_GE(five(x, y), 0.0f);
            }
        }
}

// With a diameter of 1 or less there is no window, and the image is left untouched, frame
// included. This differs from an image that is too small, which is zeroed.
TEST(HalfWindowGradient_Diameter, below_two_changes_nothing) {
    std::mt19937 rng(5);
    const float_store start = random_image(9, 9, rng);
    const bool_store bkgr = mask(9, 9, false), roi = mask(9, 9, true);
    for (int d : {1, 0, -3}) {
        float_store f = copy_of(start);
        half_window_gradient(f, bkgr, roi, d);
        EXPECT_TRUE(same_bits(f, start)) << d;
    }
}

TEST(Gradient3x3_Fast, equals_plain_form) {
    struct Shape {
        int nx, ny;
    };
    // The shapes include narrow, flat and tall images. At diameter 35, with a half-size of 17,
    // only 64 x 48 still has an interior; the others are all frame.
    const Shape shapes[] = {{64, 48}, {33, 17}, {7, 61}, {41, 5}, {23, 300}};
    std::mt19937 rng(6);
    for (const Shape &s : shapes) {
        const float_store start = random_image(s.nx, s.ny, rng);
        bool_store bkgr, roi;
        random_masks(s.nx, s.ny, rng, bkgr, roi);
        for (int kind = 0; kind <= 10; ++kind) {
            float_store fast = copy_of(start), plain = copy_of(start);
            gradient_3x3(fast, bkgr, roi, kind);
            plain_gradient(plain, bkgr, roi, kind);
            EXPECT_TRUE(same_bits(fast, plain)) << s.nx << "x" << s.ny << " kind " << kind;
        }
        // Half-window rows are made in blocks on the row workers.
        for (int workers : {1, 3})
            for (int d : {2, 3, 4, 5, 8, 9, 21, 35}) {
                // The forced count outlives the call, so it is set back to 0 right after the fast
                // form and does not carry over into other tests. Results must not depend on how
                // rows are split among workers.
                algo::detail::force_row_workers(workers);
                float_store fast = copy_of(start), plain = copy_of(start);
                half_window_gradient(fast, bkgr, roi, d);
                algo::detail::force_row_workers(0);
                plain_half_window(plain, bkgr, roi, d);
                EXPECT_TRUE(same_bits(fast, plain))
                    << s.nx << "x" << s.ny << " diameter " << d << " workers " << workers;
            }
    }
}
