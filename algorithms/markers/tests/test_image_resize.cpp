/*
 * Checks ImageResize on random and on specially filled images. The destination's data store, sized
 * by the test beforehand, says what size is wanted; the call brings the masks to that size and
 * replaces the markers by scaled ones. Small cases are held against values worked out by hand, the
 * larger sweeps against plain_resize, which does the job through a full work image and
 * scale_rotate_relative and must agree exactly.
 */
#include "algorithms/markers/image_resize.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/scale_rotate.h"

#include "image_samples.h"
#include "marked_image.h"
#include "message_recorder.h"
#include "refused_sizes.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using image = samples::marked_image;

void resize(const image &s, image &d, int type) {
    ImageResize(s.data, s.bkgr, s.roi, s.markers, d.data, d.bkgr, d.roi, d.markers, type);
}

TEST(Algorithms_ImageResize, refused_sizes_leave_the_destination) {
    const std::string nx_small = "ImageResize: NX1 < 3 , Procedure is Canceled";
    const std::string ny_small = "ImageResize: NY1 < 3 , Procedure is Canceled";
    const std::string nx_big = "ImageResize: NX1 > 16368 , Procedure is Canceled";
    const std::string ny_big = "ImageResize: NY1 > 16368 , Procedure is Canceled";
    std::mt19937 rng(1);
    const image s(30, 25, rng);
    // Sizes that are wrong twice show the order of the checks: 2 by 16369 and 16369 by 2 are both
    // reported as too small, so the lower limits come before the upper ones. An empty text marks
    // an accepted size, such as the limits 3 and 16368 themselves.
    samples::expect_size_checks(
        {{2, 10, nx_small},
         {3, 2, ny_small},
         {0, 0, nx_small},
         {16369, 3, nx_big},
         {3, 16369, ny_big},
         {2, 16369, nx_small},
         {16369, 2, ny_small},
         {3, 3, ""},
         {16368, 3, ""}},
        rng, [&](image &d) { resize(s, d, 1); },
        [](const image &d) {
            EXPECT_EQ(d.bkgr.sizes(), d.data.sizes());
            EXPECT_EQ(d.roi.sizes(), d.data.sizes());
            EXPECT_EQ(d.markers.size(), 0);
        });
}

TEST(Algorithms_ImageResize, same_size_with_nearest_pixel_keeps_everything) {
    std::mt19937 rng(2);
    for (const samples::shape sh : {samples::shape{3, 3}, samples::shape{17, 11}}) {
        image s(sh.nx, sh.ny, rng), d(5, 4, rng);
        // The wanted size is given through data alone; the masks still measure 5 by 4 and have to
        // be resized by the call.
        d.data = samples::random_image(sh.nx, sh.ny, rng);
        s.markers.add_xy(1.5, 2.25, true, 4);
        resize(s, d, 0);
        EXPECT_TRUE(samples::same_bits(d.data, s.data));
        EXPECT_TRUE(samples::same_bits(d.bkgr, s.bkgr));
        EXPECT_TRUE(samples::same_bits(d.roi, s.roi));
        ASSERT_EQ(d.markers.size(), 1);
        EXPECT_EQ(d.markers.markers[0].x, 1.5);
        EXPECT_EQ(d.markers.markers[0].y, 2.25);
    }
}

TEST(Algorithms_ImageResize, markers_scale_with_the_image) {
    std::mt19937 rng(3);
    image s(40, 30, rng), d(20, 30, rng);
    s.markers.add_full(10, 7, 1.5, 2.5, false, 6);
    s.markers.add_xy(33, 29.5, true, 9);
    s.markers.name = "set";
    s.markers.function_name = "P";
    s.markers.length_unit = "mm";
    // A marker already in the destination must be replaced: two come out, not three.
    d.markers.add_xy(1, 1, true, 1);
    resize(s, d, 1);
    ASSERT_EQ(d.markers.size(), 2);
    // x is halved, as 40 columns become 20: 10 gives 5 and 33 gives 16.5. y keeps its value, since
    // both images have 30 rows.
    EXPECT_DOUBLE_EQ(d.markers.markers[0].x, 5);
    EXPECT_DOUBLE_EQ(d.markers.markers[0].y, 7);
    EXPECT_EQ(d.markers.markers[0].z, 1.5);
    EXPECT_EQ(d.markers.markers[0].id, 6);
    EXPECT_DOUBLE_EQ(d.markers.markers[1].x, 16.5);
    EXPECT_DOUBLE_EQ(d.markers.markers[1].y, 29.5);
    EXPECT_EQ(d.markers.name, "set");
    EXPECT_EQ(d.markers.function_name, "P");
    EXPECT_EQ(d.markers.length_unit, "mm");
    EXPECT_TRUE(d.markers.z_present && d.markers.f_present);
}

// Mended: enlarging reads up to two columns and rows past the source, which
// repeat its last column and row instead of holding nothing.
TEST(Algorithms_ImageResize, enlarging_repeats_the_last_column_and_row) {
    std::mt19937 rng(4);
    for (const int type : {-1, 1, 2}) {
        for (const samples::shape sh :
             {samples::shape{1, 1}, samples::shape{7, 5}, samples::shape{16, 16}}) {
            SCOPED_TRACE(testing::Message() << sh.nx << " x " << sh.ny << " type " << type);
            // For a 7 by 5 source this is 17 by 11, and the last column samples 16 * 7 / 17 = 6.6,
            // past source column 6. On a constant image a blend of real pixels gives 3.25 back,
            // while an empty neighbour mixed in would pull it away.
            image s(sh.nx, sh.ny, rng), d(2 * sh.nx + 3, 2 * sh.ny + 1, rng);
            s.data.fill(3.25f);
            s.bkgr.fill(false);
            s.roi.fill(true);
            resize(s, d, type);
            for (int y = 0; y < d.data.size[1]; ++y)
                for (int x = 0; x < d.data.size[0]; ++x) {
                    ASSERT_NEAR(d.data(x, y), 3.25f, 1e-5) << x << "," << y;
                    ASSERT_FALSE(d.bkgr(x, y)) << x << "," << y;
                    ASSERT_TRUE(d.roi(x, y)) << x << "," << y;
                }
        }
    }
}

TEST(Algorithms_ImageResize, last_column_and_row_carry_the_edge_flags) {
    // A background last column stays background in the doubled image's last
    // columns; nothing beyond the source turns the rest into background.
    std::mt19937 rng(5);
    image s(6, 6, rng), d(12, 12, rng);
    s.data.fill(1.0f);
    s.bkgr.fill(false);
    s.roi.fill(true);
    // Destination column 11 samples source position 11 / 2 = 5.5, between the last column and its
    // repeat, so it must be background. Column 0 samples column 0, which is not.
    for (int y = 0; y < 6; ++y)
        s.bkgr(5, y) = true;
    resize(s, d, 1);
    for (int y = 0; y < 12; ++y) {
        EXPECT_TRUE(d.bkgr(11, y)) << y;
        EXPECT_FALSE(d.bkgr(0, y)) << y;
        EXPECT_TRUE(d.roi(11, y)) << y;
    }
}

TEST(Algorithms_ImageResize, halving_a_ramp_samples_every_other_pixel) {
    std::mt19937 rng(6);
    image s(64, 48, rng), d(32, 24, rng);
    s.data = samples::plane(64, 48, 1, 2, 3);
    // Destination pixel (x, y) samples (2x, 2y), a whole source pixel, so there is nothing to
    // blend and the values must be equal, not just near.
    resize(s, d, 1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(d.data(x, y), s.data(2 * x, 2 * y)) << x << "," << y;
}

TEST(Algorithms_ImageResize, small_and_empty_sources_stay_inside_the_stores) {
    std::mt19937 rng(7);
    for (const samples::shape sh : samples::odd_shapes)
        for (const int type : {-1, 0, 1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << sh.nx << " x " << sh.ny << " type " << type);
            image s(sh.nx, sh.ny, rng), d(5, 3, rng), e(3, 9, rng);
            resize(s, d, type);
            resize(s, e, type);
            EXPECT_EQ(d.bkgr.size[0], 5);
            EXPECT_EQ(e.roi.size[1], 9);
            // A source without columns has no pixels to give: the destination becomes zeros,
            // without background and wholly inside the ROI.
            if (sh.nx != 0)
                continue;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    ASSERT_TRUE(d.data(x, y) == 0 && !d.bkgr(x, y) && d.roi(x, y));
                }
        }
}

// The steps as they read: the work image (edges repeated), the warp over all
// of it, then its top-left corner.
image plain_resize(const image &s, int nx1, int ny1, int type) {
    const int nx = s.data.size[0], ny = s.data.size[1];
    // The larger of both sizes in either direction: 203 by 9 into 101 by 5 works at 203 by 9, and
    // 97 by 5 into 194 by 11 at 194 by 11.
    const int wx = std::max(nx, nx1), wy = std::max(ny, ny1);
    std::mt19937 rng(0);
    image w(wx, wy, rng), d(nx1, ny1, rng);
    for (int y = 0; y < wy; ++y)
        for (int x = 0; x < wx; ++x) {
            // In the second example columns 97 to 193 repeat column 96. The source needs at least
            // one column and one row, or these indices would be negative.
            const int sx = std::min(x, nx - 1), sy = std::min(y, ny - 1);
            w.data(x, y) = s.data(sx, sy);
            w.bkgr(x, y) = s.bkgr(sx, sy);
            w.roi(x, y) = s.roi(sx, sy);
        }
    w.markers = s.markers;
    scale_rotate_relative(w.data, w.bkgr, w.roi, w.markers, float(nx1) / float(nx),
                          float(ny1) / float(ny), 0, 0, 0, 0, 0, type);
    for (int y = 0; y < ny1; ++y)
        for (int x = 0; x < nx1; ++x) {
            d.data(x, y) = w.data(x, y);
            d.bkgr(x, y) = w.bkgr(x, y);
            d.roi(x, y) = w.roi(x, y);
        }
    d.markers = w.markers;
    return d;
}

TEST(Algorithms_ImageResize, corner_sampling_equals_the_whole_warp) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> side(1, 70);
    std::uniform_real_distribution<double> place(-3, 80);
    // Then wide rows halved (the last exactly in both directions), doubled and
    // shrunk past the lanes' reach, so that rows are sampled in blocks and by
    // single pixels.
    const int wide[][4] = {{203, 9, 101, 5}, {256, 7, 128, 4}, {97, 5, 194, 11}, {300, 6, 123, 3},
                           {130, 4, 389, 9}, {61, 3, 60, 3},   {130, 12, 65, 6}};
    // Runs 0 to 59 draw their sizes; the 21 after them take the seven fixed rows three times. As
    // 60 is divisible by 3, runs 60, 61 and 62 use the first row with types -1, 0 and 1, and so
    // on.
    const int random_runs = 60, runs = random_runs + 3 * int(std::size(wide));
    for (int run = 0; run < runs; ++run) {
        const int *w = wide[std::max(0, run - random_runs) / 3];
        const bool fixed = run >= random_runs;
        // Drawn target sides are raised to 3, because smaller ones are refused.
        const int nx = fixed ? w[0] : side(rng), ny = fixed ? w[1] : side(rng),
                  nx1 = fixed ? w[2] : std::max(3, side(rng)),
                  ny1 = fixed ? w[3] : std::max(3, side(rng)), type = run % 3 - 1;
        SCOPED_TRACE(testing::Message()
                     << nx << " x " << ny << " into " << nx1 << " x " << ny1 << " type " << type);
        image s(nx, ny, rng), d(nx1, ny1, rng);
        if (run % 4 == 0)
            s.roi.fill(true); // the outside ROI rule differs for a full ROI
        if (fixed) {
            // Infinities turn products by 0 into NaN, and -0 + 0 gives +0: the
            // whole-pixel lanes must carry both as the double sums do.
            const float special[] = {std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), -0.0f};
            std::uniform_int_distribution<std::uint64_t> at(0, s.data.count - 1);
            for (std::uint64_t k = 0; k < s.data.count / 16; ++k)
                s.data.data[at(rng)] = special[k % 3];
        }
        for (int k = 0; k < 5; ++k)
            s.markers.add_xy(place(rng), place(rng), true, k + 1);
        {
            // Odd runs ask for 3 workers, even ones pass 0. The enclosing block destroys split
            // before plain_resize works out the expected image.
            const row_workers_force split(run % 2 ? 3 : 0);
            resize(s, d, type);
        }
        const image want = plain_resize(s, nx1, ny1, type);
        ASSERT_TRUE(samples::same_bits(d.data, want.data));
        ASSERT_TRUE(samples::same_bits(d.bkgr, want.bkgr));
        ASSERT_TRUE(samples::same_bits(d.roi, want.roi));
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(d.markers.markers[std::size_t(k)].x, want.markers.markers[std::size_t(k)].x);
            EXPECT_EQ(d.markers.markers[std::size_t(k)].y, want.markers.markers[std::size_t(k)].y);
        }
    }
}

// Images tall enough that the rows go to the workers in runs of several, wide
// enough for the widest mask blocks, with fresh destinations (the largest
// from the allocator's kept blocks) and ones rewritten in place.
TEST(Algorithms_ImageResize, large_images_equal_the_whole_warp_with_any_workers) {
    std::mt19937 rng(11);
    const int cases[][4] = {
        {1030, 998, 515, 499}, {517, 511, 1031, 1021}, {701, 389, 467, 259}, {263, 131, 263, 131}};
    for (const auto &c : cases)
        for (const int type : {1, -1, 0}) {
            image s(c[0], c[1], rng);
            // Worked out once per type, before a worker count is forced, and compared with both
            // runs, so 1 and 3 workers must also agree with each other.
            const image want = plain_resize(s, c[2], c[3], type);
            for (const int workers : {1, 3}) {
                SCOPED_TRACE(testing::Message()
                             << c[0] << " x " << c[1] << " into " << c[2] << " x " << c[3]
                             << " type " << type << ", " << workers << " workers");
                const row_workers_force split(workers);
                image d(3, 3, rng);
                d.data.resize(c[2], c[3]); // owned and of the new size: rewritten in place
                // data already has the wanted size, so its buffer must be reused: the address has
                // to be the same after the call.
                const float *kept = d.data.data;
                resize(s, d, type);
                EXPECT_EQ(d.data.data, kept);
                ASSERT_TRUE(samples::same_bits(d.data, want.data));
                ASSERT_TRUE(samples::same_bits(d.bkgr, want.bkgr));
                ASSERT_TRUE(samples::same_bits(d.roi, want.roi));
            }
        }
}

// The operation resizes the current image from a copy; the masks and markers
// may still be the source's own.
TEST(Algorithms_ImageResize, source_masks_and_markers_may_be_the_destination) {
    std::mt19937 rng(10);
    for (const int type : {-1, 0, 1, 2}) {
        image s(15, 11, rng), d(23, 7, rng);
        s.markers.add_xy(3, 4, true, 1);
        // d is computed from the intact source and serves as the expected result for the call that
        // writes onto its own input. 15 by 11 into 23 by 7 enlarges one direction and shrinks the
        // other.
        resize(s, d, type);
        // The pixels have to be copied out before s.data takes the destination's size; the masks
        // and markers go in at their old size, as source and destination at once.
        const float_store source = samples::copy_of(s.data);
        s.data.resize(23, 7);
        ImageResize(source, s.bkgr, s.roi, s.markers, s.data, s.bkgr, s.roi, s.markers, type);
        EXPECT_TRUE(samples::same_bits(s.data, d.data)) << type;
        EXPECT_TRUE(samples::same_bits(s.bkgr, d.bkgr)) << type;
        EXPECT_TRUE(samples::same_bits(s.roi, d.roi)) << type;
        EXPECT_EQ(s.markers.markers[0].x, d.markers.markers[0].x);
    }
}

TEST(Algorithms_ImageResize, masks_of_another_size_raise_before_anything_changes) {
    std::mt19937 rng(8);
    image s(12, 12, rng), d(10, 10, rng);
    // One column short of the 12 by 12 data. The copy taken next shows that d.data was left alone
    // when the mismatch raised.
    s.bkgr.resize(11, 12);
    const float_store data = samples::copy_of(d.data);
    EXPECT_THROW(resize(s, d, 1), qor::DimError);
    EXPECT_TRUE(samples::same_bits(d.data, data));
}

} // namespace
