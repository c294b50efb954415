/*
 * Checks that revise_marker_centers pulls markers onto a nearby spot and leaves alone those it
 * cannot use. The tests build an image with its two masks, place markers, run the revision in
 * place on the marker set, and compare positions with a known centre or with the start. The masks
 * have opposite senses: a marker is unusable where bkgr is true or where roi is false. A marker
 * that must stay is compared exactly, a moved one within a tolerance. The last test scores a whole
 * field of spots and holds the result to limits.
 */
#include "algorithms/markers/revise_marker_centers.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "spot_images.h"
#include "spot_score_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A Gaussian spot of the given sigma on a flat ground, side n.
samples::spot_image one_spot(int n, double cx, double cy, int polarity, double sigma = 1.2) {
    // With count 0 the recipe places no spots of its own, so the loop below adds the single one,
    // 100 high or, for polarity -1, 100 deep. Its centre may lie between pixels and is known
    // exactly, which is what the position checks rely on.
    samples::spot_recipe r;
    r.nx = r.ny = n;
    r.count = 0;
    samples::spot_image s = make_spot_image(r);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            s.data(x, y) +=
                float(polarity * 100 *
                      std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)));
    s.cx = {cx};
    s.cy = {cy};
    return s;
}

// Compares the bytes of the coordinates, not their values, because a NaN is unequal to itself
// under == and an untouched NaN marker has to count as unmoved.
bool same_position(const marker &a, const marker &b) {
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

TEST(Algorithms_ReviseMarkerCenters, sizes_and_smallest_image) {
    // In these rows zone is 4 R, diameter is 2 R and l is R rounded, with 1.5 going up to 2. The
    // smallest side is 2 l + 3: a marker's cell must lie from l + 1 to n - 2 - l, so l = 5 needs n
    // = 13, where cell 6 alone qualifies.
    struct Case {
        double R;
        int zone;
        float diameter;
        int l, surround, smallest_side;
    } const cases[] = {
        {1, 4, 2, 1, 16, 5},      {1.5, 6, 3, 2, 24, 7},        {5, 20, 10, 5, 48, 13},
        {10, 40, 20, 10, 88, 23}, {50, 200, 100, 50, 408, 103},
    };
    for (const Case &c : cases) {
        const marker_center_sizes s = marker_center_sizes_for(c.R);
        EXPECT_EQ(s.zone, c.zone) << c.R;
        EXPECT_EQ(s.diameter, c.diameter) << c.R;
        EXPECT_EQ(s.l, c.l) << c.R;
        EXPECT_EQ(s.surround, c.surround) << c.R;
        // On the smallest side a marker at the centre moves; one pixel less and it cannot.
        for (int n : {c.smallest_side, c.smallest_side - 1}) {
            // Integer division keeps mid on a whole pixel for even sides too: n = 5 gives 2 and n
            // = 4 gives 1. For l = 1 the usable cells of side 4 would run from 2 to 1, so there
            // are none.
            const double mid = (n - 1) / 2;
            // The spot is off the marker by 0.3 and -0.2, so a revision that takes place has to
            // change x. A spot exactly at mid could leave x equal and hide the move.
            const samples::spot_image img = one_spot(n, mid + 0.3, mid - 0.2, 1, c.R / 2);
            qor::markersArray m;
            m.add_xy(mid, mid, true, 0);
            revise_marker_centers(img.data, img.bkgr, img.roi, m, 1, c.R);
            // One check serves both sides: x must differ from mid on the smallest side and equal
            // it one pixel below.
            EXPECT_EQ(m.markers[0].x != mid, n == c.smallest_side) << c.R << " side " << n;
        }
    }
}

TEST(Algorithms_ReviseMarkerCenters, single_spots_and_the_border_margin) {
    // R 3: l = 3, so cells 4 to 36 of a 41-pixel side lie inside the margin.
    struct Case {
        // The rows by the edges come in pairs, one with the marker in the last usable cell and one
        // a cell further out. The marker's start decides, after rounding to a cell: 4.0 is cell 4
        // and moves, while 3.4 is cell 3 and stays although a spot lies 0.1 away.
        const char *name;
        double R;
        double spot_x, spot_y, start_x, start_y;
        bool moves;
        double tolerance = 0.05; // the smoothing is one-sided near an edge
    } const cases[] = {
        {"R 3", 3, 20.3, 20.2, 20.0, 19.9, true},
        {"R 1", 1, 20.3, 20.2, 20.0, 20.4, true},
        {"R 5", 5, 20.3, 20.2, 19.2, 21.0, true},
        {"cell l + 1 from the left edge", 3, 4.3, 20.2, 4.0, 20.0, true, 0.25},
        {"cell l from the left edge", 3, 3.3, 20.2, 3.4, 20.0, false},
        {"cell l + 1 from the bottom edge", 3, 20.3, 35.8, 20.0, 36.0, true, 0.25},
        {"cell l from the bottom edge", 3, 20.3, 36.8, 20.0, 37.0, false},
    };
    for (const Case &c : cases) {
        const samples::spot_image s = one_spot(41, c.spot_x, c.spot_y, 1);
        qor::markersArray m;
        m.add_xy(c.start_x, c.start_y, true, 7);
        revise_marker_centers(s.data, s.bkgr, s.roi, m, 1, c.R);
        const marker &k = m.markers[0];
        if (c.moves) {
            EXPECT_NEAR(k.x, c.spot_x, c.tolerance) << c.name;
            EXPECT_NEAR(k.y, c.spot_y, c.tolerance) << c.name;
            // Being near the spot does not prove a move. In the edge rows with tolerance 0.25 one
            // coordinate starts only 0.2 from the spot, such as y 20.0 against 20.2, and would
            // pass the checks above without moving.
            EXPECT_TRUE(k.x != c.start_x && k.y != c.start_y) << c.name;
        } else {
            EXPECT_EQ(k.x, c.start_x) << c.name;
            EXPECT_EQ(k.y, c.start_y) << c.name;
        }
        // The revision may change only the position, so the id given to add_xy and the active flag
        // must survive it in both branches.
        EXPECT_EQ(k.id, 7);
        EXPECT_TRUE(k.active);
    }
}

// Values on a 1/1024 grid between 100 and 200 (both reached), so that turning
// the image upside down is exact in single precision.
TEST(Algorithms_ReviseMarkerCenters, dark_spot_with_minus_one_is_a_bright_one) {
    samples::spot_image bright = one_spot(41, 20.3, 20.2, 1);
    float_store dark(41, 41);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            // The reference lets the rounded value go back into the bright image before the dark
            // one is derived from it. On the 1/1024 grid v and 300 - v are whole multiples below
            // 300 * 1024 = 307200, well under 2^24, so a float holds both without rounding.
            float &v = bright.data(x, y);
            v = std::min(200.0f, std::round(v * 1024) / 1024);
            dark(x, y) = 300 - v;
        }
    // The spot's peak falls between pixels: the nearest one, (20, 20), gets only exp(-0.13 /
    // 2.88), about 0.96 of the height. A far corner is therefore set to the end of the range in
    // both images, keeping dark = 300 - bright there as well.
    bright.data(0, 0) = 200;
    dark(0, 0) = 100;
    for (double R : {1.0, 3.0}) {
        qor::markersArray a, b;
        a.add_xy(19.7, 20.6, true, 0);
        b.add_xy(19.7, 20.6, true, 0);
        revise_marker_centers(bright.data, bright.bkgr, bright.roi, a, 1, R);
        revise_marker_centers(dark, bright.bkgr, bright.roi, b, -1, R);
        // Bitwise equality is a fair demand only because the two images mirror each other exactly.
        // The check after it makes sure that both markers reached the spot and did not merely stay
        // at the same start.
        EXPECT_TRUE(same_position(a.markers[0], b.markers[0])) << R;
        EXPECT_NEAR(a.markers[0].x, 20.3, 0.05) << R;
        // Any other polarity takes bright spots.
        qor::markersArray c;
        c.add_xy(19.7, 20.6, true, 0);
        revise_marker_centers(bright.data, bright.bkgr, bright.roi, c, 0, R);
        EXPECT_TRUE(same_position(a.markers[0], c.markers[0])) << R;
    }
}

// On a plain ramp the second pass finds its peak on the window's upper side,
// below the surround's higher column, so the first pass's centre of gravity
// stands: cx + s sum(dx^2) / sum(G) with G = a + s x.
TEST(Algorithms_ReviseMarkerCenters, ramp_keeps_the_first_pass) {
    const int n = 81;
    float_store ramp(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ramp(x, y) = 1000.0f + 4.0f * float(x);
    const bool_store bkgr = samples::filled(n, n, false), roi = samples::filled(n, n, true);
    qor::markersArray m;
    m.add_xy(40.2, 39.7, true, 0);
    revise_marker_centers(ramp, bkgr, roi, m, 1, 5);
    const int l = 5;
    // The marker's cell is (40, 40). With slope 4 and l = 5 the squares sum to 4 * 11 * 110 = 4840
    // and the grey values to 121 * 1160 = 140360, so x should end near 40.034. The terms linear in
    // dx cancel over the symmetric window. Rows are all alike, so y settles on the cell's centre,
    // 40.
    double sdx2 = 0, sg = 0;
    for (int dy = -l; dy <= l; ++dy)
        for (int dx = -l; dx <= l; ++dx) {
            sdx2 += 4.0 * dx * dx;
            sg += 1000.0 + 4.0 * (40 + dx);
        }
    EXPECT_NEAR(m.markers[0].x, 40 + sdx2 / sg, 2e-3);
    EXPECT_NEAR(m.markers[0].y, 40, 2e-3);
}

// A column of bright pixels one to the right of the cell pulls x by about
// 1.35 from 19.6: not less than R = 1, so x stays while y moves on its own.
TEST(Algorithms_ReviseMarkerCenters, a_coordinate_moves_by_less_than_R) {
    const int n = 41;
    float_store img = samples::filled(n, n, 1.0f);
    for (int y = 0; y < n; ++y)
        img(21, y) = 1000.0f;
    // The bright column alone is the same in each row and gives y no preferred side. This brighter
    // pixel, one row below the marker's cell (20, 20), breaks that symmetry, so that y moves while
    // x is held.
    img(21, 21) = 3000.0f;
    const bool_store bkgr = samples::filled(n, n, false), roi = samples::filled(n, n, true);
    qor::markersArray m;
    m.add_xy(19.6, 20.3, true, 0);
    revise_marker_centers(img, bkgr, roi, m, 1, 1);
    // Exact equality, since a refused coordinate keeps its starting value; it is neither cut back
    // to a shift of R nor rounded to the cell.
    EXPECT_EQ(m.markers[0].x, 19.6);
    EXPECT_NE(m.markers[0].y, 20.3);
    EXPECT_LT(std::fabs(m.markers[0].y - 20.3), 2.0); // two passes, each below R
}

TEST(Algorithms_ReviseMarkerCenters, unusable_markers_and_unchanged_stores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double R : {1.0, 5.0}) {
        samples::spot_image s = one_spot(41, 20.3, 20.2, 1);
        // The two mask cells are matched to markers below by rounding: (10.2, 9.9) falls in cell
        // (10, 10) and (30.0, 10.4) in cell (30, 10). The inactive marker sits close to the spot,
        // so only its flag keeps it in place.
        s.bkgr(10, 10) = true;
        s.roi(30, 10) = false;
        qor::markersArray m;
        m.add_xy(20.0, 20.0, false, 0); // inactive
        m.add_xy(10.2, 9.9, true, 0);   // on background
        m.add_xy(30.0, 10.4, true, 0);  // outside the ROI
        m.add_xy(-0.6, 20, true, 0);    // off the image
        m.add_xy(nan, 20, true, 0);
        m.add_xy(20, inf, true, 0);
        m.add_xy(1e12, -1e12, true, 0);
        m.add_xy(20.6, 19.8, true, 0); // usable
        const qor::markersArray before = m;
        const float_store d0 = samples::copy_of(s.data);
        const bool_store b0 = samples::copy_of(s.bkgr), r0 = samples::copy_of(s.roi);
        message_recorder messages;
        revise_marker_centers(s.data, s.bkgr, s.roi, m, 1, R);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_TRUE(samples::same_bits(s.data, d0));
        EXPECT_TRUE(samples::same_bits(s.bkgr, b0));
        EXPECT_TRUE(samples::same_bits(s.roi, r0));
        // Stops one short of the end, because the last marker is the usable one and is meant to
        // move.
        for (int k = 0; k + 1 < m.size(); ++k)
            EXPECT_TRUE(same_position(m.markers[k], before.markers[k])) << k;
        // Shows that the unusable markers ahead of it did not end the run early; without this
        // check a revision that does nothing would pass.
        EXPECT_NEAR(m.markers.back().x, 20.3, 0.05);
    }
}

TEST(Algorithms_ReviseMarkerCenters, empty_set_and_mask_sizes) {
    const samples::spot_image s = one_spot(41, 20, 20, 1);
    // The recorder is built anew in each pass, so the expected list holds the messages of a single
    // call: one when not quiet, none when quiet.
    for (int quiet : {0, 1}) {
        message_recorder messages;
        algo::quiet_guard q(quiet);
        qor::markersArray m;
        revise_marker_centers(s.data, s.bkgr, s.roi, m, 1, 5);
        EXPECT_EQ(
            messages.texts,
            quiet ? std::vector<std::string>{}
                  : std::vector<std::string>{"No markers in active zone. Procedure is terminated"});
    }
    qor::markersArray m;
    m.add_xy(20, 20, true, 0);
    // The ROI is one row shorter than the 41 x 41 image. The set holds a usable marker here, so
    // the call is not the empty-set case tested above.
    EXPECT_THROW(revise_marker_centers(s.data, s.bkgr, samples::filled(41, 40, true), m, 1, 5),
                 qor::DimError);
}

TEST(Algorithms_ReviseMarkerCenters, degenerate_inputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        // The sizes with a side of 1 or 2 are below 5, the smallest side for R 1. The 12 x 12
        // image is large enough for R 1 and 3 but has an empty ROI.
        int nx, ny;
        bool empty_roi;
    } const cases[] = {{1, 1, false}, {1, 9, false},  {2, 3, false},
                       {9, 1, false}, {12, 12, true}, {0, 0, false}};
    // An R of 1e12 makes 4 R equal to 4e12, beyond a 32-bit int, so deriving the window sizes has
    // to cope with it as well. For the 0 x 0 image the second marker lands at (-1, -1).
    for (const Case &c : cases)
        for (double R : {1.0, 3.0, 1e12}) {
            float_store d = samples::filled(c.nx, c.ny, 5.0f);
            const bool_store b = samples::filled(c.nx, c.ny, false);
            const bool_store r = samples::filled(c.nx, c.ny, !c.empty_roi);
            qor::markersArray m;
            m.add_xy(0, 0, true, 0);
            m.add_xy(c.nx - 1, c.ny - 1, true, 0);
            m.add_xy(nan, 0, true, 0);
            m.add_xy(0, inf, true, 0);
            m.add_xy(1e12, 1e12, true, 0);
            const qor::markersArray before = m;
            message_recorder messages;
            revise_marker_centers(d, b, r, m, 1, R);
            revise_marker_centers(d, b, r, m, -1, R);
            // Checked once after both polarities, as neither call may move a marker. The set
            // includes NaN and infinite coordinates, hence the bytewise comparison.
            for (int k = 0; k < m.size(); ++k)
                EXPECT_TRUE(same_position(m.markers[k], before.markers[k]))
                    << c.nx << "x" << c.ny << " R " << R << " marker " << k;
            EXPECT_TRUE(messages.texts.empty());
        }
}

TEST(Algorithms_ReviseMarkerCenters, accuracy_on_synthetic_spots) {
    struct Case {
        const char *name;
        samples::spot_shape shape;
        double size;
        int polarity;
        bool noisy;
        // Limits for the score: found is the least accepted rate and mean_error the greatest
        // accepted mean. Discs without noise get a looser error limit than Gaussians, 0.3 against
        // 0.05.
        double found, mean_error;
    } const cases[] = {
        {"gauss_bright", samples::spot_shape::gauss, 1.2, 1, false, 1.0, 0.05},
        {"gauss_dark", samples::spot_shape::gauss, 1.2, -1, false, 1.0, 0.05},
        {"disc_bright", samples::spot_shape::disc, 1.5, 1, false, 1.0, 0.3},
        {"disc_dark", samples::spot_shape::disc, 1.5, -1, false, 1.0, 0.3},
        {"gauss_bright_noisy", samples::spot_shape::gauss, 1.2, 1, true, 0.95, 0.4},
        {"gauss_dark_noisy", samples::spot_shape::gauss, 1.2, -1, true, 0.95, 0.4},
        {"disc_bright_noisy", samples::spot_shape::disc, 1.5, 1, true, 0.95, 0.4},
        {"disc_dark_noisy", samples::spot_shape::disc, 1.5, -1, true, 0.95, 0.4},
    };
    for (const Case &c : cases) {
        samples::spot_recipe r;
        r.shape = c.shape;
        r.size = c.size;
        r.polarity = c.polarity;
        r.separation = 30;
        r.border = 16;
        r.ground = 200;
        // Noise is a tenth of the contrast, so the noisy rows run at a contrast to noise ratio of
        // 10.
        r.noise = c.noisy ? r.contrast / 10 : 0.0f;
        const samples::spot_image s = make_spot_image(r);
        qor::markersArray m = samples::markers_near_spots(s);
        revise_marker_centers(s.data, s.bkgr, s.roi, m, c.polarity, 3);
        const samples::spot_score sc = samples::score_markers(s, m);
        record_spot_score(c.name, s, sc);
        // Pins the number of spots the recipe yields, since the rates below depend on it: among
        // 100 spots a rate of 0.95 leaves room for five misses.
        EXPECT_EQ(s.cx.size(), 100u) << c.name;
        EXPECT_GE(sc.found_rate(s), c.found) << c.name;
        EXPECT_LE(sc.mean_error, c.mean_error) << c.name;
        // Extra markers are ruled out only without noise; the noisy rows are held to the rate and
        // the mean error alone.
        if (!c.noisy) {
            EXPECT_EQ(sc.extra, 0) << c.name;
        }
    }
}

} // namespace
