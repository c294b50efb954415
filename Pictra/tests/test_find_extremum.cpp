// Where the marking tool puts a marker: the centroid of the dark or bright spot
// of the pick square, or the square's centre when there is none.
#include "pictra/find_extremum.h"

#include "api/image.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A 20 x 20 field of `value` with every pixel active.
qor::image field(float value) {
    qor::image im;
    im.recreate(20, 20);
    im.fill_data(value);
    return im;
}

TEST(FindExtremum, spots_and_squares_without_one) {
    // One row of the table: `paint` changes a fresh field of 10, and the search over `square` must
    // return `found` and write x and y. The square is given as left, top, right, bottom.
    struct extremum_case {
        const char *what;
        std::function<void(qor::image &)> paint;
        ui::rect square;
        int size;
        bool found;
        double x, y;
    };
    // Where the expected point is also the square's centre, as for {4, 3, 6, 9} with its centre
    // (5, 6), only the returned flag tells a spot from the fallback.
    const extremum_case cases[] = {
        {"a pixel of 0 in a field of 10 lands on the pixel",
         [](qor::image &im) { im.data()(5, 6) = 0.0f; },
         {3, 3, 9, 9},
         3,
         true,
         5.0,
         6.0},
        {"a square under 3 pixels wide gives its centre",
         [](qor::image &im) { im.data()(5, 6) = 0.0f; },
         {4, 3, 6, 9},
         3,
         false,
         5.0,
         6.0},
        {"a square under 3 pixels high gives its centre",
         [](qor::image &im) { im.data()(5, 6) = 0.0f; },
         {3, 5, 9, 7},
         3,
         false,
         6.0,
         6.0},
        {"lowest and highest on the border: no spot",
         [](qor::image &im) {
             // Values grow with x, so the extremes of the square lie in its outer columns. Its
             // centre, (2 + 9) / 2 and (3 + 8) / 2, is cut from 5.5 to 5.
             for (int y = 0; y < 20; ++y)
                 for (int x = 0; x < 20; ++x)
                     im.data()(x, y) = float(x);
         },
         {2, 3, 9, 8},
         3,
         false,
         5.0,
         5.0},
        {"a bright spot with symmetric neighbours lands on its centre",
         [](qor::image &im) {
             // Neighbours on opposite sides have equal values, so their pulls cancel and the
             // centroid stays on (8, 9).
             im.data()(8, 9) = 30.0f;
             for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                 im.data()(8 + dx, 9 + dy) = 20.0f;
             im.data()(7, 8) = im.data()(9, 8) = im.data()(7, 10) = im.data()(9, 10) = 15.0f;
         },
         {4, 5, 13, 14},
         7,
         true,
         8.0,
         9.0},
        {"an off-centre weight pulls the centroid",
         [](qor::image &im) {
             // Above the field of 10 the two pixels weigh 20 and 10, so x is (8 * 20 + 9 * 10) /
             // 30 = 8 + 10 / 30.
             im.data()(8, 9) = 30.0f;
             im.data()(9, 9) = 20.0f;
         },
         {4, 5, 13, 14},
         3,
         true,
         8.0 + 10.0 / 30.0,
         9.0},
        {"background counts as the smallest active value, not its stored one",
         [](qor::image &im) {
             im.data()(0, 0) = 2.0f; // the smallest active value, outside the square
             im.data()(5, 6) = 5.0f; // a shallower dark pixel
             im.data()(8, 6) = 9.0f;
             // The pixel stores 9 but counts as 2, below the 5 at (5, 6), so it becomes the
             // darkest spot of the square.
             im.bkgr()(8, 6) = true;
         },
         {3, 3, 11, 10},
         3,
         true,
         8.0,
         6.0},
    };
    for (const extremum_case &c : cases) {
        qor::image im = field(10.0f);
        c.paint(im);
        // Both start at -1, which no case expects, so a search that returns false without writing
        // the centre fails too.
        double x = -1.0, y = -1.0;
        EXPECT_EQ(find_extremum(im, c.square, c.size, x, y), c.found) << c.what;
        EXPECT_DOUBLE_EQ(x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(y, c.y) << c.what;
    }
}

TEST(FindExtremum, a_square_centre_is_held_on_the_image) {
    const qor::image im = field(10.0f);
    double x = 0.0, y = 0.0;
    // The centre in x is (18 + 30) / 2 = 24, held to the last column, 19; y is 18.5, cut to 18.
    EXPECT_FALSE(find_extremum(im, {18, 18, 30, 19}, 3, x, y));
    EXPECT_EQ(x, 19.0);
    EXPECT_EQ(y, 18.0);
}

} // namespace
