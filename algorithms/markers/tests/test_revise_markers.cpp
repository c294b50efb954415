/*
 * Checks revise_markers, which moves markers in place onto spot centres, from the sizes it derives
 * from R up to its accuracy on a field of spots. Most cases build an image with its masks, copy
 * whatever must not change, run the revision and compare. Coordinates are judged separately,
 * because x may stay while y moves. Image and masks have to come back bit for bit the same, also
 * when markers are revised. The last test repeats the revision with different numbers of workers
 * and asks for identical positions.
 */
#include "algorithms/markers/revise_markers.h"

#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "row_workers_force.h"
#include "spot_images.h"
#include "spot_score_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Algorithms_ReviseMarkers, sizes) {
    struct Case {
        // In these rows outer is 2 R and inner 1.5 R, both cut to whole numbers, while background
        // is R cut and D is R rounded: 7.98 gives 15, 11, 7 and 8. The half widths hc and hf are
        // rc and rf rounded, so 2.81 gives 3. The rows 7.98 and 7.99 bracket the point where
        // presmooth switches on, just below 8.
        double R;
        int outer, inner;
        bool presmooth;
        int background, D;
        float rc;
        int hc;
        float rf;
        int hf;
    } const cases[] = {
        {1, 2, 1, false, 1, 1, 2.1f, 2, 2.01f, 2},
        {5, 10, 7, false, 5, 5, 2.81f, 3, 2.01f, 2},
        {7.98, 15, 11, false, 7, 8, 3.098f, 3, 2.01f, 2},
        {7.99, 15, 11, true, 7, 8, 3.099f, 3, 2.01f, 2},
        {8, 16, 12, true, 8, 8, 3.1f, 3, 2.01f, 2},
        {20, 40, 30, true, 20, 20, 3.81f, 4, 2.01f, 2},
        {50, 100, 75, true, 50, 50, 4.78f, 5, 3.1f, 3},
        {100, 200, 150, true, 100, 100, 5.74f, 6, 6.1f, 6},
    };
    for (const Case &c : cases) {
        const revise_sizes s = revise_sizes_for(c.R);
        EXPECT_EQ(s.outer, c.outer) << c.R;
        EXPECT_EQ(s.inner, c.inner) << c.R;
        EXPECT_EQ(s.presmooth, c.presmooth) << c.R;
        EXPECT_EQ(s.background, c.background) << c.R;
        EXPECT_EQ(s.D, c.D) << c.R;
        // The tolerance allows for table values of rc given to two or three decimals. It is wider
        // than the 0.001 between the rows 7.98 and 7.99, so presmooth is what tells those two
        // apart.
        EXPECT_NEAR(s.rc, c.rc, 0.006f) << c.R;
        EXPECT_EQ(s.hc, c.hc) << c.R;
        EXPECT_NEAR(s.rf, c.rf, 1e-6f) << c.R;
        EXPECT_EQ(s.hf, c.hf) << c.R;
    }
}

samples::spot_image one_spot(double cx, double cy, int polarity, double sigma = 1.0) {
    samples::spot_recipe r;
    r.nx = r.ny = 41;
    // No spots come from the recipe; the loop adds the only one, so its centre is known exactly
    // and polarity -1 turns it into a dip 100 deep.
    r.count = 0;
    samples::spot_image s = make_spot_image(r);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            s.data(x, y) +=
                float(polarity * 100 *
                      std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)));
    s.cx = {cx};
    s.cy = {cy};
    return s;
}

TEST(Algorithms_ReviseMarkers, single_spots) {
    struct Case {
        // The last two rows hold coordinates back. A bright spot sought with -1 moves neither. In
        // the row starting at 25.3 the spot at 20.3 is a full R = 5 away on x, so x stays, while y
        // is only 0.3 off and still moves.
        const char *name;
        int spot_polarity, pos_neg;
        double R;
        double start_x, start_y;
        bool moves_x, moves_y;
    } const cases[] = {
        {"bright spot, +1", 1, 1, 5, 20.0, 19.9, true, true},
        {"dark spot, -1", -1, -1, 5, 20.0, 19.9, true, true},
        {"bright spot, -1, R below 8", 1, -1, 5, 20.0, 19.9, false, false},
        {"centre R away on x", 1, 1, 5, 25.3, 19.9, false, true},
    };
    for (const Case &c : cases) {
        const samples::spot_image s = one_spot(20.3, 20.2, c.spot_polarity);
        qor::markersArray m;
        m.add_xy(c.start_x, c.start_y, true, 0);
        const float_store d0 = samples::copy_of(s.data);
        revise_markers(s.data, s.bkgr, s.roi, m, c.pos_neg, c.R);
        // Compared in the rows that move a marker too, so the image must be intact after a
        // complete revision and not just after an early return.
        EXPECT_TRUE(samples::same_bits(s.data, d0)) << c.name;
        const marker &k = m.markers[0];
        if (c.moves_x)
            EXPECT_NEAR(k.x, 20.3, 0.05) << c.name;
        else
            EXPECT_EQ(k.x, c.start_x) << c.name;
        if (c.moves_y)
            EXPECT_NEAR(k.y, 20.2, 0.05) << c.name;
        else
            EXPECT_EQ(k.y, c.start_y) << c.name;
    }
    // A dark spot with -1 lands where the bright one with +1 does.
    qor::markersArray a, b;
    a.add_xy(19.7, 20.6, true, 0);
    b.add_xy(19.7, 20.6, true, 0);
    // Both spots have the same centre and differ only in sign. Ground plus and ground minus the
    // spot can round differently in single precision, so the results are compared within 1e-4 and
    // not bit for bit.
    const samples::spot_image bright = one_spot(20.3, 20.2, 1), dark = one_spot(20.3, 20.2, -1);
    revise_markers(bright.data, bright.bkgr, bright.roi, a, 1, 5);
    revise_markers(dark.data, dark.bkgr, dark.roi, b, -1, 5);
    EXPECT_NEAR(a.markers[0].x, b.markers[0].x, 1e-4);
    EXPECT_NEAR(a.markers[0].y, b.markers[0].y, 1e-4);
}

TEST(Algorithms_ReviseMarkers, unusable_markers_and_unchanged_stores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The two radii lie on either side of the presmooth switch near 7.99, and the spot grows with
    // R: sigma is 1 for R 5 and 2.4 for R 12.
    for (double R : {5.0, 12.0}) {
        samples::spot_image s = one_spot(20.3, 20.2, 1, R / 5);
        // These cells belong to the markers that round to them: (10.2, 9.9) to cell (10, 10) and
        // (30.0, 10.4) to cell (30, 10). The point at x = -0.6 rounds to -1 and so is off the
        // image.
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
        const qor::markersArray before = m;
        const float_store d0 = samples::copy_of(s.data);
        const bool_store b0 = samples::copy_of(s.bkgr), r0 = samples::copy_of(s.roi);
        message_recorder messages;
        revise_markers(s.data, s.bkgr, s.roi, m, 1, R);
        // The set has markers, though none is usable, and that must stay silent. The message about
        // no markers is expected for an empty set.
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_TRUE(samples::same_bits(s.data, d0));
        EXPECT_TRUE(samples::same_bits(s.bkgr, b0));
        EXPECT_TRUE(samples::same_bits(s.roi, r0));
        for (int k = 0; k < m.size(); ++k) {
            // Compares the 8 bytes of each double, since == would report the untouched NaN
            // coordinate as changed.
            EXPECT_TRUE(std::memcmp(&m.markers[k].x, &before.markers[k].x, 8) == 0) << k;
            EXPECT_TRUE(std::memcmp(&m.markers[k].y, &before.markers[k].y, 8) == 0) << k;
        }
        // A usable marker with R of 11 or more still leaves the stores alone.
        m.add_xy(20.6, 19.8, true, 0);
        // The earlier markers stay in the set, so this run mixes unusable ones with one that gets
        // past the checks and reaches the actual revision.
        revise_markers(s.data, s.bkgr, s.roi, m, 1, R);
        EXPECT_TRUE(samples::same_bits(s.data, d0));
        EXPECT_TRUE(samples::same_bits(s.bkgr, b0));
        EXPECT_TRUE(samples::same_bits(s.roi, r0));
    }
}

TEST(Algorithms_ReviseMarkers, empty_set_and_sizes) {
    const samples::spot_image s = one_spot(20, 20, 1);
    // A fresh recorder in each pass keeps the counts apart: the call reports once when not quiet
    // and not at all when quiet.
    for (int quiet : {0, 1}) {
        message_recorder messages;
        algo::quiet_guard q(quiet);
        qor::markersArray m;
        revise_markers(s.data, s.bkgr, s.roi, m, 1, 5);
        EXPECT_EQ(
            messages.texts,
            quiet ? std::vector<std::string>{}
                  : std::vector<std::string>{"No markers in active zone. Procedure is terminated"});
    }
    qor::markersArray m;
    m.add_xy(20, 20, true, 0);
    // One marker is present, so the call gets past the empty-set case, and the ROI of 41 x 40
    // against an image of 41 x 41 must raise the error.
    EXPECT_THROW(revise_markers(s.data, s.bkgr, samples::filled(41, 40, true), m, 1, 5),
                 qor::DimError);
}

TEST(Algorithms_ReviseMarkers, accuracy_on_synthetic_spots) {
    for (bool noisy : {false, true}) {
        samples::spot_recipe r;
        // A quarter of the R = 5 passed to the revision below.
        r.size = 1.25;
        r.noise = noisy ? 10.0f : 0.0f;
        r.ground = 200;
        const samples::spot_image s = make_spot_image(r);
        qor::markersArray m = samples::markers_near_spots(s);
        revise_markers(s.data, s.bkgr, s.roi, m, 1, 5);
        const samples::spot_score sc = samples::score_markers(s, m);
        record_spot_score(noisy ? "noisy" : "noise_free", s, sc);
        // Without noise no spot may be missed; with noise the rate may fall to 0.95 and the mean
        // error may rise from 0.05 to 0.35.
        EXPECT_GE(sc.found_rate(s), noisy ? 0.95 : 1.0);
        EXPECT_LE(sc.mean_error, noisy ? 0.35 : 0.05);
        // Noise may leave extra markers, so their absence is required only of the noise-free
        // image.
        if (!noisy) {
            EXPECT_EQ(sc.extra, 0);
        }
    }
}

// The markers are revised in runs on the workers: any split gives the same
// positions.
TEST(Algorithms_ReviseMarkers, markers_on_workers_equal_one_worker) {
    samples::spot_recipe r;
    r.size = 1.25;
    r.noise = 5.0f;
    const samples::spot_image s = make_spot_image(r);
    // One radius below the presmooth switch and one above it, so that both ways of working are
    // split among workers.
    for (double R : {5.0, 10.0}) {
        qor::markersArray one = samples::markers_near_spots(s);
        {
            // Lives in a block of its own, so the setting of one worker has ended before the loop
            // below forces another number.
            const row_workers_force force(1);
            revise_markers(s.data, s.bkgr, s.roi, one, 1, R);
        }
        for (int workers : {3, 8}) {
            // Starts from a new set, not from the revised one: the comparison needs the same
            // starting positions in each run.
            qor::markersArray m = samples::markers_near_spots(s);
            const row_workers_force force(workers);
            revise_markers(s.data, s.bkgr, s.roi, m, 1, R);
            // Stops the test on a mismatch, because the loop indexes both sets by the same i.
            ASSERT_EQ(m.markers.size(), one.markers.size());
            for (std::size_t i = 0; i < m.markers.size(); ++i) {
                // Exact equality, as the split into runs must not change even the last bit of a
                // position.
                EXPECT_EQ(m.markers[i].x, one.markers[i].x) << R << " " << workers << " " << i;
                EXPECT_EQ(m.markers[i].y, one.markers[i].y) << R << " " << workers << " " << i;
            }
        }
    }
}

} // namespace
