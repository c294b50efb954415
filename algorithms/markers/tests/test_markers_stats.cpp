/*
 * Checks how a markers_stats struct is cleared and how markers_geometry fills its distance,
 * centre, radius, correlation and span fields. Point lists become marker arrays through list_of,
 * and filled_with plants known values so that a field left unwritten shows up. Results are
 * compared with hand-worked small sets, then with sums taken in double over random points. The
 * last test covers the limits on the marker count, where a refusal must leave a message and an
 * unchanged struct.
 */
#include "algorithms/markers/markers_stats.h"

#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Algorithms_MarkersStats, clearing_zeroes_every_field) {
    // Twenty ones, so that a field the clearing missed would leave nonzero bytes behind.
    markers_stats s{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(s.min_intensity, 1.0f);
    // The same struct comes back by reference, so the call can be nested as an argument of
    // markers_geometry.
    EXPECT_EQ(&clear_markers_stats(s), &s);
    unsigned char bytes[sizeof s];
    std::memcpy(bytes, &s, sizeof s);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0);
    // These offsets pin the layout of four-byte fields: thirteen come before positive, and
    // min_intensity is the twentieth.
    EXPECT_EQ(offsetof(markers_stats, positive), std::size_t(4 * 13));
    EXPECT_EQ(offsetof(markers_stats, min_intensity), std::size_t(4 * 19));
}

using points = std::vector<std::pair<double, double>>;

// Activity alternates, yet the tests expect a count of p.size(): inactive markers are measured
// like active ones.
qor::markersArray list_of(const points &p) {
    qor::markersArray list;
    for (std::size_t k = 0; k < p.size(); ++k) // every other marker inactive
        list.add_xy(p[k].first, p[k].second, k % 2 == 0, 0);
    return list;
}

markers_stats filled_with(float v) {
    markers_stats s;
    clear_markers_stats(s);
    // A count no list can have, so a stale value cannot pass for a result.
    s.count = -7;
    s.min_distance = s.mean_radius = s.xy_correlation = s.min_intensity = v;
    return s;
}

TEST(Algorithms_MarkersGeometry, small_sets) {
    struct Case {
        const char *name;
        points p;
        float min_d, max_d, mean_d, cx, cy, r_min, r_max, r_mean, r_rms, corr, x_span, y_span;
    };
    const float s2 = std::sqrt(2.0f);
    // A correlation of 2, outside -1 to 1, is expected where the markers have no spread along x or
    // y. In "two at one place" the pair distances are 0, 4 and 4, mean 8/3; the centre's y is
    // 16/3, which gives radii 4/3, 4/3 and 8/3, mean 16/9.
    const Case cases[] = {
        {"two 3 apart", {{0, 0}, {3, 0}}, 3, 3, 3, 1.5f, 0, 1.5f, 1.5f, 1.5f, 1.5f, 2, 3, 0},
        {"rising line", {{0, 0}, {1, 1}, {2, 2}}, s2, 2 * s2, 4 * s2 / 3, 1, 1, 0, s2,
         2 * s2 / 3, std::sqrt(4.0f / 3), 1, 2, 2},
        {"falling line", {{0, 2}, {1, 1}, {2, 0}}, s2, 2 * s2, 4 * s2 / 3, 1, 1, 0, s2,
         2 * s2 / 3, std::sqrt(4.0f / 3), -1, 2, 2},
        {"vertical line", {{5, 1}, {5, 4}, {5, 2}}, 1, 3, 2, 5, 7.0f / 3, 1.0f / 3, 5.0f / 3, 10.0f / 9,
         std::sqrt(14.0f / 9), 2, 0, 3},
        {"two at one place", {{4, 4}, {4, 4}, {4, 8}}, 0, 4, 8.0f / 3, 4, 16.0f / 3, 4.0f / 3,
         8.0f / 3, 16.0f / 9, std::sqrt(32.0f / 9), 2, 0, 4},
        // Mended: no pair to measure.
        {"one marker", {{7.5, -2}}, 0, 0, 0, 7.5f, -2, 0, 0, 0, 0, 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        markers_stats s = filled_with(99);
        markers_geometry(list_of(c.p), s);
        EXPECT_EQ(s.count, int(c.p.size()));
        const float got[] = {s.min_distance, s.max_distance, s.mean_distance, s.center_x,
                             s.center_y,     s.min_radius,   s.max_radius,    s.mean_radius,
                             s.rms_radius,   s.xy_correlation, s.x_span,      s.y_span};
        const float want[] = {c.min_d, c.max_d, c.mean_d, c.cx,   c.cy,     c.r_min,
                              c.r_max, c.r_mean, c.r_rms, c.corr, c.x_span, c.y_span};
        // The printed number is k + 2 because count, checked above, is field 1.
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(got[k], want[k], 2e-6f) << "field " << k + 2;
        EXPECT_EQ(s.min_intensity, 99.0f); // fields past the thirteenth stay
    }
}

TEST(Algorithms_MarkersGeometry, random_set_agrees_with_double_sums) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 500);
    points p(57);
    for (auto &q : p)
        q = {pos(rng), pos(rng)};
    markers_stats s = filled_with(0);
    markers_geometry(list_of(p), s);

    const int n = int(p.size());
    double lo = 1e300, hi = 0, sum = 0, cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        cx += p[i].first / n;
        cy += p[i].second / n;
        // Both orders of a pair are visited, so sum holds each distance twice and is divided by n
        // * (n - 1) below.
        for (int j = 0; j < n; ++j)
            if (j != i) {
                const double d = std::hypot(p[j].first - p[i].first, p[j].second - p[i].second);
                lo = std::min(lo, d), hi = std::max(hi, d), sum += d;
            }
    }
    double r_lo = 1e300, r_hi = 0, r_sum = 0, r2 = 0, sxy = 0, sxx = 0, syy = 0;
    // Radii and products need the finished centre, hence a second pass.
    for (const auto &[x, y] : p) {
        const double r = std::hypot(x - cx, y - cy);
        r_lo = std::min(r_lo, r), r_hi = std::max(r_hi, r), r_sum += r, r2 += r * r;
        sxy += (x - cx) * (y - cy), sxx += (x - cx) * (x - cx), syy += (y - cy) * (y - cy);
    }
    // The tolerance grows with want, so it suits values that are not negative; the correlation,
    // which may be negative, gets a fixed one.
    const auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-4 * want + 1e-3); };
    near(s.min_distance, lo);
    near(s.max_distance, hi);
    near(s.mean_distance, sum / (n * (n - 1)));
    near(s.center_x, cx);
    near(s.center_y, cy);
    near(s.min_radius, r_lo);
    near(s.max_radius, r_hi);
    near(s.mean_radius, r_sum / n);
    near(s.rms_radius, std::sqrt(r2 / n));
    EXPECT_NEAR(s.xy_correlation, sxy / std::sqrt(sxx * syy), 1e-3);
}

TEST(Algorithms_MarkersGeometry, counts_outside_one_to_999_are_refused) {
    struct Case {
        int n;
        const char *text;
    };
    // A null text marks the accepted count; 999 is the largest.
    const Case cases[] = {{0, "Sorry. Markers are Absent."},
                          {999, nullptr},
                          {1000, "Sorry. Too Many Markers."},
                          {1500, "Sorry. Too Many Markers."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        qor::markersArray list;
        // Rows of 40 at unit steps: 999 markers fill 24 rows and 39 places of the next, so the
        // nearest distance is 1 and the x span 39.
        for (int k = 0; k < c.n; ++k)
            list.add_xy(k % 40, k / 40, false, 0);
        message_recorder said;
        markers_stats s = filled_with(3);
        const markers_stats before = s;
        markers_geometry(list, s);
        if (c.text) {
            // Stops the test unless there is exactly one message, so kinds[0] is read only after a
            // refusal was recorded.
            ASSERT_EQ(said.texts, std::vector<std::string>{c.text});
            EXPECT_EQ(said.kinds[0], qor::message_kind::error);
            EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
        } else {
            EXPECT_TRUE(said.texts.empty());
            EXPECT_EQ(s.count, c.n);
            EXPECT_EQ(s.min_distance, 1.0f);
            EXPECT_EQ(s.x_span, 39.0f);
        }
    }
}

} // namespace
