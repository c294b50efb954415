/*
 * Checks the filter that takes its smoothing direction from markers, from the angle of a marker
 * pair through the canvas and strip geometry to the filtered image. Stripes make the direction
 * visible: smoothing along them changes nothing, smoothing across them pulls 0 and 10 towards 5.
 * Marker sets that give no usable direction must leave the image as it was, and random small
 * layouts check that an accepted strip holds finite corners only.
 */
#include "algorithms/marker_direction_filter.h"

#include "image_samples.h"
#include "marker_list.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// Rows (horizontal = true) or columns alternating 0 and 10.
float_store stripes(int nx, int ny, bool horizontal) {
    float_store d(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            d(x, y) = ((horizontal ? y : x) % 2) ? 10.0f : 0.0f;
    return d;
}

TEST(MarkerPairAngle, folds_and_flags) {
    float angle = 7.0f;
    int error = 0;
    // Markers are counted from 1. The step (-1, 1) points at 3 pi / 4, which folds to -pi / 4, as
    // a line has no sense of direction.
    marker_pair_angle(markers_at({{0, 0}, {-1, 1}}), 1, 2, &angle, &error);
    EXPECT_EQ(error, 0);
    EXPECT_FLOAT_EQ(angle, float(-M_PI / 4));
    marker_pair_angle(markers_at({{0, 0}, {0, -3}}), 1, 2, &angle, &error);
    EXPECT_NEAR(angle, M_PI / 2, 1e-6); // -pi/2 folds to +pi/2
    // The 7 is a sentinel: it must survive the next call, which asks for marker 5 of two and so
    // may only raise the error flag.
    angle = 7.0f;
    marker_pair_angle(markers_at({{0, 0}, {3, 3}}), 1, 5, &angle, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(angle, 7.0f);
    // The flag is still 1 from the call above, so it is cleared to make sure that the next call
    // sets it. Markers 0.005 apart count as too close.
    error = 0;
    marker_pair_angle(markers_at({{4, 4}, {4.005, 4}}), 1, 2, &angle, &error);
    EXPECT_EQ(error, 1);
}

TEST(DirectionalFilter_Geometry, canvas_and_parallel_strip) {
    const auto g = algo::detail::direction_canvas_for(100, 50);
    EXPECT_EQ(g.nx, 172);
    EXPECT_EQ(g.ny, 172);
    // 36 is (172 - 100) / 2 and 61 is (172 - 50) / 2, half of what the canvas exceeds the image by
    // on each axis.
    EXPECT_EQ(g.ox, 36);
    EXPECT_EQ(g.oy, 61);
    // Sides of slope 1/4, 20 rows apart: the apex is far away and the width
    // is the sides' distance.
    const auto s = algo::detail::strip_geometry(markers_at({{10, 20}, {50, 30}, {10, 40}, {50, 50}}), g);
    // The numbers below mean something only for an accepted strip, so the test stops here
    // otherwise.
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.j, 100000.0);
    // The sides are 20 apart vertically but 20 / sqrt(1 + 1/16) = 19.40 at right angles, so half
    // the width is 9.70.
    EXPECT_NEAR(s.half_width, 10.0 / std::sqrt(1 + 1.0 / 16), 1e-3);
    EXPECT_NEAR(s.target[1] - s.target[5], 2 * s.half_width, 1e-3);
}

TEST(DirectionalFilter_Results, two_markers_on_a_row_smooth_along_the_rows) {
    const auto row = markers_at({{5, 10}, {30, 10}});
    float_store h = stripes(40, 30, true), v = stripes(40, 30, false);
    bool_store b = filled(40, 30, false), r = filled(40, 30, true);
    directional_filter(h, b, r, row, 0, 0, 7.0f, 0.0f, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NEAR(h(x, y), (y % 2) ? 10.0f : 0.0f, 1e-3) << x << "," << y;
    directional_filter(v, b, r, row, 0, 0, 7.0f, 0.0f, 1);
    // Row 15 lies away from the markers' row 10, so this also shows that two markers steer the
    // filter beyond their own row. Five columns at each end are left out.
    for (int x = 5; x < 35; ++x)
        EXPECT_NEAR(v(x, 15), 5.0f, 1.5f) << x;
    // The caller's markers must come back unchanged.
    EXPECT_EQ(row.size(), 2);
    EXPECT_EQ(row.at(0).x, 5.0);

    // Four markers outlining a band along the rows do the same inside it.
    float_store v4 = stripes(40, 30, false);
    bool_store b4 = filled(40, 30, false), r4 = filled(40, 30, true);
    directional_filter(v4, b4, r4, markers_at({{5, 8}, {34, 8}, {5, 22}, {34, 22}}), 0, 0, 7.0f,
                       0.0f, 1);
    for (int x = 10; x < 30; ++x)
        EXPECT_NEAR(v4(x, 15), 5.0f, 2.0f) << x;
}

TEST(DirectionalFilter_Results, refused_directions_change_nothing) {
    std::mt19937 rng(21);
    const float_store in = samples::random_image(30, 20, rng);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qor::markersArray cases[] = {
        markers_at({{2, 3}, {20, 9}}, 3),
        markers_at({{7, 7}, {7, 7}}),
        markers_at({{10, 2}, {10, 6}, {10, 12}, {10, 18}}),
        markers_at({{nan, 3}, {20, 9}}),
        markers_at({{2, 3}, {20, 9}, {4, 4}}),
    };
    // Among the refused sets are two coinciding markers, four on one column, which span no band, a
    // NaN position, and three markers, which are neither a pair nor a band.
    for (const auto &m : cases) {
        float_store d = copy_of(in);
        bool_store b = filled(30, 20, false), r = filled(30, 20, true);
        directional_filter(d, b, r, m, 0, 0, 5.0f, 0.0f, 1);
        EXPECT_TRUE(same_bits(d, in));
        // 600 is 30 * 20: the ROI must still cover the whole image.
        EXPECT_EQ(samples::nonzero(r), 600);
    }
}

} // namespace

namespace {

TEST(DirectionalFilter_Geometry, mended_strips_hand_only_finite_corners_to_the_warp) {
    // Small integer positions give coincident, collinear and crossing markers.
    std::mt19937 rng(24);
    // Coordinates from 0 to 3 leave just 16 positions for four markers, so degenerate layouts turn
    // up often in 4000 draws.
    std::uniform_int_distribution<int> at(0, 3);
    const auto g = algo::detail::direction_canvas_for(8, 8);
    int refused = 0;
    for (int k = 0; k < 4000; ++k) {
        qor::markersArray m;
        for (int i = 0; i < 4; ++i)
            m.add_xy(at(rng), at(rng), true, i + 1);
        const auto s = algo::detail::strip_geometry(m, g);
        refused += !s.ok;
        if (!s.ok)
            continue;
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(std::isfinite(s.source[i])) << k;
            ASSERT_TRUE(std::isfinite(s.target[i])) << k;
        }
    }
    // At least one layout must have been refused, or the draws never reached the degenerate cases.
    EXPECT_GT(refused, 0);
}

} // namespace
