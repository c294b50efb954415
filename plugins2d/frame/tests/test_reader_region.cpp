/*
 * Runs a table of asked regions through reader_region and checks both the returned rectangle and
 * what became of the image. The image starts at 2x2 with a marker value, which shows whether it
 * was left alone or made anew.
 */
#include "frame2d/reader_region.h"

#include <gtest/gtest.h>

namespace {

struct region_case {
    const char* name;
    int nx, ny;
    qor::qorRect asked;
    qor::qorRect expected; // all zero: empty
};

// In the clipped case x runs from 0 to 13 and is cut to 12. In the last one, 100 + 2147483647
// would overflow 32 bits.
const region_case cases[] = {
    {"whole file cut to multiples of 4", 1023, 1021, {}, {0, 0, 1020, 1020}},
    {"exact multiples", 8, 4, {}, {0, 0, 8, 4}},
    {"zero-area region means whole file", 16, 16, {5, 5, 5, 5}, {0, 0, 16, 16}},
    {"narrower than 4", 3, 100, {}, {}},
    {"lower than 4", 100, 3, {}, {}},
    {"region clipped, lengths cut", 100, 100, {-5, 90, 13, 70}, {0, 10, 12, 30}},
    {"y range measured from the bottom", 100, 100, {0, 60, 8, 40}, {0, 40, 8, 60}},
    {"y0 below y1 gives nothing", 100, 100, {0, 10, 8, 50}, {}},
    {"far outside the file", 100, 100, {-2147483647, -2147483647, 2147483647, 4}, {}},
};

TEST(Frame_ReaderRegion, table) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::image im(2, 2);
        im.clear_values();
        im.data()(0, 0) = 7.0f;
        qor::qorRect r = reader_region(c.nx, c.ny, im, c.asked);
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.y0, c.expected.y0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.y1, c.expected.y1);
        // Testing x1 alone is enough: a region that is not empty starts at 0 or later and is at
        // least 4 wide.
        if (c.expected.x1 == 0) { // empty: the image is untouched
            EXPECT_EQ(im.nx, 2);
            EXPECT_EQ(im.ny, 2);
            EXPECT_EQ(im.data()(0, 0), 7.0f);
        } else { // re-created at the region's size, cleared
            EXPECT_EQ(im.nx, c.expected.x1 - c.expected.x0);
            EXPECT_EQ(im.ny, c.expected.y1 - c.expected.y0);
            EXPECT_EQ(im.data()(0, 0), 0.0f);
            EXPECT_FALSE(im.bkgr()(0, 0));
            EXPECT_TRUE(im.roi()(0, 0));
        }
    }
}

} // namespace
