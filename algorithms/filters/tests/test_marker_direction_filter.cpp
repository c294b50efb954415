/*
 * Checks the filter that smooths an image along a direction given by two or four markers. Two
 * markers yield an angle through marker_pair_angle and four yield a strip through strip_geometry,
 * which is laid out on a canvas larger than the image. The tests go from these helpers to whole
 * runs of directional_filter on stripes, refused marker sets and random input. For pairs,
 * plain_pair_filter spells the work out step by step, and directional_filter must reproduce its
 * image, masks and forward_map bit for bit.
 */
#include "algorithms/filters/marker_direction_filter.h"

#include "algorithms/core/polynomial_map.h"
#include "algorithms/filters/directional_filters.h"
#include "algorithms/markers/scale_rotate.h"
#include "image_samples.h"
#include "marker_list.h"
#include "message_recorder.h"
#include "row_workers_force.h"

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
    // Marker numbers count from 1 in this call, while at() counts from 0. The direction from (0,
    // 0) to (-1, 1) is 3 pi / 4; both ends of a line are equal, so it folds by pi to -pi / 4.
    marker_pair_angle(markers_at({{0, 0}, {-1, 1}}), 1, 2, &angle, &error);
    EXPECT_EQ(error, 0);
    EXPECT_FLOAT_EQ(angle, float(-M_PI / 4));
    marker_pair_angle(markers_at({{0, 0}, {0, -3}}), 1, 2, &angle, &error);
    EXPECT_NEAR(angle, M_PI / 2, 1e-6); // -pi/2 folds to +pi/2
    // Marker 5 of 2 does not exist: the flag is raised and the angle must keep the 7 set here.
    angle = 7.0f;
    marker_pair_angle(markers_at({{0, 0}, {3, 3}}), 1, 5, &angle, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(angle, 7.0f);
    // The flag still holds 1 from the call above and is cleared so that the next check can tell
    // something. The markers are only 0.005 apart, too close to give a direction.
    error = 0;
    marker_pair_angle(markers_at({{4, 4}, {4.005, 4}}), 1, 2, &angle, &error);
    EXPECT_EQ(error, 1);
}

TEST(DirectionalFilter_Geometry, canvas_and_parallel_strip) {
    const auto g = algo::detail::direction_canvas_for(100, 50);
    // The image sits in the middle of a square canvas: (172 - 100) / 2 = 36 columns and (172 - 50)
    // / 2 = 61 rows of margin on each side.
    EXPECT_EQ(g.nx, 172);
    EXPECT_EQ(g.ny, 172);
    EXPECT_EQ(g.ox, 36);
    EXPECT_EQ(g.oy, 61);
    // Sides of slope 1/4, 20 rows apart: the apex is far away and the width
    // is the sides' distance.
    const auto s = algo::detail::strip_geometry(markers_at({{10, 20}, {50, 30}, {10, 40}, {50, 50}}), g);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.j, 100000.0);
    // The 20 rows are measured upright. At right angles to sides of slope 1/4 the distance is 20 /
    // sqrt(1 + 1/16), about 19.4, and half of that is about 9.7.
    EXPECT_NEAR(s.half_width, 10.0 / std::sqrt(1 + 1.0 / 16), 1e-3);
    EXPECT_NEAR(s.target[1] - s.target[5], 2 * s.half_width, 1e-3);
}

TEST(DirectionalFilter_Results, two_markers_on_a_row_smooth_along_the_rows) {
    const auto row = markers_at({{5, 10}, {30, 10}});
    float_store h = stripes(40, 30, true), v = stripes(40, 30, false);
    bool_store b = filled(40, 30, false), r = filled(40, 30, true);
    // Horizontal stripes are constant along the smoothing direction, so a length of 7 along and 0
    // across must give them back. Smoothing down the columns instead would blend them towards 5.
    directional_filter(h, b, r, row, 0, 0, 7.0f, 0.0f, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NEAR(h(x, y), (y % 2) ? 10.0f : 0.0f, 1e-3) << x << "," << y;
    directional_filter(v, b, r, row, 0, 0, 7.0f, 0.0f, 1);
    // Vertical stripes are crossed by the smoothing and average out near (0 + 10) / 2 = 5. The
    // five columns at each side are left out, because the smoothing reaches past the image there.
    for (int x = 5; x < 35; ++x)
        EXPECT_NEAR(v(x, 15), 5.0f, 1.5f) << x;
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
    // From the second entry on: two markers at one point, four markers on one column, a coordinate
    // that is not a number, and three markers, which form neither a pair nor a strip.
    const qor::markersArray cases[] = {
        markers_at({{2, 3}, {20, 9}}, 3),
        markers_at({{7, 7}, {7, 7}}),
        markers_at({{10, 2}, {10, 6}, {10, 12}, {10, 18}}),
        markers_at({{nan, 3}, {20, 9}}),
        markers_at({{2, 3}, {20, 9}, {4, 4}}),
    };
    for (const auto &m : cases) {
        float_store d = copy_of(in);
        bool_store b = filled(30, 20, false), r = filled(30, 20, true);
        directional_filter(d, b, r, m, 0, 0, 5.0f, 0.0f, 1);
        EXPECT_TRUE(same_bits(d, in));
        // 30 x 20 = 600, so the processing mask is still set everywhere.
        EXPECT_EQ(samples::nonzero(r), 600);
    }
}

} // namespace

namespace {

TEST(DirectionalFilter_Geometry, mended_strips_hand_only_finite_corners_to_the_warp) {
    // Small integer positions give coincident, collinear and crossing markers.
    std::mt19937 rng(24);
    std::uniform_int_distribution<int> at(0, 3);
    const auto g = algo::detail::direction_canvas_for(8, 8);
    // Counted so that the last check proves the random layouts did reach the refusing branch.
    int refused = 0;
    for (int k = 0; k < 4000; ++k) {
        qor::markersArray m;
        for (int i = 0; i < 4; ++i)
            m.add_xy(at(rng), at(rng), true, i + 1);
        const auto s = algo::detail::strip_geometry(m, g);
        refused += !s.ok;
        // Corners are checked for accepted strips only; a refused one is not handed on.
        if (!s.ok)
            continue;
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(std::isfinite(s.source[i])) << k;
            ASSERT_TRUE(std::isfinite(s.target[i])) << k;
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace

namespace {

// The two-marker course on the whole canvas: the image placed on it, turned,
// smoothed, turned back and cut out.
void plain_pair_filter(float_store &d, bool_store &b, bool_store &r, const qor::markersArray &m,
                       int median_w, int median_h, float along, float across, int iterations) {
    float angle = 0.0f;
    int error = 0;
    marker_pair_angle(m, 1, 2, &angle, &error);
    ASSERT_EQ(error, 0);
    const auto g = algo::detail::direction_canvas_for(d.size[0], d.size[1]);
    // Outside the image the canvas holds 0 and both masks are false, so the margin is not marked
    // for processing.
    float_store c = filled(g.nx, g.ny, 0.0f);
    bool_store cb = filled(g.nx, g.ny, false), cr = filled(g.nx, g.ny, false);
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x) {
            c(x + g.ox, y + g.oy) = d(x, y);
            cb(x + g.ox, y + g.oy) = b(x, y);
            cr(x + g.ox, y + g.oy) = r(x, y);
        }
    // The divisor is pi rounded to single precision. Results are compared bit for bit, so a more
    // exact pi could shift the last bits of the angle and break the match.
    const double degrees = angle * 180 / 3.1415927410125732;
    qor::markersArray none;
    // Turning by minus the angle brings the marker line onto the rows, along which the cores
    // smooth. The median has to run before the Gauss filter, and the turn back uses the same angle
    // with the opposite sign.
    scale_rotate_shift(c, cb, cr, none, 1, 1, float(-degrees), 0, 0, 1);
    directional_median_core(c, cb, cr, iterations, median_w, median_h);
    directional_gauss_core(c, cb, cr, iterations, along, across);
    scale_rotate_shift(c, cb, cr, none, 1, 1, float(degrees), 0, 0, 1);
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x) {
            d(x, y) = c(x + g.ox, y + g.oy);
            b(x, y) = cb(x + g.ox, y + g.oy);
            r(x, y) = cr(x + g.ox, y + g.oy);
        }
}

TEST(DirectionalFilter_Results, pairs_equal_the_whole_canvas_course) {
    struct setting {
        int median_w;
        float along, across;
        int iterations;
    };
    // Among these are a run without iterations, one with both lengths 0, a length of 40 that
    // exceeds the small images, a median window of 3 and a clear smoothing across the direction.
    const setting settings[] = {{0, 15.0f, 0.0f, 1}, {0, 3.0f, 0.3f, 2},  {0, 7.5f, 0.0f, 0},
                                {0, 0.0f, 0.0f, 1},  {0, 40.0f, 0.0f, 1}, {3, 5.0f, 0.0f, 1},
                                {0, 5.0f, 2.0f, 1}};
    const samples::shape shapes[] = {{1, 1},  {1, 9},  {9, 1},   {2, 3},
                                     {3, 40}, {41, 5}, {37, 23}, {70, 61}};
    std::mt19937 rng(42);
    // Markers may fall outside the image on either side, since only the line through them matters.
    std::uniform_real_distribution<double> pos(-20.0, 90.0);
    for (const samples::shape sh : shapes)
        for (const setting &s : settings)
            for (const int workers : {1, 3}) {
                const qor::markersArray m =
                    markers_at({{pos(rng), pos(rng)}, {pos(rng), pos(rng)}});
                SCOPED_TRACE(testing::Message()
                             << sh.nx << "x" << sh.ny << " along " << s.along << " across "
                             << s.across << " workers " << workers << " markers " << m.at(0).x
                             << "," << m.at(0).y << " " << m.at(1).x << "," << m.at(1).y);
                const float_store in = samples::random_image(sh.nx, sh.ny, rng);
                const bool_store b0 = samples::random_mask(sh.nx, sh.ny, rng, 0.2),
                                 r0 = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
                float_store fast = copy_of(in), slow = copy_of(in);
                bool_store fb = copy_of(b0), fr = copy_of(r0), sb = copy_of(b0), sr = copy_of(r0);
                // The forced worker count lasts until the end of the round and so holds for both
                // courses.
                const row_workers_force split(workers);
                plain_pair_filter(slow, sb, sr, m, s.median_w, 3, s.along, s.across, s.iterations);
                // forward_map is shared state that outlives the calls, so its value after the slow
                // course is copied before directional_filter can overwrite it. Both courses must
                // leave the same map behind.
                const poly_map2d slow_map = forward_map;
                directional_filter(fast, fb, fr, m, s.median_w, 3, s.along, s.across, s.iterations);
                ASSERT_TRUE(same_bits(fast, slow));
                ASSERT_TRUE(same_bits(fb, sb));
                ASSERT_TRUE(same_bits(fr, sr));
                ASSERT_EQ(std::memcmp(&slow_map, &forward_map, sizeof slow_map), 0);
            }
}

} // namespace
