/*
 * Tests copy_bms, which copies an image's values, its two masks and its markers into another image
 * of the same size. The helper run unpacks two marked_image objects into the eight arguments,
 * source first. Three outcomes are covered: a full copy, with markers reduced to their positions
 * and renumbered from 1; a differing size, which leaves the destination as it was and reports a
 * message unless quiet mode is on; and a mask whose size disagrees with its own image, which
 * throws.
 */
#include "algorithms/core/copy_bms.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"

#include "image_samples.h"
#include "marked_image.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::marked_image;
using samples::same_bits;

void run(const marked_image &s, marked_image &d) {
    copy_bms(s.data, s.bkgr, s.roi, s.markers, d.data, d.bkgr, d.roi, d.markers);
}

TEST(Algorithms_CopyBms, copies_values_masks_and_renumbered_positions) {
    std::mt19937 rng(1);
    marked_image s(9, 7, rng), d(9, 7, rng);
    // The ids 5, 7 and 9 and the mixed active flags must not survive: the copies get ids 1, 2 and
    // 3 and are all active. The third marker, at y 8.25, lies beyond the 7 rows and is still
    // copied.
    s.markers.add_full(1.5, 2.5, 3, 40, false, 5);
    s.markers.add_full(4, 5, 6, 70, true, 7);
    s.markers.add_full(-2, 8.25, 9, 10, false, 9);
    s.markers.function_name = "Cp";
    s.markers.length_unit = "mm";
    d.markers.add_full(0, 0, 1, 1, true, 12);
    d.markers.function_name = "old";
    message_recorder messages;
    run(s, d);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(same_bits(d.data, s.data));
    EXPECT_TRUE(same_bits(d.bkgr, s.bkgr));
    EXPECT_TRUE(same_bits(d.roi, s.roi));
    ASSERT_EQ(d.markers.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const marker m = d.markers.at(k), src = s.markers.at(k);
        EXPECT_EQ(m.id, k + 1);
        EXPECT_TRUE(m.active);
        EXPECT_EQ(m.x, src.x);
        EXPECT_EQ(m.y, src.y);
        EXPECT_EQ(m.z, 0.0);
        EXPECT_EQ(m.f, 0.0);
    }
    // Only positions carry over, so z and f are marked absent, and the name and unit end up empty,
    // taking neither the source's texts nor the old ones.
    EXPECT_TRUE(d.markers.x_present && d.markers.y_present);
    EXPECT_FALSE(d.markers.z_present || d.markers.f_present);
    EXPECT_EQ(d.markers.function_name, "");
    EXPECT_EQ(d.markers.length_unit, "");

    // Without source markers the destination ends with none.
    marked_image bare(9, 7, rng);
    run(bare, d);
    EXPECT_EQ(d.markers.size(), 0);
    EXPECT_EQ(d.markers.function_name, "");

    // Onto itself: the same image, its markers renumbered.
    const float_store before = copy_of(s.data);
    // Source and destination are the same stores here, so clearing the destination's markers
    // before reading the source's would leave none instead of 3.
    run(s, s);
    ASSERT_EQ(s.markers.size(), 3);
    EXPECT_EQ(s.markers.at(2).id, 3);
    EXPECT_EQ(s.markers.at(2).y, 8.25);
    EXPECT_TRUE(same_bits(s.data, before));
}

TEST(Algorithms_CopyBms, other_sizes_copy_nothing) {
    struct Case {
        int nx, ny;
        bool quiet;
        std::vector<std::string> texts;
    } const cases[] = {
        {8, 7, false, {"(copy_bms) BitMaps Have Different Horizontal Dimensions!"}},
        {8, 6, false, {"(copy_bms) BitMaps Have Different Horizontal Dimensions!"}},
        {9, 6, false, {"(copy_bms) BitMaps Have Different Vertical Dimensions!"}},
        {8, 6, true, {}},
        {9, 8, true, {}},
    };
    // Against this 9 x 7 source the 8 x 6 case differs both ways yet gives only the horizontal
    // message, so the width is compared first and one mismatch ends the call.
    std::mt19937 rng(2);
    marked_image s(9, 7, rng);
    s.markers.add_xy(1, 1, true, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << (c.quiet ? " quiet" : ""));
        marked_image d(c.nx, c.ny, rng);
        d.markers.add_full(2, 2, 2, 2, false, 4);
        const float_store data = copy_of(d.data);
        const bool_store bkgr = copy_of(d.bkgr), roi = copy_of(d.roi);
        message_recorder messages;
        algo::quiet_guard quiet(c.quiet ? 1 : 0);
        run(s, d);
        EXPECT_EQ(messages.texts, c.texts);
        EXPECT_TRUE(same_bits(d.data, data));
        EXPECT_TRUE(same_bits(d.bkgr, bkgr));
        EXPECT_TRUE(same_bits(d.roi, roi));
        ASSERT_EQ(d.markers.size(), 1);
        EXPECT_EQ(d.markers.at(0).id, 4);
    }
    marked_image d(9, 7, rng);
    // The values still match at 9 x 7 and only the roi has 6 rows; this raises an exception where
    // a differing image size only reports.
    d.roi = samples::filled(9, 6, true);
    EXPECT_THROW(run(s, d), qor::DimError);
}

TEST(Algorithms_CopyBms, small_and_odd_shapes_stay_inside) {
    std::mt19937 rng(3);
    for (const samples::shape sh : samples::shapes_with_long_rows()) {
        marked_image s(sh.nx, sh.ny, rng), d(sh.nx, sh.ny, rng);
        run(s, d);
        EXPECT_TRUE(same_bits(d.data, s.data));
        EXPECT_TRUE(same_bits(d.roi, s.roi));
    }
}

} // namespace
