/*
 * Checks the statistics of an image over its counted pixels, those inside the ROI and not in the
 * background. Hand-computed images fix the meaning of extremes, positions, mean, deviation and
 * local range, along with the results when nothing counts or a mask is absent. For random and
 * awkward data the image's own methods are then compared with deliberately simple loops,
 * plain_statistics and reference_local_range. Extremes must agree bit for bit, while mean and
 * deviation may usually differ by a small relative amount because the order of addition differs.
 */
#include "api/generic_error.h"
#include "api/image.h"
#include "image_fixture.h"
#include "varnok_test/random_image.h"

#include <bit>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using image_fixture::make_image;
using qor::image;

namespace {

constexpr bool T = true, F = false;
const double largest = std::numeric_limits<double>::max();

TEST(Api_ImageStatistics, values_of_counted_pixels) {
    // 2 x 3 with 100 in the background and -100 outside the ROI, both ignored.
    auto im = make_image(2, 3, {3, 1, 4, 1, 100, -100}, {{F, F, F, F, T, F}, {T, T, T, T, T, F}});
    double min = 0, max = 0;
    im->min_max(min, max);
    EXPECT_EQ(min, 1.0);
    EXPECT_EQ(max, 4.0);
    EXPECT_EQ(im->min_value(), 1.0);
    EXPECT_EQ(im->max_value(), 4.0);
    int min_x = -1, min_y = -1, max_x = -1, max_y = -1;
    // Ties go to the first pixel in row order: the value 1 stands at (1, 0) and (1, 1), and (1, 0)
    // is reported.
    im->min_max_at(min, min_x, min_y, max, max_x, max_y);
    EXPECT_EQ(min, 1.0); // first of the two 1s
    EXPECT_EQ(min_x, 1);
    EXPECT_EQ(min_y, 0);
    EXPECT_EQ(max_x, 0);
    EXPECT_EQ(max_y, 1);

    auto four = make_image(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(four->mean_value(), 2.5);
    // The squares are divided by the count, not by the count less one: around 2.5 they add up to
    // 5, and 5 / 4 = 1.25.
    EXPECT_DOUBLE_EQ(four->std_deviation(), std::sqrt(1.25));
}

TEST(Api_ImageStatistics, nothing_counted_gives_the_sentinels) {
    // Each pixel is excluded by a different mask, so both have to be applied to arrive at nothing
    // counted.
    auto im = make_image(2, 1, {1, 2}, {{T, F}, {T, F}}); // one background, one outside
    double min = 0, max = 0;
    im->min_max(min, max);
    EXPECT_EQ(min, largest);
    EXPECT_EQ(max, -largest);
    EXPECT_EQ(im->min_value(), largest);
    EXPECT_EQ(im->max_value(), -largest);
    EXPECT_EQ(im->mean_value(), -largest);
    EXPECT_EQ(im->std_deviation(), -largest);
    // Positions have no sentinel. With nothing counted they keep what the caller had in them, so a
    // caller must look at the extremes before using them.
    int x0 = 77, y0 = 77, x1 = 77, y1 = 77;
    im->min_max_at(min, x0, y0, max, x1, y1);
    EXPECT_EQ(min, largest);
    EXPECT_EQ(max, -largest);
    EXPECT_TRUE(x0 == 77 && y0 == 77 && x1 == 77 && y1 == 77);
}

TEST(Api_ImageStatistics, every_statistic_needs_both_masks) {
    auto no_roi = make_image(3, 3, std::vector<float>(9, 1.0f), image_fixture::without_roi());
    image no_bkgr;
    // Here the ROI is present and the background store is not, the reverse of no_roi, so each
    // image fails on one mask only.
    no_bkgr.create({3, 3}, true, false, true, 5);
    no_bkgr.clear_values();
    double a, b;
    int i, j, k, l;
    const std::function<void(const image&)> statistics[] = {
        [&](const image& m) { m.min_max(a, b); },
        [&](const image& m) { m.min_value(); },
        [&](const image& m) { m.max_value(); },
        [&](const image& m) { m.min_max_at(a, i, j, b, k, l); },
        [&](const image& m) { m.mean_value(); },
        [&](const image& m) { m.std_deviation(); },
        [&](const image& m) { m.local_range(3, 3, i, j, a, b); },
    };
    for (const auto& s : statistics) {
        // The expected lines are those of the mask accessors, 375 for roi_mask and 367 for
        // bkgr_const, whichever statistic was asked for.
        for (const auto& [im, line] : {std::pair<const image*, int>{no_roi.get(), 375},
                                       std::pair<const image*, int>{&no_bkgr, 367}}) {
            try {
                s(*im);
                ADD_FAILURE() << "no error";
            } catch (const qor::AlgoError& e) {
                EXPECT_STREQ(e.file, "image.h");
                EXPECT_EQ(e.line, line);
            }
        }
    }
}

// The plain forms: one running comparison and one running sum, row by row.
struct plain_statistics {
    // The starting values are also the expected results when no pixel counts, so that case needs
    // no branch.
    double min = largest, max = -largest;
    int min_x = -1, min_y = -1, max_x = -1, max_y = -1;
    double sum = 0.0, squares = 0.0;
    std::uint64_t count = 0;

    explicit plain_statistics(const image& im) {
        const auto& d = im.data_const();
        const auto& b = im.bkgr_const();
        const auto& r = im.roi_mask();
        // The second pass needs the finished sum and count of the first for the mean. The division
        // there cannot meet a count of 0, as a pixel that gets so far was counted in the first
        // pass.
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < d.size[1]; ++j)
                for (int i = 0; i < d.size[0]; ++i) {
                    if (b(i, j) || !r(i, j))
                        continue;
                    const double x = d(i, j);
                    if (pass == 1) {
                        const double e = x - sum / double(count);
                        squares += e * e;
                        continue;
                    }
                    // The strict comparison keeps the first of equal values, and of two zeros with
                    // different signs the one met first; a NaN never passes it.
                    if (x < min) {
                        min = x;
                        min_x = i;
                        min_y = j;
                    }
                    // A separate test and not an else, because the first counted pixel is usually
                    // minimum and maximum at once.
                    if (x > max) {
                        max = x;
                        max_x = i;
                        max_y = j;
                    }
                    sum += x;
                    ++count;
                }
    }
};

// NaN and infinity are settled first, since their difference would be NaN and fail any bound. The
// bound is relative to the plain result, so a plain result of 0 demands exactly 0.
void expect_within_1e12(double fast, double plain) {
    if (std::isnan(plain))
        EXPECT_TRUE(std::isnan(fast));
    else if (std::isinf(plain))
        EXPECT_EQ(fast, plain);
    else
        EXPECT_LE(std::fabs(fast - plain), 1e-12 * std::fabs(plain)) << fast << " " << plain;
}

// The partial-lane loops against the plain forms on random images of odd
// sizes with random masks: extremes, their positions and the signs of zeros
// bit for bit; mean and deviation within 1e-12 relative (the lanes add in
// another order).
TEST(Api_ImageStatistics, lanes_equal_the_plain_loops) {
    struct size_case {
        int nx, ny;
        bool special;
        double background, roi;
    };
    const size_case cases[] = {
        {1, 1, false, 0.0, 1.0},  {3, 5, false, 0.2, 0.7},   {17, 9, false, 0.2, 0.7},
        {33, 7, true, 0.2, 0.7},  {513, 3, false, 0.5, 0.5}, {1031, 5, false, 0.1, 0.9},
        {7, 13, false, 1.0, 1.0}, {9, 9, true, 0.3, 0.3},
    };
    for (const auto& c : cases)
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " seed " << seed);
            auto im = varnok_test::random_image({c.nx, c.ny, seed, c.background, c.roi, c.special});
            const plain_statistics want(*im);
            double min = 0, max = 0;
            im->min_max(min, max);
            // The bits are compared because == would accept -0 for 0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(min), std::bit_cast<std::uint64_t>(want.min));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(max), std::bit_cast<std::uint64_t>(want.max));
            // The same -1 that plain_statistics starts with, so the positions also agree when
            // nothing is counted and min_max_at leaves them alone.
            int min_x = -1, min_y = -1, max_x = -1, max_y = -1;
            im->min_max_at(min, min_x, min_y, max, max_x, max_y);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(min), std::bit_cast<std::uint64_t>(want.min));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(max), std::bit_cast<std::uint64_t>(want.max));
            EXPECT_EQ(std::pair(min_x, min_y), std::pair(want.min_x, want.min_y));
            EXPECT_EQ(std::pair(max_x, max_y), std::pair(want.max_x, want.max_y));
            // The plain mean would be 0 / 0 here, so the sentinels are checked directly instead.
            if (want.count == 0) {
                EXPECT_EQ(im->mean_value(), -largest);
                EXPECT_EQ(im->std_deviation(), -largest);
                continue;
            }
            expect_within_1e12(im->mean_value(), want.sum / double(want.count));
            expect_within_1e12(im->std_deviation(), std::sqrt(want.squares / double(want.count)));
        }
}

// The deviation in one pass around a sampled pivot, or in two where the pivot
// lies far from the mean, against the plain two-pass form: constant images,
// a large mean with a spread of a few units in the last place, rows that
// alternate between two levels (the sampled rows all hold one of them) and
// values in a narrow band far from zero, each with random masks.
TEST(Api_ImageStatistics, deviation_equals_the_two_pass_form) {
    struct data_case {
        const char* name;
        int nx, ny;
        // Gets the generator and the pixel position; the constant cases ignore both, and the
        // alternating rows use only j.
        std::function<float(std::mt19937&, int, int)> value;
    };
    const data_case cases[] = {
        {"constant", 37, 21, [](std::mt19937&, int, int) { return 7.25f; }},
        {"constant thin", 1, 45, [](std::mt19937&, int, int) { return -3.0e30f; }},
        {"large mean, tiny spread", 129, 33,
         [](std::mt19937& g, int, int) {
             // Picks the float just below 3.0e7, the number itself or the one just above. Floats
             // lie 2 apart at this size, so the values are 29999998, 30000000 and 30000002.
             const int k = std::uniform_int_distribution<int>(-1, 1)(g);
             return std::nextafter(3.0e7f, k < 0 ? 0.0f : k > 0 ? 1.0e8f : 3.0e7f);
         }},
        {"large mean, rare outlier", 65, 17,
         [](std::mt19937& g, int, int) {
             // About one pixel in a hundred is raised by 0.0625, the distance between neighbouring
             // floats near a million, so the deviation rests on few pixels and the smallest
             // possible step.
             return std::uniform_int_distribution<int>(0, 99)(g) == 0 ? 1.0e6f + 0.0625f
                                                                      : 1.0e6f;
         }},
        {"alternating rows", 31, 32, [](std::mt19937&, int, int j) { return j % 2 ? 1.0e6f : 0.0f; }},
        {"narrow band", 1031, 5,
         [](std::mt19937& g, int, int) {
             return std::uniform_real_distribution<float>(-1.0e4f - 0.5f, -1.0e4f + 0.5f)(g);
         }},
        {"one pixel", 1, 1, [](std::mt19937&, int, int) { return 0.1f; }},
    };
    for (const auto& c : cases)
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            // Only the size and the random masks of this image are used; its values are
            // overwritten below.
            auto im = varnok_test::random_image({c.nx, c.ny, seed, 0.2, 0.8, false});
            std::mt19937 gen(seed);
            auto& d = im->data();
            for (int j = 0; j < c.ny; ++j)
                for (int i = 0; i < c.nx; ++i)
                    d(i, j) = c.value(gen, i, j);
            const plain_statistics want(*im);
            // The masks may exclude the whole image, above all in the case of one pixel, and then
            // there is no plain result to compare with.
            if (want.count == 0)
                continue;
            const double plain = std::sqrt(want.squares / double(want.count));
            // For the constant images the plain deviation is 0, and the relative bound then allows
            // no error at all.
            expect_within_1e12(im->std_deviation(), plain);
        }
}

// With whole numbers every partial sum is exact, so the mean shows that the
// count is exact too.
TEST(Api_ImageStatistics, mean_of_whole_numbers_is_exact) {
    auto im = varnok_test::random_image({1027, 9, 3, 0.3, 0.8, false});
    auto& d = im->data();
    // Doubles hold whole numbers exactly up to 2^53, so below that the order of adding makes no
    // difference, and the mean can be compared for equality instead of within a bound.
    for (std::uint64_t k = 0; k < d.count; ++k)
        d.data[k] = std::round(d.data[k]);
    const plain_statistics want(*im);
    EXPECT_EQ(im->mean_value(), want.sum / double(want.count));
}

// Zeros of both signs: the running comparison keeps the first zero it meets.
TEST(Api_ImageStatistics, extremes_keep_the_sign_of_the_first_zero) {
    for (float first : {0.0f, -0.0f})
        for (float others : {5.0f, -5.0f}) {
            std::vector<float> values(40, others);
            // The two zeros have opposite signs and this one comes first, so its sign is the one
            // to be reported.
            values[23] = first;
            values[37] = -first;
            auto im = make_image(40, 1, values);
            // Among fives the zeros are the minimum, among minus fives the maximum, so the loop
            // covers both searches.
            const double zero = others > 0 ? im->min_value() : im->max_value();
            EXPECT_EQ(zero, 0.0);
            // The equality above holds for either sign of zero; only signbit tells them apart.
            EXPECT_EQ(std::signbit(zero), std::signbit(first));
        }
}

TEST(Api_ImageStatistics, local_range_of_a_hand_computed_image) {
    // 7 x 7 zeros with 9 at (3, 3). (2, 2) is background holding 50, (0, 0)
    // background holding 100, (6, 6) outside the ROI holding -50. Of the 25
    // 3 x 3 centres 24 count; 8 of their windows hold the 9.
    std::vector<float> values(49, 0.0f);
    std::vector<bool> background(49, false), roi(49, true);
    // A pixel (x, y) is entry x + 7 * y, so (3, 3) is 24, (2, 2) is 16 and (6, 6) is the last, 48.
    values[3 + 7 * 3] = 9;
    values[2 + 7 * 2] = 50;
    background[2 + 7 * 2] = true;
    values[0] = 100;
    background[0] = true;
    values[48] = -50;
    roi[48] = false;
    auto im = make_image(7, 7, values, {background, roi});

    int x = -1, y = -1;
    double best = -1, mean = -1;
    im->local_range(3, 3, x, y, best, mean);
    EXPECT_EQ(best, 9.0);
    EXPECT_EQ(x, 3); // (2, 2) would be first, but its pixel does not count
    EXPECT_EQ(y, 2);
    // Eight counted windows hold the 9 and have a range of 9 - 0, together 72; the other sixteen
    // have a range of 0 but still belong to the 24.
    EXPECT_EQ(mean, 72.0 / 24.0);

    // Windows too narrow write nothing; windows larger than the image give 0.
    for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}}) {
        // The 99s show which outputs are written: they survive a window that is too narrow, and
        // are overwritten with 0 by one that is too large.
        x = y = 99;
        best = mean = 99;
        im->local_range(w, h, x, y, best, mean);
        EXPECT_TRUE(x == 99 && y == 99 && best == 99 && mean == 99);
    }
    for (auto [w, h] : {std::pair{9, 3}, std::pair{3, 8}}) {
        im->local_range(w, h, x, y, best, mean);
        EXPECT_TRUE(x == 0 && y == 0 && best == 0 && mean == 0);
    }
}

// A window scan per counted centre, as plain as it gets.
void reference_local_range(const image& im, int w, int h, int& x, int& y, double& best,
                           double& mean) {
    const auto& d = im.data_const();
    const auto& b = im.bkgr_const();
    const auto& r = im.roi_mask();
    // The mask rule applies twice: to the centre, which decides whether a window is used, and to
    // each pixel inside it.
    auto counts = [&](int i, int j) { return !b(i, j) && r(i, j); };
    x = y = 0;
    best = mean = 0;
    // Half sizes round down and the window spans them on both sides of the centre, so an even size
    // acts like the next odd one: 4 gives 2 and spans 5 pixels.
    const int rx = w / 2, ry = h / 2;
    double sum = 0;
    int n = 0;
    // Only centres whose whole window lies inside the image are visited. For a width of 23 and a
    // window of 3 these are the columns 1 to 21; a window of 23 leaves just column 11.
    for (int cy = ry; cy <= im.ny - ry - 1; ++cy)
        for (int cx = rx; cx <= im.nx - rx - 1; ++cx) {
            if (!counts(cx, cy))
                continue;
            // The centre itself counts, so both ends start from a real value and the range is
            // never negative.
            double lo = d(cx, cy), hi = d(cx, cy);
            for (int j = cy - ry; j <= cy + ry; ++j)
                for (int i = cx - rx; i <= cx + rx; ++i)
                    if (counts(i, j)) {
                        lo = std::min(lo, double(d(i, j)));
                        hi = std::max(hi, double(d(i, j)));
                    }
            // Strictly greater, so the first centre in row order wins a tie. If no window has a
            // range above 0, the position stays (0, 0).
            if (hi - lo > best) {
                best = hi - lo;
                x = cx;
                y = cy;
            }
            sum += hi - lo;
            ++n;
        }
    // Without a counted centre the mean keeps its 0 instead of dividing by zero.
    if (n)
        mean = sum / n;
}

TEST(Api_ImageStatistics, local_range_agrees_with_a_window_scan) {
    // The seed is fixed so that a run can be repeated. The standard library may turn it into other
    // numbers on another platform, which does no harm as both sides scan the same image.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-50, 50);
    std::bernoulli_distribution rare(0.2);
    const int nx = 23, ny = 17;
    std::vector<float> values(nx * ny);
    std::vector<bool> background(nx * ny), roi(nx * ny);
    for (int k = 0; k < nx * ny; ++k) {
        values[k] = value(rng);
        background[k] = rare(rng);
        roi[k] = !rare(rng);
    }
    auto im = make_image(nx, ny, values, {background, roi});
    // Even sizes are mixed with odd ones, and some windows fill a whole side: 23 x 3 leaves one
    // column of centres, 3 x 17 one row, and 22 x 16 a single centre.
    const std::pair<int, int> windows[] = {{3, 3}, {5, 3}, {3, 7}, {4, 6}, {9, 9},
                                           {15, 15}, {23, 3}, {3, 17}, {22, 16}};
    for (auto [w, h] : windows) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        int x, y, rx, ry;
        double best, mean, rbest, rmean;
        im->local_range(w, h, x, y, best, mean);
        reference_local_range(*im, w, h, rx, ry, rbest, rmean);
        EXPECT_EQ(x, rx);
        EXPECT_EQ(y, ry);
        EXPECT_EQ(best, rbest);
        // No tolerance here: the mean must equal the plain sum divided by the count to the last
        // bit.
        EXPECT_EQ(mean, rmean);
    }
}

} // namespace
