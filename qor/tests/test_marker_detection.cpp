#include "qor/marker_detection.h"

#include "api/image.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

TEST(Qor_MaxEntropyThreshold, cases) {
    struct row {
        const char* what;
        std::vector<double> h;
        int N;
        int t;
    };
    const row rows[] = {
        // By hand: t=1 splits {2,2} | {2,2,0,...}: E = 1 + 1 = 2, the largest;
        // t=0 gives 0 + log2(3), t=2 gives log2(3) + 0.
        {"8 bins, two equal halves", {2, 2, 2, 2, 0, 0, 0, 0}, 8, 1},
        // Flat histogram of 4: t=1 gives 1 + 1, as large as any; the first wins.
        {"equal entropies, first wins", {1, 1, 1, 1}, 4, 1},
        // Empty bins (q = 0) add nothing; both halves single-valued: E = 0 everywhere.
        {"zero terms count 0", {0, 5, 0, 0, 0, 0, 3, 0}, 8, 0},
        {"one bin", {7}, 7, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(max_entropy_threshold(r.h, r.N), r.t) << r.what;
}

struct dot {
    double x, y;
};

// Gaussian dots (sigma 1 px) on a level of 100, dark (depth 80) or bright.
qor::image dots_image(int W, int H, const std::vector<dot>& dots, bool dark) {
    qor::image img(W, H);
    img.recreate(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double v = 0;
            for (const dot& d : dots)
                v += 80.0 * std::exp(-((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y)) / 2.0);
            img.data()(x, y) = float(dark ? 100.0 - v : 100.0 + v);
        }
    return img;
}

std::vector<dot> twenty_dots() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> frac(-0.45, 0.45);
    std::vector<dot> dots;
    // One row offset per row of dots, so that scan order is left to right.
    for (int j = 0; j < 4; ++j) {
        const double fy = frac(rng);
        for (int i = 0; i < 5; ++i)
            dots.push_back({16.0 + 22 * i + frac(rng), 16.0 + 22 * j + fy});
    }
    return dots;
}

TEST(Qor_DetectMarkers, twenty_dots_found_in_scan_order_for_both_shapes) {
    const auto dots = twenty_dots();
    for (int shape : {1, 0}) {
        SCOPED_TRACE(shape);
        qor::image img = dots_image(122, 100, dots, shape == 1);
        const std::vector<float> before(img.data().data, img.data().data + img.data().count);
        qor::automark_options o;
        o.markers_shape = shape;
        ASSERT_EQ(detect_markers(img, o), 20);
        for (int k = 0; k < 20; ++k) {
            const marker& m = img.markers.markers[k];
            EXPECT_EQ(m.id, k + 1);
            EXPECT_TRUE(m.active);
            EXPECT_NEAR(m.x, dots[k].x, 0.1) << k;
            EXPECT_NEAR(m.y, dots[k].y, 0.1) << k;
        }
        EXPECT_TRUE(img.markers.x_present && img.markers.y_present);
        EXPECT_FALSE(img.markers.z_present || img.markers.f_present);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), img.data().data)); // values untouched
    }
}

TEST(Qor_DetectMarkers, kept_markers_and_fresh_numbering) {
    const auto dots = twenty_dots();
    qor::image img = dots_image(122, 100, dots, true);
    for (int id = 1; id <= 4; ++id)
        img.markers.add_xy(1000 + id, 0, true, id);
    qor::automark_options o;
    o.fix_first = 3;
    ASSERT_EQ(detect_markers(img, o), 23);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(img.markers.markers[k].x, 1001 + k);
    EXPECT_EQ(img.markers.markers[3].id, 1);
    EXPECT_EQ(img.markers.markers[22].id, 20);

    o.fix_first = 0;
    ASSERT_EQ(detect_markers(img, o), 20);
    EXPECT_EQ(img.markers.markers[0].id, 1);
}

TEST(Qor_DetectMarkers, nothing_done_leaves_the_markers) {
    struct row {
        const char* what;
        int W, H, shape, width;
    };
    const row rows[] = {
        {"markers_shape 2", 60, 60, 2, 6},
        {"width 0", 60, 60, 1, 0},
        {"all border (2w wide)", 12, 60, 1, 6},
        {"all border (2w high)", 60, 12, 0, 6},
        {"1 x 1", 1, 1, 1, 6},
        {"2 x 3", 2, 3, 0, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        qor::image img = dots_image(r.W, r.H, {{r.W / 2.0, r.H / 2.0}}, true);
        img.markers.add_xy(5, 5, true, 9);
        qor::automark_options o;
        o.markers_shape = r.shape;
        o.markers_width = r.width;
        EXPECT_EQ(detect_markers(img, o), 0);
        ASSERT_EQ(img.markers.size(), 1);
        EXPECT_EQ(img.markers.markers[0].id, 9);
    }
}

TEST(Qor_DetectMarkers, empty_roi_finds_nothing) {
    qor::image img = dots_image(60, 60, {{30, 30}}, true);
    img.fill_roi(false);
    img.markers.add_xy(5, 5, true, 9);
    EXPECT_EQ(detect_markers(img, qor::automark_options{}), 0);
    EXPECT_EQ(img.markers.size(), 1);
}

// Bright structures on a zero level, Peaks, width 2: a lone pixel, a straight
// run longer than w and a flat (saturated) 2 x 2 blob.
TEST(Qor_DetectMarkers, isolation_lone_pixels_and_flat_windows) {
    const int W = 40, H = 30;
    qor::image img(W, H);
    img.recreate(W, H);
    img.data().fill(0.0f);
    img.data()(10, 10) = 50.0f;                         // lone pixel
    for (int x = 18; x < 26; ++x)
        img.data()(x, 20) = 50.0f;                      // run of 8 > w
    for (int y = 10; y < 12; ++y)
        for (int x = 28; x < 30; ++x) {
            img.data()(x, y) = 50.0f; // 2 x 2 blob in the background
            img.bkgr()(x, y) = true;
        }
    qor::automark_options o;
    o.markers_shape = 0;
    o.markers_width = 2;
    o.knife_level = 1.0;
    const int n = detect_markers(img, o);
    // Only the 2 x 2 blob: the run loses its pixels to the isolation ring and the
    // lone pixel is masked as single. Its refinement window is all background
    // (read as the smallest value): no weight, so it keeps its pixel (mended).
    ASSERT_EQ(n, 1);
    const marker& m = img.markers.markers[0];
    EXPECT_TRUE(m.x == 28 || m.x == 29) << m.x;
    EXPECT_TRUE(m.y == 10 || m.y == 11) << m.y;
}

TEST(Qor_DetectMarkers, candidates_on_kept_markers_merge) {
    qor::image img = dots_image(122, 100, twenty_dots(), true);
    qor::automark_options o;
    ASSERT_EQ(detect_markers(img, o), 20);
    o.fix_first = 20;
    EXPECT_EQ(detect_markers(img, o), 20); // every candidate falls on a kept marker
}

} // namespace
