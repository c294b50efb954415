/*
 * Checks how values are read between pixels: by image::interpolate, which works around background
 * corners, by the free function bilinear_sample, which puts a default outside the grid, and by
 * line_profile, whose samples are compared with bilinear_sample. Small grids keep the expected
 * numbers computable by hand. Much of the attention goes to positions at and beyond the edge, to
 * values that do not fit an int, and to what the outputs hold when there is nothing to read.
 */
#include "api/generic_error.h"
#include "api/image.h"
#include "image_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using image_fixture::make_image;
using qor::image;

namespace {

constexpr bool T = true, F = false;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct sample {
    bool result;
    float value;
    bool outside;
};

sample interpolate(const image& im, double x, double y) {
    // The outputs start at values a failed call must not leave behind, so the expected false, 0
    // and outside = true can only have been written by interpolate.
    sample s{true, 7.0f, false};
    s.result = im.interpolate(x, y, s.value, s.outside);
    return s;
}

TEST(Api_ImageSampling, interpolate_replaces_background_corners_by_their_mean) {
    // (1, 1) is background; the others hold 1, 2, 3.
    auto im = make_image(2, 2, {1, 2, 3, 100}, {{F, F, F, T}});
    // Three valid corners are weighted by 0.33 and not by a third: the replacement is 6 * 0.33 =
    // 1.98. With the top edge at 1.5 and the bottom edge at 2.49 the centre comes to 1.995, which
    // a true mean of 2 would miss.
    const double m = (1 + 2 + 3) * 0.33;
    const double top = 1 + (2 - 1) * 0.5, bottom = 3 + (m - 3) * 0.5;
    sample s = interpolate(*im, 0.5, 0.5);
    EXPECT_TRUE(s.result);
    EXPECT_FALSE(s.outside);
    EXPECT_FLOAT_EQ(s.value, float(top + (bottom - top) * 0.5));

    // Two corners count half their sum each, one corner its own value.
    auto two = make_image(2, 2, {4, 100, 100, 8}, {{F, T, T, F}});
    // The corners 4 and 8 give (4 + 8) / 2 = 6 for the two missing ones, so a quarter of the way
    // along the top edge the value is 4.5.
    EXPECT_FLOAT_EQ(interpolate(*two, 0.25, 0.0).value, 4 + (6 - 4) * 0.25f);
    auto one = make_image(2, 2, {100, 100, 5, 100}, {{T, T, F, T}});
    EXPECT_FLOAT_EQ(interpolate(*one, 0.5, 0.5).value, 5.0f);

    auto none = make_image(2, 2, {1, 2, 3, 4}, {{T, T, T, T}});
    s = interpolate(*none, 0.5, 0.5);
    EXPECT_FALSE(s.result);
    EXPECT_TRUE(s.outside);
    EXPECT_EQ(s.value, 0.0f);
}

TEST(Api_ImageSampling, interpolate_on_the_last_column_and_row_reads_the_cell_before) {
    auto im = make_image(3, 2, {10, 20, 30, 40, 50, 60});
    // The fraction may leave 0 to 1, and the cell is then extended in a straight line: x = -0.5
    // stays in cell 0 with fraction -0.5 and gives 10 + (20 - 10) * -0.5 = 5.
    const struct {
        double x, y;
        float value;
    } cases[] = {
        {2.0, 0.0, 20},   // x = nx - 1 gives column nx - 2
        {2.0, 0.5, 35},   // the fraction is measured from the last column: 0
        {0.0, 1.0, 10},   // y = ny - 1 gives row ny - 2
        {1.5, 0.0, 25},
        {2.5, 0.0, 25},   // 0.5 past the last column: 20 + 10 * 0.5
        {-0.5, 0.0, 5},   // truncated toward zero: still cell 0
    };
    for (const auto& c : cases) {
        sample s = interpolate(*im, c.x, c.y);
        EXPECT_TRUE(s.result) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(s.value, c.value) << c.x << ", " << c.y;
    }
}

TEST(Api_ImageSampling, interpolate_off_the_image_gives_no_value) {
    auto im = make_image(3, 2, {10, 20, 30, 40, 50, 60});
    // x = -1.0 is the first position on the left that truncates to a column outside, while -0.5
    // above still counts as column 0. NaN, the infinities and 1e300 have no defined conversion to
    // int, so they have to be turned away before one is made.
    const std::pair<double, double> off[] = {{-1.0, 0}, {3.0, 0}, {0, 2.0}, {0, -1.5},
                                             {nan, 0},  {0, nan}, {inf, 0}, {-inf, 0},
                                             {1e300, 0}};
    for (auto [x, y] : off) {
        sample s = interpolate(*im, x, y);
        EXPECT_FALSE(s.result) << x << ", " << y;
        EXPECT_TRUE(s.outside);
        EXPECT_EQ(s.value, 0.0f);
    }
}

// An image narrower or lower than 2 has no 2 x 2 cell; the last-column rule
// would read column -1.
TEST(Api_ImageSampling, interpolate_on_an_image_thinner_than_two_reads_nothing) {
    for (auto [nx, ny] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
        auto im = make_image(nx, ny, std::vector<float>(nx * ny, 1.0f));
        sample s = interpolate(*im, 0, 0);
        EXPECT_FALSE(s.result);
        EXPECT_TRUE(s.outside);
        EXPECT_EQ(s.value, 0.0f);
    }
    image no_bkgr;
    // 2 x 2 is large enough for a cell, so the throw comes from the missing background store and
    // not from the size.
    no_bkgr.create({2, 2}, true, false, false, 5);
    float v;
    bool outside;
    EXPECT_THROW(no_bkgr.interpolate(0.5, 0.5, v, outside), qor::AlgoError);
}

TEST(Api_ImageSampling, bilinear_sample_takes_the_default_outside_the_grid) {
    qor::arrayStore<float, 2> grid(2, 2);
    grid(0, 0) = 1;
    grid(1, 0) = 2;
    grid(0, 1) = 3;
    grid(1, 1) = 4;
    // At (1, 1) the outer neighbours have weight 0 and the corner value 4 comes back exactly. At
    // (-0.5, -0.5) the cell starts at (-1, -1), unlike in interpolate, and the one inside corner
    // adds 1 * 0.25.
    const struct {
        float outside, x, y, value;
    } cases[] = {
        {0, 0.5f, 0.5f, 2.5f},
        {0, 1.0f, 1.0f, 4.0f},
        {10, 1.5f, 0.0f, 6.0f},   // (2, 0) is outside: 2 + (10 - 2) * 0.5
        {0, -0.5f, -0.5f, 0.25f}, // only (0, 0) is inside
        {5, 40.0f, -9.0f, 5.0f},
        {5, -1e30f, 1e30f, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(bilinear_sample({grid, c.outside}, c.x, c.y), c.value)
            << c.x << ", " << c.y;
}

// The return value is true for the segment that runs more across than down and false for the one
// that runs more down.
TEST(Api_ImageSampling, line_profile_samples_the_segment) {
    // 4 x 2 with (2, 0) background.
    auto im = make_image(4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {{F, F, T, F}});
    std::vector<qor::line_sample> samples;
    EXPECT_TRUE(im->line_profile({0.2, 0.2}, {3.1, 0.9}, samples));
    // The ends are widened to whole pixels, 0.2 down to 0 and 3.1 up to 4. The longer side sets
    // the count at ten steps per pixel: 4 gives 40 steps, and with both ends 41 samples.
    ASSERT_EQ(samples.size(), 41u); // from (0, 0) to (4, 1) in 40 steps
    // The last sample lies at x = 4, one past the last column, where the default 0 takes the place
    // of a pixel.
    const grid_with_default grid{im->data(), 0.0f};
    for (int k = 0; k <= 40; ++k) {
        const auto& s = samples[k];
        EXPECT_DOUBLE_EQ(s.x, k * 4 / 40.0);
        EXPECT_DOUBLE_EQ(s.y, k / 40.0);
        EXPECT_EQ(s.value, bilinear_sample(grid, float(s.x), float(s.y)));
        const int i = int(s.x), j = int(s.y);
        // The flag goes by the pixel the position truncates to, so samples with x from 2 up to but
        // not including 3 in row 0 are background, as is a position off the image.
        EXPECT_EQ(s.background, i >= 4 || j >= 2 || (i == 2 && j == 0)) << k;
    }

    // More down than across.
    EXPECT_FALSE(im->line_profile({0, 0}, {0.5, 2.0}, samples));
    // From (0, 0) to (1, 2): the side of 2 is now the longer, giving 20 steps and 21 samples.
    EXPECT_EQ(samples.size(), 21u);
    // A point: no samples.
    EXPECT_TRUE(im->line_profile({1, 1}, {1, 1}, samples));
    EXPECT_TRUE(samples.empty());
}

// Ends that are not finite or beyond int have no pixel positions.
TEST(Api_ImageSampling, line_profile_to_an_unusable_end_gives_no_samples) {
    auto im = make_image(4, 2, std::vector<float>(8, 1.0f));
    // 1e12 and -3e9 are finite but exceed a 32-bit int, so a test for NaN and infinity alone would
    // not stop them.
    const std::pair<qor::idx<2, double>, qor::idx<2, double>> ends[] = {
        {{0, 0}, {nan, 1}}, {{0, 0}, {1, inf}}, {{-inf, 0}, {1, 1}}, {{0, 0}, {1e12, 0}},
        {{-3e9, 0}, {1, 1}},
    };
    for (const auto& [from, to] : ends) {
        // Starts with three entries, so an empty result shows that the call clears the list and
        // does not just leave it alone.
        std::vector<qor::line_sample> samples(3);
        EXPECT_FALSE(im->line_profile(from, to, samples));
        EXPECT_TRUE(samples.empty());
    }
}

} // namespace
