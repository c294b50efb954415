/*
 * Checks two routines that scale, turn and shift an image, through what they leave in the global
 * maps, the stores and the markers. forward_map leads from a position in the result back to its
 * source, so doubling the image puts 0.5 there while markers move by the factor 2. A call that
 * succeeds overwrites map_term_count and both maps, so a test has to read or save them before the
 * next call. Types -1, 0, 1 and 2 change the image; the tests use other values, such as 3, to set
 * the maps alone.
 */
#include "algorithms/markers/scale_rotate.h"

#include "algorithms/core/polynomial_map.h"

#include "image_samples.h"
#include "marked_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using image = samples::marked_image;

// Leaves every coefficient of both maps non-zero, so the routines must clear them.
void scramble_maps() {
    // An affine run must bring this count down to 3. The entries run from 0.5 to 9.5 and from -0.5
    // to -9.5, so no leftover can pass for a cleared zero.
    map_term_count = 10;
    for (int k = 0; k < 10; ++k) {
        forward_map.cx[k] = forward_map.cy[k] = 0.5 + k;
        inverse_map.cx[k] = inverse_map.cy[k] = -0.5 - k;
    }
}

void expect_affine_only() {
    EXPECT_EQ(map_term_count, 3);
    // Entries 0, 1 and 2 are the constant and the factors of x and y. The higher ones must be
    // exactly 0, because an evaluation with more terms would pick up whatever is left there.
    for (int k = 3; k < 10; ++k) {
        EXPECT_EQ(forward_map.cx[k], 0.0) << k;
        EXPECT_EQ(forward_map.cy[k], 0.0) << k;
        EXPECT_EQ(inverse_map.cx[k], 0.0) << k;
        EXPECT_EQ(inverse_map.cy[k], 0.0) << k;
    }
}

void expect_same(const image &a, const image &b) {
    EXPECT_TRUE(samples::same_bits(a.data, b.data));
    EXPECT_TRUE(samples::same_bits(a.bkgr, b.bkgr));
    EXPECT_TRUE(samples::same_bits(a.roi, b.roi));
    // The fatal assertion leaves this helper on a size mismatch, so the loop can't index past the
    // shorter list. It does not stop the calling test. Only the positions of the markers are
    // compared, not their other attributes.
    ASSERT_EQ(a.markers.size(), b.markers.size());
    for (int k = 0; k < a.markers.size(); ++k) {
        EXPECT_EQ(a.markers.markers[std::size_t(k)].x, b.markers.markers[std::size_t(k)].x);
        EXPECT_EQ(a.markers.markers[std::size_t(k)].y, b.markers.markers[std::size_t(k)].y);
    }
}

image copy_of(const image &s) {
    std::mt19937 rng(0);
    // The 0 x 0 image is a shell whose stores are replaced below. Its generator is local, so
    // copying does not advance the random sequence of the calling test.
    image c(0, 0, rng);
    c.data = samples::copy_of(s.data);
    c.bkgr = samples::copy_of(s.bkgr);
    c.roi = samples::copy_of(s.roi);
    c.markers = s.markers;
    return c;
}

TEST(Algorithms_ScaleRotate, shift_map_coefficients) {
    struct Case {
        const char *what;
        int nx, ny;
        float sx, sy, angle, dx, dy;
        double a0, a1, a2, b0, b1, b2; // NaN: not checked here
    };
    const double any = std::nan("");
    // A shift of (3, -2) gives the constants -3 and 2, because the result at x is read from x - 3.
    // The centre is n / 2 + 1, so 512 / 2 + 1 = 257. Doubling about it gives 257 - 257 * 0.5 =
    // 128.5, and the factor 4 about 201 gives 201 - 201 * 0.25 = 150.75.
    const Case cases[] = {
        {"identity", 40, 30, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1},
        // The centre (257, 201) stays where it is when only scaling.
        {"centre of 512 x 400", 512, 400, 2, 4, 0, 0, 0, 257 / 2.0, 0.5, 0, 201 * 0.75, 0, 0.25},
        {"shift only", 9, 7, 1, 1, 0, 3, -2, -3, 1, 0, 2, 0, 1},
        // cos of the shortened constant's quarter turn is not quite 0
        {"angle 90", 64, 64, 2, 2, 90, 0, 0, any, any, 0.5, any, -0.5, any},
    };
    std::mt19937 rng(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        image im(c.nx, c.ny, rng);
        scramble_maps();
        scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, c.sx, c.sy, c.angle, c.dx, c.dy,
                           3);
        expect_affine_only();
        const double want[6] = {c.a0, c.a1, c.a2, c.b0, c.b1, c.b2};
        const double got[6] = {forward_map.cx[0], forward_map.cx[1], forward_map.cx[2],
                               forward_map.cy[0], forward_map.cy[1], forward_map.cy[2]};
        // The NaN entries have to be skipped by isnan, since NaN compares unequal to everything,
        // itself included, and EXPECT_EQ would fail on it.
        for (int k = 0; k < 6; ++k)
            if (!std::isnan(want[k])) {
                EXPECT_EQ(got[k], want[k]) << k;
            }
    }
    image im(64, 64, rng);
    scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, 2, 2, 90, 0, 0, 3);
    // The cosine entry is tiny but not 0, while the sine entry is still exactly 1 / 2. For a small
    // angle error d the sine falls short of 1 by about d * d / 2, which is lost in double
    // precision.
    EXPECT_NEAR(forward_map.cx[1], 0.0, 1e-11);
    EXPECT_NE(forward_map.cx[1], 0.0);
    EXPECT_EQ(forward_map.cx[2], 0.5);
}

TEST(Algorithms_ScaleRotate, inverse_undoes_forward_for_random_parameters) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> scale(0.2f, 5.0f), angle(-360, 360), shift(-300, 300);
    image im(37, 23, rng);
    for (int run = 0; run < 200; ++run) {
        scramble_maps();
        // Each declarator is finished before the next one starts, so the draws happen in the
        // written order.
        const float sx = scale(rng), sy = scale(rng), a = angle(rng), dx = shift(rng),
                    dy = shift(rng), ex = shift(rng), ey = shift(rng);
        // Odd runs take the shift routine and even runs the relative one, a hundred each. The
        // checks read the maps and not the pixels, so one image can serve all runs.
        if (run % 2)
            scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, sx, sy, a, dx, dy, 7);
        else
            scale_rotate_relative(im.data, im.bkgr, im.roi, im.markers, sx, sy, dx, dy, ex, ey, a,
                                  -2);
        expect_affine_only();
        // The points lie both inside and outside the 37 x 23 image, as the maps must undo each
        // other there too. Each point goes through forward_map first and has to come back through
        // inverse_map.
        for (double x : {-50.0, 0.0, 13.5, 400.0})
            for (double y : {-7.0, 0.0, 22.0, 333.25}) {
                double fx, fy, bx, by;
                poly_map_eval(3, x, y, fx, fy);
                poly_map_eval_inverse(3, fx, fy, bx, by);
                EXPECT_NEAR(bx, x, 1e-9);
                EXPECT_NEAR(by, y, 1e-9);
            }
    }
}

TEST(Algorithms_ScaleRotate, unknown_types_only_set_the_maps) {
    std::mt19937 rng(3);
    for (const int type : {3, -2, 100}) {
        image im(21, 17, rng);
        im.markers.add_xy(4, 5, true, 1);
        // Copied after the marker is added, so that the marker's position takes part in the
        // comparison.
        const image before = copy_of(im);
        scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, 1.5f, 0.5f, 33, 2, 1, type);
        expect_same(im, before);
        scale_rotate_relative(im.data, im.bkgr, im.roi, im.markers, 1.5f, 0.5f, 3, 4, 5, 6, 33,
                              type);
        expect_same(im, before);
    }
}

TEST(Algorithms_ScaleRotate, relative_doubling_about_the_origin) {
    std::mt19937 rng(4);
    for (const int type : {-1, 0, 1, 2}) {
        SCOPED_TRACE(type);
        image im(24, 18, rng);
        // Copied before the markers are added, which is enough because only its pixel data is used
        // below.
        const image before = copy_of(im);
        im.markers.add_xy(3.25, 4.5, true, 1);
        im.markers.add_xy(10, 7, false, 2);
        scale_rotate_relative(im.data, im.bkgr, im.roi, im.markers, 2, 2, 0, 0, 0, 0, 0, type);
        expect_affine_only();
        const double want[6] = {0, 0.5, 0, 0, 0, 0.5};
        const double got[6] = {forward_map.cx[0], forward_map.cx[1], forward_map.cx[2],
                               forward_map.cy[0], forward_map.cy[1], forward_map.cy[2]};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(got[k], want[k]) << k;
        // Markers move against forward_map: 3.25 / 0.5 = 6.5 and 4.5 / 0.5 = 9. The second marker,
        // added with false, has to move as well, and the positions are the same for all four
        // types.
        EXPECT_EQ(im.markers.markers[0].x, 6.5);
        EXPECT_EQ(im.markers.markers[0].y, 9.0);
        EXPECT_EQ(im.markers.markers[1].x, 20.0);
        EXPECT_EQ(im.markers.markers[1].y, 14.0);
        // Even pixels show the top-left quarter's pixels themselves.
        for (int y = 0; y < 18; y += 2)
            for (int x = 0; x < 24; x += 2)
                ASSERT_NEAR(im.data(x, y), before.data(x / 2, y / 2), 1e-3) << x << "," << y;
    }
}

TEST(Algorithms_ScaleRotate, the_same_angle_turns_opposite_ways) {
    // A marker right of the turning centre goes up (row down) in one routine
    // and down in the other.
    std::mt19937 rng(5);
    image a(41, 41, rng), b(41, 41, rng);
    a.markers.add_xy(31, 21, true, 1); // centre of a 41 x 41 image: (21, 21)
    b.markers.add_xy(31, 21, true, 1);
    scale_rotate_shift(a.data, a.bkgr, a.roi, a.markers, 1, 1, 90, 0, 0, 0);
    // Saved here because the next call overwrites the global forward_map.
    const double shift_a2 = forward_map.cx[2];
    scale_rotate_relative(b.data, b.bkgr, b.roi, b.markers, 1, 1, 21, 21, 21, 21, 90, 0);
    EXPECT_EQ(forward_map.cx[2], -shift_a2);
    // The marker starts 10 to the right of the centre, so a quarter turn brings it to x = 21 and
    // 10 rows to one side. The tolerance takes up the cosine that is not quite 0.
    EXPECT_NEAR(a.markers.markers[0].x, 21, 1e-9);
    EXPECT_NEAR(b.markers.markers[0].x, 21, 1e-9);
    EXPECT_NEAR(a.markers.markers[0].y - 21, -(b.markers.markers[0].y - 21), 1e-9);
    EXPECT_NEAR(std::abs(a.markers.markers[0].y - 21), 10, 1e-9);
}

TEST(Algorithms_ScaleRotate, identity_keeps_the_data) {
    std::mt19937 rng(6);
    for (const samples::shape s : samples::odd_shapes)
        for (const int type : {-1, 0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << s.nx << " x " << s.ny << " type " << type);
            image im(s.nx, s.ny, rng);
            const image before = copy_of(im);
            scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, 1, 1, 0, 0, 0, type);
            // Pixels are compared with a tolerance, which leaves room for a type that computes
            // them anew with some rounding.
            for (int y = 0; y < s.ny; ++y)
                for (int x = 0; x < s.nx; ++x)
                    ASSERT_NEAR(im.data(x, y), before.data(x, y), 1e-3) << x << "," << y;
        }
}

TEST(Algorithms_ScaleRotate, small_sizes_stay_inside_the_stores) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> scale(0.3f, 3), angle(-180, 180), shift(-4, 4);
    for (const samples::shape s : samples::odd_shapes)
        for (const int type : {-1, 0, 1, 2}) {
            image im(s.nx, s.ny, rng);
            im.markers.add_xy(0.5, 0.25, true, 1);
            // The second call below works on the result of this one, so it also meets pixels and a
            // marker that have already been moved.
            scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, scale(rng), scale(rng),
                               angle(rng), shift(rng), shift(rng), type);
            scale_rotate_relative(im.data, im.bkgr, im.roi, im.markers, scale(rng), scale(rng),
                                  shift(rng), shift(rng), shift(rng), shift(rng), angle(rng), type);
            for (std::uint64_t k = 0; k < im.data.count; ++k)
                ASSERT_TRUE(std::isfinite(im.data.data[k]));
        }
}

TEST(Algorithms_ScaleRotate, masks_of_another_size_raise_before_anything_changes) {
    std::mt19937 rng(7);
    image im(12, 10, rng);
    im.bkgr.resize(12, 9);
    scramble_maps();
    EXPECT_THROW(scale_rotate_shift(im.data, im.bkgr, im.roi, im.markers, 1, 1, 0, 0, 0, 1),
                 qor::DimError);
    EXPECT_THROW(
        scale_rotate_relative(im.data, im.bkgr, im.roi, im.markers, 1, 1, 0, 0, 0, 0, 0, 1),
        qor::DimError);
    // A successful call would have set 3. The 10 from scramble_maps shows that both calls threw
    // before they touched the count.
    EXPECT_EQ(map_term_count, 10);
}

} // namespace
