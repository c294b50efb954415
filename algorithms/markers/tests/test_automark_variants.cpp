/*
 * Tests the marker functions around the precise search: frame markers, clearing, the preparation
 * that ends in an error, the ring peak test, the 8-bit driver and the top-hat search. Small
 * integer images are worked out by hand, while the two searches run on synthetic spots with known
 * centres. Both searches append to the array they get and can draw into the image, so tests save
 * what they need beforehand. The last test sends tiny images and extreme marker positions through
 * the searches and the revisions together.
 */
#include "algorithms/markers/automark_variants.h"

#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/automark_precise.h"
#include "algorithms/markers/revise_markers_fit.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"
#include "spot_images.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Puts marker k at (k, k) with id k, so the next free id is n + 1. The frame tests depend on the
// count and the ids, not on the positions.
qor::markersArray numbered(int n) {
    qor::markersArray m;
    for (int k = 1; k <= n; ++k)
        m.add_xy(k, k, true, k);
    return m;
}

bool_store all(int nx, int ny, bool v) {
    bool_store b(nx, ny);
    b.fill(v);
    return b;
}

TEST(Algorithms_AutomarkVariants, add_frame_markers_along_the_frame) {
    message_recorder rec;
    qor::markersArray m = numbered(9);
    // The new markers lie one pixel inside the border: x goes from 1 to 98 and y from 1 to 48,
    // with 49 and 24 as the middles. The four side middles come first, then the corners.
    add_frame_markers(m, 100, 50);
    ASSERT_EQ(m.size(), 17);
    const double want[8][2] = {{49, 1}, {49, 48}, {1, 24},  {98, 24},
                               {1, 1},  {98, 1},  {98, 48}, {1, 48}};
    for (int k = 0; k < 8; ++k) {
        const marker &a = m.markers[std::size_t(9 + k)];
        EXPECT_EQ(a.x, want[k][0]) << k;
        EXPECT_EQ(a.y, want[k][1]) << k;
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(a.f, 0);
        EXPECT_TRUE(a.active);
        // The ids carry on after the 9 markers already present.
        EXPECT_EQ(a.id, 10 + k);
    }
    // The number added grows with the number present: 9 markers bring 8 more and 16 bring 12. Both
    // match 4 * (sqrt(n) - 1).
    qor::markersArray sixteen = numbered(16);
    add_frame_markers(sixteen, 100, 50);
    EXPECT_EQ(sixteen.size(), 16 + 12);
    EXPECT_TRUE(rec.texts.empty());
}

TEST(Algorithms_AutomarkVariants, add_frame_markers_refusals) {
    struct row {
        int count, width, height;
        const char *text;
    };
    // Some rows break several limits at once and still expect a single text, which fixes the order
    // of the checks: marker count, then width, then height.
    const row rows[] = {{8, 100, 50, "Markers Number < 9"},
                        {8, 8, 8, "Markers Number < 9"},
                        {9, 8, 50, "Horizontal Dimension < 9"},
                        {9, 8, 8, "Horizontal Dimension < 9"},
                        {9, 100, 8, "Vertical Dimension < 9"}};
    for (const row &r : rows) {
        message_recorder rec;
        algo::quiet_guard quiet; // information messages, shown all the same
        qor::markersArray m = numbered(r.count);
        add_frame_markers(m, r.width, r.height);
        // A refused call must leave the array at its old size.
        EXPECT_EQ(m.size(), r.count);
        EXPECT_EQ(rec.texts, std::vector<std::string>{r.text}) << r.count << " " << r.width;
    }
}

// Clearing resets the flags and names only if there are markers to remove; an empty array comes
// back with its description intact.
TEST(Algorithms_AutomarkVariants, markers_clear_keeps_an_empty_array_as_it_is) {
    qor::markersArray empty;
    empty.x_present = empty.f_present = true;
    empty.function_name = "Cp";
    empty.length_unit = "mm";
    markers_clear(empty);
    EXPECT_TRUE(empty.x_present && empty.f_present);
    EXPECT_EQ(empty.function_name, "Cp");
    EXPECT_EQ(empty.length_unit, "mm");

    qor::markersArray some = numbered(3);
    some.function_name = "Cp";
    markers_clear(some);
    EXPECT_EQ(some.size(), 0);
    EXPECT_FALSE(some.x_present);
    EXPECT_EQ(some.function_name, "");
}

TEST(Algorithms_AutomarkVariants, automark_prepare_always_ends_in_an_index_error) {
    // The capture has to exist before the calls whose log text is looked up below.
    varnok_test::log_capture log;
    samples::spot_recipe r;
    r.nx = r.ny = 40;
    r.count = 2;
    const samples::spot_image s = samples::make_spot_image(r);
    float_store before;
    before = s.data;
    for (int pos_neg : {1, -1}) {
        // A try block is used because the code of the exception is checked as well as its type.
        try {
            automark_prepare(s.data, s.bkgr, s.roi, 3.0f, pos_neg);
            FAIL() << "no error";
        } catch (const qor::IndexError &e) {
            EXPECT_EQ(e.code, 1);
        }
    }
    EXPECT_TRUE(log.contains("Index error!"));
    // The error must not leave a half-processed image behind, so the data are compared value by
    // value after both polarities.
    for (std::uint64_t k = 0; k < s.data.count; ++k)
        ASSERT_EQ(s.data.data[k], before.data[k]);
}

TEST(Algorithms_AutomarkVariants, ring_peak_test_by_hand) {
    // 3 x 3, r 1. Centre: ring 1..8 without 9: mean 36 / 8 = 4, hi 8, lo 1,
    // 8 + 7 / 4 = 9 <= 9: 9 - 4 = 5. Every other pixel has the 9 on its ring
    // and lies below it: 0. Computed in place, the centre would see zeros.
    int_store v = samples::int_image(3, 3, {1, 2, 3, 4, 9, 5, 6, 7, 8});
    ring_peak_test(v, all(3, 3, false), all(3, 3, true), 1);
    EXPECT_EQ(v(1, 1), 5);
    for (int k = 0; k < 9; ++k)
        if (k != 4) {
            // Each of these pixels lies in the same 3 x 3 neighbourhood as the 9, and none comes
            // near the limit that the 9 sets.
            EXPECT_EQ(v.data[k], 0) << k;
        }

    // Integer division toward zero: ring seven -1 and one -2: mean -9 / 8 = -1,
    // hi -1, lo -2: -1 + 1 / 4 = -1 <= 0: 0 - (-1) = 1.
    int_store n = samples::int_image(3, 3, {-1, -1, -1, -1, 0, -1, -1, -1, -2});
    ring_peak_test(n, all(3, 3, false), all(3, 3, true), 1);
    // The rounding direction shows here: rounding the mean down to -2 would give 2 instead of 1.
    EXPECT_EQ(n(1, 1), 1);

    // Only processed pixels count and change: (0, 0) is background and keeps
    // 100; the centre's ring then holds 2..8: mean 35 / 7 = 5, hi 8, lo 2,
    // 8 + 6 / 4 = 9: 9 - 5 = 4.
    const bool_store bk = samples::drawn({"#..", "...", "..."});
    int_store w = samples::int_image(3, 3, {100, 2, 3, 4, 9, 5, 6, 7, 8});
    // If the background pixel counted, hi would be 100 and the limit 100 + 98 / 4 = 124, so the
    // centre would end at 0 instead of 4.
    ring_peak_test(w, bk, all(3, 3, true), 1);
    EXPECT_EQ(w(0, 0), 100);
    EXPECT_EQ(w(1, 1), 4);

    // No processed ring pixel: m 0, hi -1e9, lo 1e9: the value stays, a
    // negative one becomes 0.
    const bool_store lone = samples::drawn({"...", ".#.", "..."});
    // The limit is -1e9 + (-2e9) / 4 = -1.5e9, which still fits a 32-bit int, so both values pass
    // it. Then 7 - 0 stays 7, and -5 - 0 is raised to 0.
    for (int c : {7, -5}) {
        int_store one = samples::int_image(3, 3, {1, 1, 1, 1, c, 1, 1, 1, 1});
        ring_peak_test(one, all(3, 3, false), lone, 1);
        EXPECT_EQ(one(1, 1), std::max(c, 0));
        // Pixels outside the region of interest keep their value even though the centre was
        // processed.
        EXPECT_EQ(one(0, 0), 1);
    }
}

TEST(Algorithms_AutomarkVariants, driver_8bit_keeps_present_markers_and_blocks_their_squares) {
    for (int pos_neg : {1, -1}) {
        samples::spot_image s = samples::spaced_spots(160, 16, 1.25, {}, pos_neg);
        qor::markersArray m;
        // Both markers sit slightly off their spots, so a second marker on the true centre would
        // be noticed. The second one is inactive and has to block its surroundings all the same.
        m.add_xy(s.cx[0] + 0.3, s.cy[0], true, 5);
        m.add_xy(s.cx[1], s.cy[1] - 0.3, false, 9);
        const qor::markersArray before = m;
        automark_driver_8bit(s.data, s.bkgr, s.roi, m, 3.0f, 1, 0, 0.1f, pos_neg, 0, 0, 1000);
        ASSERT_GE(m.size(), 2);
        EXPECT_EQ(m.markers[0].id, 5);
        EXPECT_EQ(m.markers[1].id, 9);
        EXPECT_EQ(m.markers[0].x, before.markers[0].x);
        EXPECT_FALSE(m.markers[1].active);
        for (int k = 2; k < m.size(); ++k) {
            // New ids continue from the largest one present, 9, and not from the number of
            // markers: index 2 gets id 10.
            EXPECT_EQ(m.markers[std::size_t(k)].id, 8 + k);
            // Nothing new within J = 3 of a present marker.
            for (int p = 0; p < 2; ++p) {
                // The larger of the two axis distances is taken because the blocked area is a
                // square, not a circle.
                EXPECT_GT(
                    std::max(
                        std::fabs(m.markers[std::size_t(k)].x - before.markers[std::size_t(p)].x),
                        std::fabs(m.markers[std::size_t(k)].y - before.markers[std::size_t(p)].y)),
                    3.0);
            }
        }
        // Spots 0 and 1 are left out since their squares are blocked; for the rest the comparison
        // starts at index 2, behind the markers that were passed in.
        for (std::size_t k = 2; k < s.cx.size(); ++k)
            EXPECT_LT(samples::nearest_marker(m, s.cx[k], s.cy[k], 2), 0.5)
                << pos_neg << " spot " << k;
    }
}

TEST(Algorithms_AutomarkVariants, driver_8bit_stops_at_a_sixteenth_of_the_best) {
    // Half the spots at 4 % of the others' contrast: with 1000 steps the
    // search stops before them; below 1000 it takes them.
    samples::spot_image s = samples::spaced_spots(200, 30, 1.25, {1.0f, 0.04f});
    qor::markersArray full, limited;
    automark_driver_8bit(s.data, s.bkgr, s.roi, full, 3.0f, 1, 0, 0.0f, 1, 0, 0, 1000);
    automark_driver_8bit(s.data, s.bkgr, s.roi, limited, 3.0f, 1, 0, 0.0f, 1, 0, 0, 999);
    // The heights alternate from the strong one, so the strong spots are half of all, rounded up.
    // The weak ones, at 0.04, lie below 1 / 16 = 0.0625.
    const int strong = int(s.cx.size() + 1) / 2;
    EXPECT_EQ(full.size(), strong);
    // Only a lower bound: with the early stop off, the search may also accept candidates that are
    // no spots.
    EXPECT_GE(limited.size(), int(s.cx.size()));
}

TEST(Algorithms_AutomarkVariants, driver_8bit_drawing_mode) {
    samples::spot_image s = samples::spaced_spots(96, 6, 1.25);
    // The maximum has to be taken before the call, because drawing mode overwrites the image and
    // scales its levels by this value.
    float top = -1e30f;
    for (std::uint64_t k = 0; k < s.data.count; ++k)
        top = std::max(top, s.data.data[k]);
    qor::markersArray m;
    automark_driver_8bit(s.data, s.bkgr, s.roi, m, 3.0f, 1, 0, 0.1f, 1, 2, 0, 1000);
    ASSERT_EQ(m.size(), int(s.cx.size()));
    // Level 128 of 255 on the image's own scale. The product is formed in double and rounded to
    // float once, since the count below compares for exact equality.
    const float outline = float(128.0f * double(top) / 255);
    int outlines = 0;
    for (std::uint64_t k = 0; k < s.data.count; ++k) {
        outlines += s.data.data[k] == outline;
        // Every value is an 8-bit level times top / 255.
        const double level = double(s.data.data[k]) * 255 / top;
        ASSERT_NEAR(level, std::round(level), 1e-3);
    }
    EXPECT_GT(outlines, 0);
    // Each marker is rounded to its nearest pixel, which must have been drawn at level 255, that
    // is at top itself.
    for (const marker &a : m.markers)
        EXPECT_EQ(s.data(int(std::floor(a.x + 0.5)), int(std::floor(a.y + 0.5))), top);
}

TEST(Algorithms_AutomarkVariants, driver_8bit_undefined_high_speed) {
    for (int quiet : {0, 1}) {
        samples::spot_image s = samples::spaced_spots(64, 3, 1.25);
        float_store before;
        before = s.data;
        message_recorder rec;
        algo::quiet_guard q(quiet);
        qor::markersArray m = numbered(1);
        // The second 2 is the unsupported speed setting. The call must return before it draws or
        // searches, although mode 2 asks for drawing. Unlike the refusals of add_frame_markers,
        // this message is held back in quiet mode.
        automark_driver_8bit(s.data, s.bkgr, s.roi, m, 3.0f, 1, 0, 0.1f, 1, 2, 2, 1000);
        EXPECT_EQ(m.size(), 1);
        EXPECT_EQ(rec.texts, quiet ? std::vector<std::string>{}
                                   : std::vector<std::string>{"HIGH_SPEED is UnDefined."});
        for (std::uint64_t k = 0; k < s.data.count; ++k)
            ASSERT_EQ(s.data.data[k], before.data[k]);
    }
}

// An ellipse with semi-axes 2:1 beside round spots.
samples::spot_image round_and_long(int n) {
    samples::spot_image s = samples::spaced_spots(n, 6, 1.5);
    // Slightly off the middle pixel, so the centre of the ellipse does not fall on the grid. The
    // top-hat test repeats the result for n = 120, which is (60.2, 59.7).
    const double ex = n / 2.0 + 0.2, ey = n / 2.0 - 0.3;
    std::vector<double> cx, cy;
    // Spots within 20 pixels of the ellipse are dropped, so that they neither merge with it nor
    // leave a marker near its centre.
    for (std::size_t k = 0; k < s.cx.size(); ++k)
        if (std::hypot(s.cx[k] - ex, s.cy[k] - ey) > 20) {
            cx.push_back(s.cx[k]);
            cy.push_back(s.cy[k]);
        }
    s.cx = cx;
    s.cy = cy;
    // Every pixel is computed afresh from 100, because the image from spaced_spots still contains
    // the dropped spots. The ellipse is missing from cx and cy, so those lists name just the round
    // spots.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = 100;
            for (std::size_t k = 0; k < cx.size(); ++k) {
                const double dx = x - cx[k], dy = y - cy[k];
                v += float(100 * std::exp(-(dx * dx + dy * dy) / (2 * 1.5 * 1.5)));
            }
            // Standard deviations of 3 along x and 1.5 along y give the ratio 2:1; across its
            // short axis the ellipse is as narrow as a round spot.
            const double dx = (x - ex) / 3.0, dy = (y - ey) / 1.5;
            v += float(100 * std::exp(-(dx * dx + dy * dy) / 2));
            s.data(x, y) = v;
        }
    return s;
}

TEST(Algorithms_AutomarkVariants, tophat_finds_round_spots_and_claims_long_ones) {
    samples::spot_image s = round_and_long(120);
    qor::markersArray m;
    automark_tophat(s.data, s.bkgr, s.roi, m, 4.0f, 4.0f, 1.0f, 1, 0);
    for (std::size_t k = 0; k < s.cx.size(); ++k)
        EXPECT_LT(samples::nearest_marker(m, s.cx[k], s.cy[k]), 0.5) << k;
    // The ellipse must not get a marker, neither at its centre nor close by; the equal count below
    // excludes strays elsewhere.
    EXPECT_GT(samples::nearest_marker(m, 60.2, 59.7), 5.0);
    EXPECT_EQ(m.size(), int(s.cx.size()));
    for (int k = 0; k < m.size(); ++k)
        EXPECT_EQ(m.markers[std::size_t(k)].id, k + 1);
}

TEST(Algorithms_AutomarkVariants, tophat_leaves_the_border_band_and_present_markers) {
    // Spots 5 px from the left edge (J + 1 = 5 with bmr 4) and a marked one.
    samples::spot_image s = samples::spaced_spots(100, 4, 1.25);
    // Column 2 lies well within the 5 pixel band, so this spot is out of reach although it is as
    // strong as one found further in.
    const double near_x = 2.0, near_y = 50;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double dx = x - near_x, dy = y - near_y;
            s.data(x, y) += float(100 * std::exp(-(dx * dx + dy * dy) / (2 * 1.25 * 1.25)));
        }
    qor::markersArray m;
    m.add_xy(s.cx[0], s.cy[0], true, 3);
    automark_tophat(s.data, s.bkgr, s.roi, m, 4.0f, 4.0f, 1.0f, 1, 0);
    EXPECT_EQ(m.markers[0].id, 3);
    EXPECT_GT(samples::nearest_marker(m, near_x, near_y), 1.5);
    // Counting from index 1 skips the marker that was passed in, so this asks whether a new one
    // was set within 4 pixels of it.
    EXPECT_EQ(samples::nearest_marker(m, s.cx[0], s.cy[0], 1) < 4.0, false);
    for (std::size_t k = 1; k < s.cx.size(); ++k)
        EXPECT_LT(samples::nearest_marker(m, s.cx[k], s.cy[k], 1), 0.5) << k;
}

TEST(Algorithms_AutomarkVariants, tophat_drawing_block_stays_inside_a_small_image) {
    // J = 1 counts no ring pair, so the mark block is drawn, clipped to 30 x 20.
    float_store d(30, 20);
    d.fill(5);
    const bool_store bk = all(30, 20, false), roi = all(30, 20, true);
    qor::markersArray m;
    // The last argument, 2, switches drawing on. The flat 5 has to turn into 0 outside the block,
    // which shows that the whole image is rewritten; inside it, x from 20 to 29 and y from 10 to
    // 19 remain after clipping.
    automark_tophat(d, bk, roi, m, 1.0f, 4.0f, 1.0f, 1, 2);
    EXPECT_EQ(m.size(), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(d(x, y), x >= 20 && y >= 10 ? 51200.0f : 0.0f) << x << " " << y;
}

TEST(Algorithms_AutomarkVariants, tophat_vanishing_weights_add_no_marker) {
    // A bright half-plane gives the scale and no top-hat; one pixel a hair
    // above the dark side is the only candidate, and its weights sum to less
    // than 1e-6.
    float_store d(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            d(x, y) = x < 12 ? 65536.0f : 0.07f;
    // The difference of about 1e-7 is some 13 float steps at this size, so the pixel really is
    // higher than its neighbours. It lies 13 columns or more from the bright side, far outside the
    // reach of radius 2.
    d(25, 15) = 0.0700001f;
    const bool_store bk = all(40, 30, false), roi = all(40, 30, true);
    qor::markersArray m;
    automark_tophat(d, bk, roi, m, 2.0f, 4.0f, 1.0f, 1, 0);
    EXPECT_EQ(m.size(), 0);
}

TEST(Algorithms_AutomarkVariants, degenerate_inputs_for_every_search_and_revision) {
    // Tiny images, an empty ROI, no markers and markers with no cell: nothing
    // crashes or reads outside a store (the sanitizer build checks the latter).
    struct shape {
        int nx, ny;
        bool roi;
    };
    const shape shapes[] = {
        {1, 1, true}, {1, 9, true}, {2, 3, true}, {9, 1, true}, {12, 10, false}};
    // Each set holds x, y pairs. 1e12 is beyond the range of a 32-bit int, so converting it
    // unchecked would be undefined. 8.6 rounds to row 9, one past the end of the 1 x 9 image but
    // inside the 12 x 10 one.
    const std::vector<std::vector<double>> sets = {
        {}, {NAN, 1}, {INFINITY, -INFINITY}, {1e12, -1e12}, {0, 0}, {0.4, 8.6}};
    message_recorder rec;
    std::mt19937 rng(2);
    for (const shape &sh : shapes)
        for (const std::vector<double> &xy : sets) {
            float_store d = samples::random_image(sh.nx, sh.ny, rng, 0, 100);
            const bool_store bk = all(sh.nx, sh.ny, false), roi = all(sh.nx, sh.ny, sh.roi);
            qor::markersArray m;
            // Written as k + 1 < size() because the size is unsigned: size() - 1 would wrap to a
            // huge number for the empty set.
            for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
                m.add_xy(xy[k], xy[k + 1], true, 0);
            const int n = m.size();
            // One copy per function, so markers added or moved by one call do not reach the next
            // function.
            qor::markersArray a = m, b = m, c = m, e = m, f = m, g = m;
            // Mode 2 can draw into d, so the calls after it may see a changed image. That does no
            // harm, since no check below relies on particular pixel values.
            for (int mode : {0, 2}) {
                automark_driver_8bit(d, bk, roi, a, 1.5f, 1, 0, 0.1f, 1, mode, 0, 1000);
                automark_tophat(d, bk, roi, b, 1.5f, 4.0f, 1.0f, -1, mode);
            }
            automark_precise(d, bk, roi, c, 2.0f, 4.0f, 1.0f, 1);
            revise_markers_fit(d, bk, roi, e, 1, 2.0, 0);
            revise_markers_fit(d, bk, roi, f, -1, 1.0, 1);
            revise_markers_fit_alt(d, bk, roi, g, 1, 2.0, 2);
            EXPECT_THROW(automark_prepare(d, bk, roi, 2.0f, -1), qor::IndexError);
            int_store v(sh.nx, sh.ny);
            v.fill(3);
            ring_peak_test(v, bk, roi, 2);
            // Nothing can be added here: the first four images are too narrow for any pixel to lie
            // R + 1 = 3 from the border, and the 12 x 10 one has no processed pixel.
            EXPECT_EQ(c.size(), n);
            // A revision may move markers but has to keep their number, even when a position is
            // NaN or infinite.
            EXPECT_EQ(e.size(), n);
            EXPECT_EQ(g.size(), n);
        }
}

} // namespace
