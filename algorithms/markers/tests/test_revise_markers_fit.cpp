#include "algorithms/markers/revise_markers_fit.h"

#include "algorithms/core/quiet_mode.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct scene {
    float_store data;
    bool_store bkgr, roi;
};

// One Gaussian spot of sigma R / 2 at (cx, cy) on a level ground, with
// optional noise at contrast / noise 10.
scene spot(int n, double cx, double cy, double R, bool noisy, unsigned seed = 3) {
    scene s{float_store(n, n), bool_store(n, n), bool_store(n, n)};
    s.bkgr.fill(false);
    s.roi.fill(true);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 10.0f);
    const double sg = R / 2;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x - cx, dy = y - cy;
            s.data(x, y) = float(100 + 100 * std::exp(-(dx * dx + dy * dy) / (2 * sg * sg))) +
                           (noisy ? noise(rng) : 0.0f);
        }
    return s;
}

using reviser = void (*)(const float_store &, const bool_store &, const bool_store &,
                         qor::markersArray &, int, double, int);

TEST(Algorithms_ReviseMarkersFit, window_sizes) {
    const int table[][3] = {{1, 8, 4}, {2, 16, 8}, {5, 32, 16}, {10, 64, 32}, {50, 256, 128}};
    for (const auto &row : table) {
        int I = 0, M = 0;
        algo::detail::revise_fit_window(row[0], I, M);
        EXPECT_EQ(I, row[1]) << row[0];
        EXPECT_EQ(M, row[2]) << row[0];
    }
}

TEST(Algorithms_ReviseMarkersFit, accuracy_on_a_shifted_spot) {
    struct row {
        const char *name;
        reviser f;
        int mode;
        bool bounded; // held to 0.05 px clean, 0.3 px at contrast / noise 10
    };
    // Phase-only correlation aligns the edge of its template, the disc of
    // radius R around the cell, and the smoothed spot reaches well past it:
    // its peak stays between the cell and the spot. Its errors are recorded;
    // the bound there only guards against losing the spot.
    const row rows[] = {{"phase", revise_markers_fit, 0, false},
                        {"plain", revise_markers_fit, 1, true},
                        {"model", revise_markers_fit_alt, 2, true}};
    for (const row &r : rows)
        for (double R : {3.0, 6.0})
            for (bool noisy : {false, true}) {
                const double cx = 40.3, cy = 40;
                scene s = spot(81, cx, cy, R, noisy);
                qor::markersArray m;
                m.add_xy(40, 40, true, 1);
                r.f(s.data, s.bkgr, s.roi, m, 1, R, r.mode);
                const double err = std::hypot(m.markers[0].x - cx, m.markers[0].y - cy);
                const double bound = !r.bounded ? 0.35 : noisy ? 0.3 : 0.05;
                EXPECT_LT(err, bound) << r.name << " R " << R << " noisy " << noisy;
                ::testing::Test::RecordProperty(std::string(r.name) + "_R" +
                                                    std::to_string(int(R)) +
                                                    (noisy ? "_noisy" : "_clean"),
                                                std::to_string(err));
            }
}

// Plain correlation follows the spot, not the cell: with the template cut at
// R around the cell the marker fell short of the spot by more than half its
// offset.
TEST(Algorithms_ReviseMarkersFit, plain_correlation_follows_the_spot_within_the_cell) {
    const double offsets[][2] = {{0.1, 0},    {0.3, 0},      {0.5, 0},      {0, -0.4},
                                 {-0.3, 0.2}, {0.25, -0.45}, {-0.45, -0.45}};
    for (double R : {3.0, 6.0})
        for (const auto &o : offsets) {
            const double cx = 30 + o[0], cy = 30 + o[1];
            scene s = spot(61, cx, cy, R, false);
            qor::markersArray m;
            m.add_xy(30, 30, true, 1);
            revise_markers_fit(s.data, s.bkgr, s.roi, m, 1, R, 1);
            EXPECT_NEAR(m.markers[0].x, cx, 0.05) << R << " " << o[0] << " " << o[1];
            EXPECT_NEAR(m.markers[0].y, cy, 0.05) << R << " " << o[0] << " " << o[1];
        }
}

// The model search follows the spot wherever it lies in the cell, also for a
// marker that already sits on the spot's centre.
TEST(Algorithms_ReviseMarkersFit, model_search_follows_the_spot_within_the_cell) {
    const double offsets[][2] = {{0, 0}, {0.1, -0.2}, {0.45, 0.3}, {-0.35, 0.45}, {-0.2, -0.4}};
    for (double R : {1.0, 3.0, 5.0})
        for (const auto &o : offsets)
            for (bool on_centre : {false, true}) {
                const double cx = 30 + o[0], cy = 30 + o[1];
                scene s = spot(61, cx, cy, R, false);
                qor::markersArray m;
                m.add_xy(on_centre ? cx : 30, on_centre ? cy : 30, true, 1);
                revise_markers_fit_alt(s.data, s.bkgr, s.roi, m, 1, R, 2);
                EXPECT_NEAR(m.markers[0].x, cx, 0.05) << R << " " << o[0] << " " << on_centre;
                EXPECT_NEAR(m.markers[0].y, cy, 0.05) << R << " " << o[1] << " " << on_centre;
            }
}

TEST(Algorithms_ReviseMarkersFit, which_markers_change) {
    for (int mode : {0, 1, 2}) {
        const reviser f = mode == 2 ? revise_markers_fit_alt : revise_markers_fit;
        scene s = spot(81, 40.3, 40, 4, false);
        s.bkgr(10, 10) = true;
        s.roi(70, 70) = false;
        qor::markersArray m;
        m.add_xy(41, 40, false, 1);  // inactive: still revised
        m.add_xy(40, 40, true, 7);   // active, on the same spot
        m.add_xy(-3, 40, true, 2);   // cell off the image
        m.add_xy(10.2, 10, true, 3); // cell on background
        m.add_xy(70, 69.8, true, 4); // cell outside the ROI
        m.add_xy(NAN, 5, true, 5);
        m.add_xy(1e12, 5, true, 6);
        const qor::markersArray before = m;
        f(s.data, s.bkgr, s.roi, m, 1, 4, mode);
        EXPECT_LT(std::fabs(m.markers[0].x - 40.3), 0.75) << mode;
        EXPECT_NE(m.markers[0].x, 41.0) << mode;
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (std::size_t k = 2; k < before.markers.size(); ++k) {
            EXPECT_TRUE(same(m.markers[k].x, before.markers[k].x)) << mode << " " << k;
            EXPECT_TRUE(same(m.markers[k].y, before.markers[k].y)) << mode << " " << k;
        }
    }
}

TEST(Algorithms_ReviseMarkersFit, empty_set_and_other_modes) {
    for (int quiet : {0, 1}) {
        scene s = spot(41, 20, 20, 3, false);
        message_recorder rec;
        algo::quiet_guard q(quiet);
        qor::markersArray m;
        revise_markers_fit(s.data, s.bkgr, s.roi, m, 1, 3, 0);
        revise_markers_fit_alt(s.data, s.bkgr, s.roi, m, 1, 3, 2);
        const std::string text = "No markers in active zone. Procedure is terminated";
        const std::vector<std::string> want =
            quiet ? std::vector<std::string>{} : std::vector<std::string>{text, text};
        EXPECT_EQ(rec.texts, want);
    }
    // Another mode stops at the weighted centre: the same for both routines.
    scene s = spot(41, 20.3, 20, 3, false);
    qor::markersArray a, b;
    a.add_xy(20, 20, true, 1);
    b.add_xy(20, 20, true, 1);
    revise_markers_fit(s.data, s.bkgr, s.roi, a, 1, 3, 7);
    revise_markers_fit_alt(s.data, s.bkgr, s.roi, b, 1, 3, 0);
    EXPECT_NE(a.markers[0].x, 20.0);
    EXPECT_LT(std::fabs(a.markers[0].x - 20.3), 0.3);
    EXPECT_LT(std::fabs(b.markers[0].x - 20.3), 0.3);
}

TEST(Algorithms_ReviseMarkersFit, marker_by_the_border_shows_one_message) {
    for (int mode : {0, 1}) {
        scene s = spot(41, 1.2, 20, 3, false);
        message_recorder rec;
        qor::markersArray m;
        m.add_xy(1, 20, true, 1);
        m.add_xy(39, 39, true, 2);
        revise_markers_fit(s.data, s.bkgr, s.roi, m, 1, 3, mode);
        EXPECT_EQ(rec.texts.size(), 1u) << mode;
    }
}

TEST(Algorithms_ReviseMarkersFit, flat_template_keeps_the_centre_in_the_model_search) {
    float_store d(41, 41);
    d.fill(50);
    bool_store b(41, 41), r(41, 41);
    b.fill(false);
    r.fill(true);
    qor::markersArray m;
    m.add_xy(20.2, 19.9, true, 1);
    revise_markers_fit_alt(d, b, r, m, 0, 3, 2);
    // Contrast = the image itself (polarity 0): the centre of the flat disc.
    EXPECT_NEAR(m.markers[0].x, 20, 1e-4);
    EXPECT_NEAR(m.markers[0].y, 20, 1e-4);
}

} // namespace
