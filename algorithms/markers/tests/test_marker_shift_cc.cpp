/*
 * Tests the refinement of marker positions by comparing an active image with a pattern image
 * around each marker. Synthetic spots are drawn at known shifts in the active image and unshifted
 * in the pattern, while both marker lists start at the unshifted centres; a correct run therefore
 * moves the active markers by the drawn shift. The tests also fix the window rule, the order of
 * the input checks and the exact text that reports markers which could not be placed. That text is
 * collected over all markers and shown once.
 */
#include "algorithms/markers/marker_shift_cc.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using centres = std::vector<std::pair<double, double>>;

const std::string not_all = "\n\n NOT all markers were placed correctly - try to enlarge Diameter";

// Gaussian spots (sigma 1.5, height 80), each centre moved by its own shift:
// bright ones on a ground of 100, dark ones on a ground of 0 (the dark mode
// keeps only what lies above a quarter of the window's mean, so on a bright
// ground just the spots' cores would take part).
float_store spots(int nx, int ny, const centres &c, const centres &shift, int polarity) {
    // 4.5 is twice 1.5 squared, the divisor in the Gaussian's exponent.
    const double depth = polarity == -1 ? -80.0 : 80.0, s2 = 4.5;
    float_store d = samples::filled(nx, ny, polarity == -1 ? 0.0f : 100.0f);
    for (std::size_t k = 0; k < c.size(); ++k) {
        const double cx = c[k].first + shift[k].first, cy = c[k].second + shift[k].second;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // At a squared distance of 200 the spot has fallen to about 4e-18, so the cut
                // saves work without a visible edge. Overlapping spots add up.
                if (r2 < 200)
                    d(x, y) += float(depth * std::exp(-r2 / s2));
            }
    }
    return d;
}

// The markers are active and are passed with 0 as the last argument, yet the shift test expects
// ids 1, 2, ... in list order.
qor::markersArray list_of(const centres &c) {
    qor::markersArray m;
    for (const auto &p : c)
        m.add_xy(p.first, p.second, true, 0);
    return m;
}

// Active and pattern images with their masks and markers.
struct pair_scene {
    float_store data, pattern;
    bool_store bkgr, roi, pattern_bkgr, pattern_roi;
    qor::markersArray markers, pattern_markers;

    // A centres list made from a size alone holds pairs of zeros, so the pattern is drawn without
    // any shift. The shift list must be as long as the list of centres.
    pair_scene(int nx, int ny, const centres &c, const centres &shift, int polarity)
        : data(spots(nx, ny, c, shift, polarity)),
          pattern(spots(nx, ny, c, centres(c.size()), polarity)),
          bkgr(samples::filled(nx, ny, false)), roi(samples::filled(nx, ny, true)),
          pattern_bkgr(samples::filled(nx, ny, false)), pattern_roi(samples::filled(nx, ny, true)),
          markers(list_of(c)), pattern_markers(list_of(c)) {}

    // Corrected positions are read from markers afterwards, so a test that compares before and
    // after has to copy that list first.
    void shift(int polarity, int diameter) {
        MARKERSHIFTCC(data, bkgr, roi, markers, pattern, pattern_bkgr, pattern_roi, pattern_markers,
                      polarity, diameter);
    }
};

const centres spot_centres = {{20.3, 22.1}, {61.7, 18.4}, {40.2, 45.6},
                              {18.8, 70.3}, {65.5, 66.9}, {44.1, 88.2}};

} // namespace

TEST(Algorithms_MarkerShiftWindow, window_rule) {
    // The width is the smallest power of two not below the diameter, capped at 1024, and 0 for
    // diameters of 0 or less; h is half of it, rounded down. The limit is a quarter of the
    // diameter and is not capped: 17 gives 32, 16 and 4.25, while 5000 gives 1024, 512 and 1250.
    const struct {
        int diameter, w, h;
        float limit;
    } cases[] = {{10, 16, 8, 2.5f}, {16, 16, 8, 4.0f},         {17, 32, 16, 4.25f},
                 {1, 1, 0, 0.25f},  {2, 2, 1, 0.5f},           {0, 0, 0, 0.0f},
                 {-4, 0, 0, -1.0f}, {995, 1024, 512, 248.75f}, {5000, 1024, 512, 1250.0f}};
    for (const auto &c : cases) {
        const auto s = algo::detail::marker_shift_window(c.diameter);
        EXPECT_EQ(s.w, c.w) << c.diameter;
        EXPECT_EQ(s.h, c.h) << c.diameter;
        EXPECT_EQ(s.limit, c.limit) << c.diameter;
    }
}

TEST(Algorithms_MarkerShiftCC, checks_in_order_change_nothing) {
    const centres two = {{20, 20}, {40, 40}}, one = {{20, 20}};
    // Each case also breaks a rule that is checked later, except the last: the first has no
    // markers on either side and wrong sizes too, and 61 by 9 is wrong in both directions. The
    // single expected text therefore proves the order of the checks.
    const struct {
        const char *text;
        centres active, pattern;
        int pattern_nx, pattern_ny;
    } cases[] = {
        {"MARKERSHIFTCC: No Markers on Active image", {}, {}, 7, 9},
        {"MARKERSHIFTCC: No Markers on Pattern image", two, {}, 7, 9},
        {"MARKERSHIFTCC: Differenr Markers Number on Active & Pattern images", two, one, 7, 9},
        {"MARKERSHIFTCC: X1 & X2 wrong dimensions", two, two, 61, 9},
        {"MARKERSHIFTCC: Y1 & Y2 wrong dimensions", two, two, 60, 59},
    };
    for (const auto &c : cases) {
        pair_scene s(60, 60, two, centres(2), 1);
        s.markers = list_of(c.active);
        s.pattern_markers = list_of(c.pattern);
        // Moving the pattern markers by one pixel would expose a run that copied their positions
        // into the active list.
        for (auto &m : s.pattern_markers.markers)
            m.x += 1.0;
        s.pattern = samples::filled(c.pattern_nx, c.pattern_ny, 1.0f);
        s.pattern_bkgr = samples::filled(c.pattern_nx, c.pattern_ny, false);
        s.pattern_roi = samples::filled(c.pattern_nx, c.pattern_ny, true);
        const qor::markersArray before = s.markers;
        message_recorder rec;
        s.shift(1, 10);
        EXPECT_EQ(rec.texts, std::vector<std::string>{c.text});
        for (int k = 0; k < before.size(); ++k)
            EXPECT_EQ(s.markers.markers[std::size_t(k)].x, before.markers[std::size_t(k)].x);
    }
}

TEST(Algorithms_MarkerShiftCC, follows_a_shift_bright_and_dark) {
    // Both shifts are under the limit of 10 / 4 = 2.5 px. The first is more than half a pixel in x
    // and y, the second less, so whole-pixel and sub-pixel moves are both covered.
    for (int polarity : {1, -1})
        for (const auto &[sx, sy] : {std::pair{1.3, -0.7}, std::pair{0.3, -0.2}}) {
            pair_scene s(90, 110, spot_centres, centres(spot_centres.size(), {sx, sy}), polarity);
            message_recorder rec;
            s.shift(polarity, 10);
            EXPECT_TRUE(rec.texts.empty()) << polarity;
            for (std::size_t k = 0; k < spot_centres.size(); ++k) {
                const marker &m = s.markers.markers[k];
                EXPECT_NEAR(m.x, spot_centres[k].first + sx, 0.1) << polarity << " " << k;
                EXPECT_NEAR(m.y, spot_centres[k].second + sy, 0.1) << polarity << " " << k;
                EXPECT_EQ(m.id, int(k) + 1);
                EXPECT_TRUE(m.active);
            }
        }
}

TEST(Algorithms_MarkerShiftCC, failures_are_reported_together) {
    centres shift(spot_centres.size(), {1.3, -0.7});
    shift[0] = {3.5, 0.0}; // beyond L = 2.5
    pair_scene s(90, 110, spot_centres, shift, 1);
    // A value the second pass's pattern window reaches (moved one column left),
    // the first does not.
    const int px = int(spot_centres[2].first + 0.5), py = int(spot_centres[2].second + 0.5);
    s.pattern(px - 5, py) = std::numeric_limits<float>::quiet_NaN();
    const qor::markersArray before = s.markers;
    message_recorder rec;
    s.shift(1, 10);
    ASSERT_EQ(rec.texts.size(), 1u);
    // Marker 1 creeps past L over three passes and is refused with its total
    // offsets; marker 3 fails in its second pass.
    const std::string &r = rec.texts[0];
    // An entry reads marker number, pass, then the x and y offsets. The offset is negative
    // although the spot was moved to the right, so the printed sign is opposite to the shift.
    EXPECT_EQ(r.substr(0, 9), "\n1 3 : -3") << r;
    const std::string tail = "\n3 2 : 0 0" + not_all;
    ASSERT_GT(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    // Two newlines start the two entries and two more open the closing sentence, so a count of 4
    // shows that no other marker was reported.
    EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 4) << r;
    // A refused marker keeps its exact starting position, even after passes that had already found
    // an offset; the other markers are still corrected.
    for (int k : {0, 2}) {
        EXPECT_EQ(s.markers.markers[std::size_t(k)].x, before.markers[std::size_t(k)].x);
        EXPECT_EQ(s.markers.markers[std::size_t(k)].y, before.markers[std::size_t(k)].y);
    }
    EXPECT_NEAR(s.markers.markers[1].x, spot_centres[1].first + 1.3, 0.1);
}

TEST(Algorithms_MarkerShiftCC, degenerate_inputs_stay_inside_the_stores) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const centres odd = {{0, 0}, {nan, 1}, {1e12, 2}, {-3, 1}, {0.4, 1.6}};
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{40, 30}})
        for (int diameter : {0, 1, 2, 10}) {
            // With no centres the images are uniform, so there is nothing to follow. Marker 1 at
            // (0, 0) must fail in its first pass with zero offsets, whatever the diameter; the
            // entries of the other odd markers are not compared.
            pair_scene s(nx, ny, {}, {}, 1);
            s.markers = list_of(odd);
            s.pattern_markers = list_of(odd);
            message_recorder rec;
            s.shift(-1, diameter);
            ASSERT_EQ(rec.texts.size(), 1u);
            EXPECT_EQ(rec.texts[0].substr(0, 10), "\n1 1 : 0 0");
        }
    // Diameter 0: every marker fails in its first pass.
    pair_scene s(90, 110, spot_centres, centres(spot_centres.size(), {1.3, -0.7}), 1);
    message_recorder rec;
    s.shift(1, 0);
    // Diameter 0 gives a window of width 0. The whole text is compared: one entry per marker in
    // list order, then the closing sentence once.
    std::string expected;
    for (std::size_t k = 0; k < spot_centres.size(); ++k)
        expected.append("\n").append(std::to_string(k + 1)).append(" 1 : 0 0");
    EXPECT_EQ(rec.texts, std::vector<std::string>{expected + not_all});
}
