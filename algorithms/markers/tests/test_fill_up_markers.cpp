/*
 * Builds small images of level or sloping ground, adds disc spots with markers on them, and checks
 * filling, recentring and painting at those markers. The calls change the image or the markers of
 * a scene in place, so copies taken beforehand serve as the reference. One fill and the recentring
 * pass over inactive markers, while the plain fill and the painting treat them like the others.
 * Empty marker sets must leave the image alone, and masks of the wrong size must throw.
 */
#include "algorithms/markers/fill_up_markers.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "spot_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct scene {
    float_store data;
    bool_store bkgr, roi;
    qor::markersArray markers;
    // One slope serves both axes. A new scene has no background, the whole image as ROI and no
    // markers, so a test sets only what it needs.
    scene(int nx, int ny, float ground, float ramp = 0)
        : data(samples::plane(nx, ny, ground, ramp, ramp)), bkgr(samples::filled(nx, ny, false)),
          roi(samples::filled(nx, ny, true)) {}
    // A disc spot of the given radius and contrast, its marker at the centre.
    void spot(double x, double y, double r, float contrast, bool active = true) {
        // The contrast is added, so a negative one makes a dark spot and overlapping spots sum up.
        // The marker keeps the unrounded centre.
        for (int j = 0; j < data.size[1]; ++j)
            for (int i = 0; i < data.size[0]; ++i)
                data(i, j) += contrast * float(samples::disc_cover(i, j, x, y, r));
        markers.add_xy(x, y, active, 0);
    }
};

// The pixels that changed all lie within radius r of the cell (cx, cy).
bool changes_within(const float_store &a, const float_store &b, int cx, int cy, float r) {
    // With r 0 only the cell itself may change. The comparison is exact, and both images must have
    // the same size.
    for (int y = 0; y < a.size[1]; ++y)
        for (int x = 0; x < a.size[0]; ++x)
            if (a(x, y) != b(x, y) && float((x - cx) * (x - cx) + (y - cy) * (y - cy)) > r * r)
                return false;
    return true;
}

TEST(Algorithms_FillUpMarkers, spots_are_removed) {
    struct Case {
        const char *name;
        int d;
        float ramp;
        float contrast;
    } const cases[] = {
        {"flat, bright", 10, 0, 100},
        {"flat, dark", 10, 0, -100},
        {"ramp", 10, 1.0f, 100},
        {"large", 20, 0.5f, 100},
    };
    for (const Case &c : cases) {
        scene s(61, 61, 200, c.ramp);
        const float_store ground = samples::copy_of(s.data);
        // The spot has half the radius of the allowed disc, 2.5 against 5 for d 10, which leaves a
        // ring of bare ground around it.
        s.spot(30.3, 29.8, c.d / 4.0, c.contrast);
        const float_store before = samples::copy_of(s.data);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, c.d);
        float worst = 0;
        for (std::uint64_t i = 0; i < s.data.count; ++i)
            worst = std::max(worst, std::fabs(s.data.data[i] - ground.data[i]));
        // At contrast 100 the whole image must come within 2 of the ground, so on the ramp a
        // single fill value for the disc would fail.
        EXPECT_LE(worst, 0.02f * std::fabs(c.contrast)) << c.name;
        EXPECT_TRUE(changes_within(s.data, before, 30, 30, c.d / 2.0f)) << c.name;
    }
}

TEST(Algorithms_FillUpMarkers, discs_and_markers) {
    {
        // d 1: the centre becomes the median of itself and its four side neighbours.
        scene s(9, 9, 0);
        const float v[5] = {50, 1, 2, 30, 40}; // centre, then N, S, W, E
        s.data(4, 4) = v[0], s.data(4, 5) = v[1], s.data(4, 3) = v[2], s.data(3, 4) = v[3],
                  s.data(5, 4) = v[4];
        s.data(3, 3) = 1000; // a corner, not in the disc of radius 1
        s.markers.add_xy(4, 4, true, 0);
        const float_store before = samples::copy_of(s.data);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, 1);
        // Sorted, the five values are 1, 2, 30, 40, 50, with 30 in the middle.
        EXPECT_EQ(s.data(4, 4), 30.0f);
        EXPECT_TRUE(changes_within(s.data, before, 4, 4, 0));
    }
    {
        // d 0 and inactive markers change nothing.
        scene s(31, 31, 10);
        s.spot(15, 15, 2, 100, false);
        // This marker falls in the cell (5, 8), and d 10 allows changes up to 5 px from there. The
        // inactive spot is about 12 px away and must survive.
        s.markers.add_xy(5.2, 7.9, true, 0);
        const float_store before = samples::copy_of(s.data);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, 10);
        EXPECT_TRUE(changes_within(s.data, before, 5, 8, 5));
        EXPECT_GT(s.data(15, 15), 100.0f);
        scene t(31, 31, 10);
        t.spot(15, 15, 2, 100);
        const float_store tb = samples::copy_of(t.data);
        fill_up_markers(t.data, t.bkgr, t.roi, t.markers, 0);
        EXPECT_TRUE(samples::same_bits(t.data, tb));
    }
    {
        // A disc across the ROI's edge: nothing outside the ROI changes.
        scene s(41, 41, 200);
        s.spot(20, 20, 2.5, 100);
        // The ROI ends at x = 20, the marker's own column, while a disc of radius 5 reaches x =
        // 25.
        for (int y = 0; y < 41; ++y)
            for (int x = 21; x < 41; ++x)
                s.roi(x, y) = false;
        const float_store before = samples::copy_of(s.data);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, 10);
        for (int y = 0; y < 41; ++y)
            for (int x = 21; x < 41; ++x)
                ASSERT_EQ(s.data(x, y), before(x, y));
        // Without this check a call that did nothing would pass.
        EXPECT_FALSE(samples::same_bits(s.data, before));
    }
    {
        // Two close markers: their discs merge and both spots go.
        scene s(61, 61, 200);
        // The centres are 5 px apart and the discs have radius 5, so each spot lies on the rim of
        // the other's disc. Filling one disc from its own rim would bring in the other spot.
        s.spot(28, 30, 2.5, 100);
        s.spot(33, 30, 2.5, 100);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, 10);
        float worst = 0;
        for (std::uint64_t i = 0; i < s.data.count; ++i)
            worst = std::max(worst, std::fabs(s.data.data[i] - 200));
        EXPECT_LE(worst, 2.0f);
    }
}

TEST(Algorithms_FillUpMarkers, empty_sets_and_messages) {
    const std::string none = "No markers in active zone. Procedure is terminated";
    for (int quiet : {0, 1}) {
        scene s(9, 9, 3);
        const float_store before = samples::copy_of(s.data);
        message_recorder messages;
        algo::quiet_guard q(quiet);
        fill_up_markers(s.data, s.bkgr, s.roi, s.markers, 5);
        fill_up_markers_plain(s.data, s.bkgr, s.roi, s.markers, 5);
        recentre_markers_by_contrast(s.data, s.bkgr, s.roi, s.markers, 1, 2);
        draw_markers(s.data, s.bkgr, s.roi, s.markers, 1, 2);
        // The texts stand in the order of the four calls. Quiet mode drops three of them, but the
        // one from fill_up_markers_plain stays.
        const std::vector<std::string> want =
            quiet ? std::vector<std::string>{"Sorry. No markers."}
                  : std::vector<std::string>{none, "Sorry. No markers.", none, none};
        EXPECT_EQ(messages.texts, want);
        EXPECT_TRUE(samples::same_bits(s.data, before));
    }
    scene s(9, 9, 3);
    // An active marker keeps the calls below out of the empty-set case, so the mask size alone
    // decides.
    s.markers.add_xy(4, 4, true, 0);
    const bool_store small = samples::filled(9, 8, true);
    EXPECT_THROW(fill_up_markers(s.data, s.bkgr, small, s.markers, 3), qor::DimError);
    EXPECT_THROW(fill_up_markers_plain(s.data, small, s.roi, s.markers, 3), qor::DimError);
    EXPECT_THROW(recentre_markers_by_contrast(s.data, s.bkgr, small, s.markers, 1, 2),
                 qor::DimError);
    EXPECT_THROW(draw_markers(s.data, small, s.roi, s.markers, 1, 2), qor::DimError);
}

TEST(Algorithms_FillUpMarkersPlain, fills_every_marker) {
    scene s(41, 41, 50);
    // This marker is inactive, yet its spot must go as well, unlike with fill_up_markers.
    s.spot(12, 12, 1.5, 80, false);
    s.spot(28, 27, 1.5, 80, true);
    fill_up_markers_plain(s.data, s.bkgr, s.roi, s.markers, 6);
    EXPECT_NEAR(s.data(12, 12), 50.0f, 1.0f);
    EXPECT_NEAR(s.data(28, 27), 50.0f, 1.0f);
}

TEST(Algorithms_RecentreMarkersByContrast, moves) {
    {
        // A bright spot 0.4 px right of its marker: x moves onto it, by less than b.
        scene s(61, 61, 100);
        s.spot(30.4, 30, 2, 100);
        // Spot and marker were both placed at 30.4; moving the marker alone back leaves an offset
        // of 0.4 px to find.
        s.markers.markers[0].x = 30.0;
        recentre_markers_by_contrast(s.data, s.bkgr, s.roi, s.markers, 1, 3);
        EXPECT_GT(s.markers.markers[0].x, 30.1);
        EXPECT_LT(std::fabs(s.markers.markers[0].x - 30.0), 3.0);
        EXPECT_NEAR(s.markers.markers[0].y, 30.0, 0.1);
    }
    {
        // Zero contrast and inactive markers stay.
        scene s(41, 41, 0);
        s.markers.add_xy(20.3, 19.6, true, 0);
        s.markers.add_xy(30, 30, false, 0);
        // The bright pixel gives the inactive marker something to move to. It is about 15 px from
        // the active one, which still sees zero contrast.
        s.data(30, 31) += 100;
        const qor::markersArray before = s.markers;
        recentre_markers_by_contrast(s.data, s.bkgr, s.roi, s.markers, 1, 3);
        for (int k = 0; k < before.size(); ++k) {
            EXPECT_EQ(s.markers.markers[k].x, before.markers[k].x) << k;
            EXPECT_EQ(s.markers.markers[k].y, before.markers[k].y) << k;
        }
    }
}

TEST(Algorithms_RecentreMarkersByContrast, a_coordinate_moves_by_less_than_b_only) {
    // Polarity 0 takes the data as contrast. Only the cell and a column 3 px to
    // its right are processed, so the x centroid lies near 3 px away (more than
    // b = 2.6) while the y centroid is the cell's row.
    scene s(41, 41, 0);
    s.bkgr.fill(true);
    s.bkgr(20, 20) = false;
    // Rows 10 to 30 lie evenly about row 20, which puts the y centroid on 20.
    for (int y = 10; y <= 30; ++y) {
        s.bkgr(23, y) = false;
        s.data(23, y) = 100;
    }
    s.markers.add_xy(20, 20.3, true, 0);
    recentre_markers_by_contrast(s.data, s.bkgr, s.roi, s.markers, 0, 2.6);
    // Each coordinate is judged by itself: x would move 3 px and is left exactly as it was, while
    // y moves 0.3 px, well under 2.6.
    EXPECT_EQ(s.markers.markers[0].x, 20.0);
    EXPECT_NEAR(s.markers.markers[0].y, 20.0, 1e-4);
}

// The paint scales with the ground level: 50 becomes 50 + 50 = 100 for a peak and 50 - 50 = 0 for
// a pit, and a level of 0 leaves nothing to add.
TEST(Algorithms_DrawMarkers, paints) {
    struct Case {
        const char *name;
        float ground;
        int polarity;
        bool active;
        float centre;
    } const cases[] = {
        {"peak doubles the level", 50, 1, true, 100},
        {"pit takes it to 0", 50, -1, true, 0},
        {"level 0 paints nothing", 0, 1, true, 0},
        {"inactive markers are painted", 50, 1, false, 100},
    };
    for (const Case &c : cases) {
        scene s(41, 41, c.ground);
        s.markers.add_xy(20, 20, c.active, 0);
        draw_markers(s.data, s.bkgr, s.roi, s.markers, c.polarity, 2);
        EXPECT_NEAR(s.data(20, 20), c.centre, 1e-3f) << c.name;
        // The corner is about 28 px from the marker and must keep the ground level.
        EXPECT_NEAR(s.data(0, 0), c.ground, 1e-3f) << c.name;
    }
}

} // namespace
