/*
 * Checks a median filter that takes a short cut for large windows. A window of 9 gives exactly the
 * whole-image median, while from 11 up the tests expect pre-filters, a reduced image and an
 * enlargement back to the old size. The masks pass through the reduced grid as well, so they come
 * back altered on that path, but not for small windows or when the reduction is refused.
 */
#include "algorithms/filters/median_filter_fast.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Algorithms_MedianFilterFast, sizes) {
    // The rows fit k = window / 11, e = k + 1, f = window / e, pre = k + 4 and post = k + 1, with
    // truncated quotients. Window 149 gives 13, 14, 149 / 14 = 10, 17 and 14.
    struct Case {
        int window, k, e, f;
        float pre, post;
    } const cases[] = {
        {11, 1, 2, 5, 5, 2},       {21, 1, 2, 10, 5, 2},   {33, 3, 4, 8, 7, 4},
        {55, 5, 6, 9, 9, 6},       {99, 9, 10, 9, 13, 10}, {149, 13, 14, 10, 17, 14},
        {299, 27, 28, 10, 31, 28},
    };
    for (const Case &c : cases) {
        const median_fast_sizes s = median_fast_sizes_for(c.window);
        EXPECT_EQ(s.k, c.k) << c.window;
        EXPECT_EQ(s.e, c.e) << c.window;
        EXPECT_EQ(s.f, c.f) << c.window;
        EXPECT_EQ(s.pre, c.pre) << c.window;
        EXPECT_EQ(s.post, c.post) << c.window;
    }
}

TEST(Algorithms_MedianFilterFast, small_windows_are_the_whole_image_median) {
    std::mt19937 rng(2);
    float_store a = samples::random_image(23, 19, rng), b;
    b = a;
    bool_store bk = samples::random_mask(23, 19, rng), roi = samples::random_mask(23, 19, rng);
    const bool_store bk0 = samples::copy_of(bk), roi0 = samples::copy_of(roi);
    median_filter_fast(a, bk, roi, 2, 9);
    median_filter_whole(b, bk, roi, 2, 9);
    EXPECT_TRUE(samples::same_bits(a, b));
    EXPECT_TRUE(samples::same_bits(bk, bk0));
    EXPECT_TRUE(samples::same_bits(roi, roi0));
}

TEST(Algorithms_MedianFilterFast, large_windows_run_on_the_reduced_image) {
    std::mt19937 rng(4);
    float_store a = samples::random_image(100, 80, rng);
    bool_store bk = samples::random_mask(100, 80, rng, 0.2),
               roi = samples::random_mask(100, 80, rng, 0.7);
    const float_store a0 = samples::copy_of(a);
    const bool_store roi0 = samples::copy_of(roi);
    // For window 11 the reduction factor e is 2, hence the pairs of equal mask pixels below.
    median_filter_fast(a, bk, roi, 1, 11);
    ASSERT_EQ(a.size[0], 100);
    ASSERT_EQ(a.size[1], 80);
    // The masks come back from the reduced grid: the enlargement's nearest
    // pixel of column 2i - 1 and 2i is the same reduced pixel (likewise rows).
    EXPECT_FALSE(samples::same_bits(roi, roi0));
    // The pairs are columns (1, 2), (3, 4) up to (97, 98); columns 0 and 99 have no partner and
    // are skipped.
    for (int y = 0; y < 80; ++y)
        for (int x = 1; x + 1 < 100; x += 2) {
            ASSERT_EQ(bk(x, y), bk(x + 1, y)) << x << "," << y;
            ASSERT_EQ(roi(x, y), roi(x + 1, y)) << x << "," << y;
        }
    for (int y = 1; y + 1 < 80; y += 2)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(bk(x, y), bk(x, y + 1)) << x << "," << y;
            ASSERT_EQ(roi(x, y), roi(x, y + 1)) << x << "," << y;
        }
    // Going through the reduced grid also alters values outside the original processing mask, so
    // at least one such pixel must differ.
    int outside_changed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            outside_changed += !roi0(x, y) && a(x, y) != a0(x, y);
    EXPECT_GT(outside_changed, 0);
}

TEST(Algorithms_MedianFilterFast, a_refused_reduction_keeps_the_pre_filters) {
    std::mt19937 rng(6);
    float_store a = samples::random_image(80, 90, rng), b;
    b = a;
    bool_store bk = samples::random_mask(80, 90, rng, 0.2), roi = samples::random_mask(80, 90, rng);
    const bool_store bk0 = samples::copy_of(bk), roi0 = samples::copy_of(roi);
    message_recorder messages;
    // For window 299 the factor is 28, and 80 / 28 truncates to 2, under the limit of 3 in the
    // message.
    median_filter_fast(a, bk, roi, 1, 299);
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"ImageResize: NX1 < 3 , Procedure is Canceled"});
    // What remains is a median of window 3 and then a Gauss filter of 31, the pre size for window
    // 299.
    median_filter_whole(b, bk0, roi0, 1, 3);
    gauss_filter(b, bk0, roi0, 1, 31);
    EXPECT_TRUE(samples::same_bits(a, b));
    EXPECT_TRUE(samples::same_bits(bk, bk0));
    EXPECT_TRUE(samples::same_bits(roi, roi0));
    // 89 rows against the image's 90: a mask of the wrong size raises an exception, not a message.
    bool_store small = samples::filled(80, 89, true);
    EXPECT_THROW(median_filter_fast(a, bk, small, 1, 33), qor::DimError);
}

} // namespace
