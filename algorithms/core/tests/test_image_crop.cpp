/*
 * Checks cutting or extending an image to the size of a destination, with masks and markers
 * following the pixels. Horizontal and vertical regimes choose which edge stays fixed, and
 * expect_placed compares the outcome with a plain shift between source and destination
 * coordinates. Markers undergo the same shift and are dropped when they fall outside the new
 * frame. Further tests cover refused sizes, masks that do not fit their image, and a source that
 * is its own destination.
 */
#include "algorithms/core/image_crop.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "marked_image.h"
#include "message_recorder.h"
#include "refused_sizes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using samples::filled;

using image = samples::marked_image;

void crop(const image &s, image &d, int h, int v) {
    ImageCrop(s.data, s.bkgr, s.roi, s.markers, d.data, d.bkgr, d.roi, d.markers, h, v);
}

// Destination pixel (x, y) shows source pixel (x + dx, y + dy), or the fill.
void expect_placed(const image &s, const image &d, int dx, int dy) {
    // The mask sizes are settled first because the loops below index the masks by the size of the
    // data.
    ASSERT_EQ(d.bkgr.sizes(), d.data.sizes());
    ASSERT_EQ(d.roi.sizes(), d.data.sizes());
    for (int y = 0; y < d.data.size[1]; ++y)
        for (int x = 0; x < d.data.size[0]; ++x) {
            const int sx = x + dx, sy = y + dy;
            const bool inside = s.data.inside(sx, sy);
            ASSERT_EQ(d.data(x, y), inside ? s.data(sx, sy) : 0.0f) << x << "," << y;
            ASSERT_EQ(d.bkgr(x, y), inside && s.bkgr(sx, sy)) << x << "," << y;
            // Outside the source the fill is value 0, not background, and inside the ROI, hence
            // the inverted test here. The short circuit also keeps the source from being read out
            // of range.
            ASSERT_EQ(d.roi(x, y), !inside || s.roi(sx, sy)) << x << "," << y;
        }
}

TEST(Algorithms_ImageCrop, regimes_place_the_frame) {
    struct Case {
        int snx, sny, dnx, dny, h, v, dx, dy;
    };
    // A shift is source size minus destination size for the right edge or last row, half of that
    // when centred, and 0 for the left edge or first row. For 20 to 12 columns that gives 8, 4 and
    // 0. Negative shifts mean the destination is larger and gets a filled border.
    const Case cases[] = {
        {20, 16, 12, 10, -1, -1, 0, 6}, // left edge, last row
        {20, 16, 12, 10, 1, 1, 8, 0},   // right edge, first row
        {20, 16, 12, 10, 0, 0, 4, 3},   // centred
        {20, 16, 12, 10, 5, -7, 4, 3},  // mended: undefined regimes centre
        {100, 100, 120, 120, 0, 0, -10, -10},
        {15, 12, 20, 11, 0, 0, -2, 0},   // -5 / 2 truncates toward zero
        {15, 12, 20, 19, 1, -1, -5, -7}, // growing
        {0, 0, 10, 12, 0, 1, -5, 0},     // empty source
        {1, 1, 10, 10, -1, 1, 0, 0},
        {1, 17, 11, 10, 0, 0, -5, 3},
    };
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.snx << " x " << c.sny << " into " << c.dnx << " x "
                                        << c.dny << " regimes " << c.h << ", " << c.v);
        const image s(c.snx, c.sny, rng);
        image d(c.dnx, c.dny, rng);
        d.bkgr.resize(3, 2); // the destination masks take the new size
        message_recorder rec;
        crop(s, d, c.h, c.v);
        EXPECT_TRUE(rec.texts.empty());
        expect_placed(s, d, c.dx, c.dy);
    }
}

TEST(Algorithms_ImageCrop, markers_move_with_the_frame) {
    std::mt19937 rng(8);
    image s(20, 20, rng), d(20, 20, rng);
    // On a 20 by 20 frame, 0.5 and 19.5 are still kept, while 0.49, 19.51 and -3 fall outside.
    // Three of the six markers remain.
    const marker in_s[] = {
        {0.5, 0.5, 1, 2, true, 4}, {19.5, 19.5, 3, 4, false, 9},  {0.49, 5, 0, 0, true, 1},
        {5, 19.51, 0, 0, true, 2}, {10.25, 8, -1, 7.5, false, 3}, {-3, 4, 0, 0, true, 5},
    };
    for (const marker &m : in_s)
        s.markers.add(m);
    // The destination starts with a marker of its own, which must be gone after the crop.
    d.markers.add_xy(1, 1, true, 0);
    d.markers.function_name.assign(3, 'p');
    crop(s, d, 0, 0); // same size: copies everything
    expect_placed(s, d, 0, 0);
    ASSERT_EQ(d.markers.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // The survivors keep their order, so the third one is entry 4 of the source list.
        const marker &want = in_s[k == 2 ? 4 : k];
        const marker &got = d.markers.markers[std::size_t(k)];
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        EXPECT_EQ(got.f, want.f);
        EXPECT_EQ(got.active, want.active);
        EXPECT_EQ(got.id, want.id);
    }
    EXPECT_TRUE(d.markers.x_present && d.markers.y_present && d.markers.z_present &&
                d.markers.f_present);
    EXPECT_EQ(d.markers.function_name, "");

    image small(12, 10, rng); // centred: dx 4, dy 5
    // Of the three that survived before, (0.5, 0.5) moves to a negative position and (19.5, 19.5)
    // to x = 15.5, beyond 12 columns. Only (10.25, 8) remains, at (6.25, 3).
    crop(s, small, 0, 0);
    ASSERT_EQ(small.markers.size(), 1);
    EXPECT_EQ(small.markers.markers[0].x, 6.25);
    EXPECT_EQ(small.markers.markers[0].y, 3.0);
    EXPECT_EQ(small.markers.markers[0].id, 3);
}

TEST(Algorithms_ImageCrop, refused_sizes_leave_the_destination) {
    const std::string small_w = "ImageCrop: Image new width is too small, Procedure is Canceled";
    const std::string small_h = "ImageCrop: Image new height is too small, Procedure is Canceled";
    const std::string big_w =
        "ImageCrop: Image new width is much more bigger than old one, Procedure is Canceled";
    const std::string big_h =
        "ImageCrop: Image new height is much moer bigger than old one, Procedure is Canceled";
    std::mt19937 rng(2);
    const image s(30, 25, rng);
    // Sizes failing two tests reveal the order: 0 by 0 reports the width, and 16369 by 9 reports
    // the small height, so both lower limits are tested before the upper ones.
    samples::expect_size_checks(
        {{9, 10, small_w},
         {10, 9, small_h},
         {0, 0, small_w},
         {16369, 10, big_w},
         {10, 16369, big_h},
         {9, 16369, small_w},
         {16369, 9, small_h},
         {16368, 10, ""},
         {10, 10, ""}},
        rng, [&](image &d) { crop(s, d, 0, 0); }, [](const image &) {});
}

TEST(Algorithms_ImageCrop, masks_of_another_size_raise_before_anything_changes) {
    std::mt19937 rng(4);
    image s(12, 12, rng), d(10, 10, rng);
    // The source ROI loses a row, so it no longer fits the 12 by 12 data.
    s.roi.resize(12, 11);
    const float_store data = samples::copy_of(d.data);
    EXPECT_THROW(crop(s, d, 0, 0), qor::DimError);
    EXPECT_TRUE(samples::same_bits(d.data, data));
}

TEST(Algorithms_ImageCrop, the_source_may_be_the_destination) {
    std::mt19937 rng(6);
    image s(14, 12, rng);
    s.markers.add_xy(3, 4, true, 1);
    // Keeps the pixels and masks for the later comparison; expect_placed does not look at markers,
    // so they are left out.
    const image before = [&] {
        image c(1, 1, rng);
        c.data = s.data, c.bkgr = s.bkgr, c.roi = s.roi;
        return c;
    }();
    // With equal sizes the right edge and last row give a shift of 0. The marker must survive too,
    // which it would not if the destination list were emptied before the source list was read.
    ImageCrop(s.data, s.bkgr, s.roi, s.markers, s.data, s.bkgr, s.roi, s.markers, 1, -1);
    expect_placed(before, s, 0, 0);
    ASSERT_EQ(s.markers.size(), 1);
    EXPECT_EQ(s.markers.markers[0].x, 3.0);
}

} // namespace
