/*
 * Checks the linear fill of a rectangle from its edge pixels, on images small enough to work out
 * by hand. Each case builds an image, runs the fill in place and compares values and background
 * flags with numbers written in the case, with an earlier copy or with a second image. The
 * rectangle is half-open, so its last column is x1 - 1, and the weight is the percentage given to
 * the horizontal interpolation, the rest going to the vertical one.
 */
#include "algorithms/camera/fill_rect_linear.h"

#include "api/image.h"
#include "image_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// v = 10 x + y², with (1, 1) raised by 3.
qor::image sample4() {
    qor::image img(4, 4);
    img.fill_background(false);
    img.fill_roi(true);
    // The raise takes (1, 1) from 11 to 14. No expected number below depends on it, so a fill that
    // mixed in the pixel's own old value would show.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.data()(x, y) = float(10 * x + y * y + (x == 1 && y == 1 ? 3 : 0));
    return img;
}

bool same(const qor::image &a, const qor::image &b) {
    return samples::same_pixels(a, b);
}

} // namespace

TEST(FillRectLinear, empty_rectangles_change_nothing) {
    struct rect {
        int x0, y0, x1, y1;
    };
    // x1 - 1 <= x0 or y1 - 1 <= y0 after clipping, also far off the image.
    for (const rect r :
         {rect{1, 0, 2, 4}, rect{0, 2, 4, 3}, rect{3, 0, 9, 4}, rect{-9, 0, 1, 4}, rect{2, 2, 1, 1},
          rect{std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::min(), 4}}) {
        qor::image img = sample4();
        // A hole inside the image, so that a fill which wrongly ran would have a flag to change as
        // well as values.
        img.bkgr()(1, 2) = true;
        const qor::image before(img);
        fill_rect_linear(img, r.x0, r.y0, r.x1, r.y1, 50);
        EXPECT_TRUE(same(img, before)) << r.x0 << ' ' << r.y0 << ' ' << r.x1 << ' ' << r.y1;
    }
}

TEST(FillRectLinear, in_place_order_hand_case) {
    qor::image img = sample4();
    // (0, 1) is the mean of 3 down its column (0 to 9) and 1 along its row, hence 2. (2, 1) then
    // reads that 2: 21.333 along the row, 23 down the column, 22.1667 together.
    fill_rect_linear(img, 0, 0, 4, 4, 50);
    // Row 1 reads its left edge after (0, 1) became 2: (1, 1) = (11.333 + 13.333) / 2.
    const float want[4][4] = {{0, 10, 20, 30},
                              {2, 12.333333f, 22.166666f, 32},
                              {5, 15.333333f, 25.166666f, 35},
                              {9, 19, 29, 39}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_FLOAT_EQ(img.data()(x, y), want[y][x]) << x << ' ' << y;
            EXPECT_FALSE(img.bkgr()(x, y));
        }
}

TEST(FillRectLinear, holes_and_weights) {
    struct row {
        double weight;
        int bad_x, bad_y; // a background edge pixel, or -1
        bool filled;
        float value; // of (1, 1) in the 3 x 3 rectangle from (0, 0)
    };
    // Sample values: L = (0,1) 1, R = (2,1) 21, T = (1,0) 10, B = (1,2) 14; (0, 1) is
    // rewritten first (vertical 2, horizontal 1), so (1, 1) reads it as it then stands.
    for (const row r :
         {row{50, -1, -1, true, 11.625f}, row{100, -1, -1, true, 11.0f},
          row{0, -1, -1, true, 12.0f}, row{50, 1, 0, false, 0}, row{100, 1, 0, true, 11.0f},
          row{0, 0, 1, true, 12.0f}, row{0, 1, 2, false, 0}}) {
        qor::image img = sample4();
        img.bkgr()(1, 1) = true;
        if (r.bad_x >= 0)
            img.bkgr()(r.bad_x, r.bad_y) = true;
        // With weight 50, (0, 1) becomes 1.5, the row gives (1.5 + 21) / 2 = 11.25, the column 12,
        // the mean 11.625. At 100 or 0 a hole on the unused axis does no harm.
        fill_rect_linear(img, 0, 0, 3, 3, r.weight);
        EXPECT_EQ(!img.bkgr()(1, 1), r.filled) << r.weight << ' ' << r.bad_x << ' ' << r.bad_y;
        if (r.filled) {
            EXPECT_FLOAT_EQ(img.data()(1, 1), r.value) << r.weight;
        }
    }
}

TEST(FillRectLinear, pixel_without_any_edge_value_becomes_background) {
    qor::image img(3, 3);
    img.fill_data(5);
    img.fill_background(true);
    img.fill_roi(true);
    img.bkgr()(1, 1) = false;
    fill_rect_linear(img, 0, 0, 3, 3, 50);
    EXPECT_TRUE(img.bkgr()(1, 1));
}

TEST(FillMarkersLinear, squares_around_markers_with_weight_50) {
    qor::image img = sample4(), plain = sample4();
    img.markers.add_xy(2.5, 2.5, true, 1);
    const double nan = std::nan("");
    img.markers.add_xy(nan, 1, true, 2);
    img.markers.add_xy(1e300, -1e300, true, 3);
    // 2.5 - 2 to 2.5 + 2 covers the whole image, hence the rectangle 0 to 4. The markers at NaN
    // and 1e300 must add nothing.
    fill_markers_linear(img, 2.0);
    fill_rect_linear(plain, 0, 0, 4, 4, 50);
    EXPECT_TRUE(same(img, plain));
}

TEST(FillRectLinear, tiny_images) {
    for (const auto &[nx, ny] : {std::pair{1, 1}, std::pair{2, 3}}) {
        qor::image img(nx, ny);
        img.fill_data(1);
        img.fill_background(false);
        img.fill_roi(true);
        img.markers.add_xy(0.5, 1, true, 1);
        fill_rect_linear(img, -5, -5, 10, 10, 50);
        fill_markers_linear(img, 3);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                EXPECT_FLOAT_EQ(img.data()(x, y), 1.0f);
    }
}
