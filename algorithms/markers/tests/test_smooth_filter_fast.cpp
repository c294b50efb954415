/*
 * Checks a fast smoothing filter and a fast masked median against the same work written out with
 * the ordinary routines. For windows below 11 the first leaves the image as it is and the second
 * equals the ordinary masked median. From 11 up both shrink the image by e = window / 11 + 1, in
 * integer division, and enlarge it again, with filters around these steps that plain_course
 * repeats. Results are compared bit for bit, so the reference has to apply the same filters with
 * the same sizes in the same order.
 */
#include "algorithms/markers/smooth_filter_fast.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/markers/image_resize.h"
#include "api/generic_error.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct image {
    float_store data;
    bool_store bkgr, roi;
};

image random_case(int nx, int ny, std::mt19937 &rng) {
    // A braced list is evaluated from left to right, so the image, the background mask and the
    // region mask take their random numbers in that order.
    return {samples::random_image(nx, ny, rng), samples::random_mask(nx, ny, rng, 0.15),
            samples::random_mask(nx, ny, rng, 0.8)};
}

image copy_of(const image &s) {
    return {samples::copy_of(s.data), samples::copy_of(s.bkgr), samples::copy_of(s.roi)};
}

void expect_same(const image &a, const image &b, const std::string &what) {
    EXPECT_TRUE(samples::same_bits(a.data, b.data)) << what;
    EXPECT_TRUE(samples::same_bits(a.bkgr, b.bkgr)) << what;
    EXPECT_TRUE(samples::same_bits(a.roi, b.roi)) << what;
}

// The course written out with a reduction by e: the first median (whole or
// masked), the Gaussian, down, the optional coarse median, back, the Gaussian.
void plain_course(image &s, int e, bool masked, int iterations, int coarse_window) {
    // k equals window / 11. Window 22 gives k = 2 and e = 3, so the first Gaussian has size 2 + 4
    // = 6 and the last one size 3.
    const int k = e - 1, nx = s.data.size[0], ny = s.data.size[1];
    if (masked)
        median_filter(s.data, s.bkgr, s.roi, 1, 3);
    else
        median_filter_whole(s.data, s.bkgr, s.roi, 1, 3);
    gauss_filter(s.data, s.bkgr, s.roi, 1, float(k + 4));
    // Integer division drops the remainder: 47 x 39 reduced by 4 becomes 11 x 9.
    image small{float_store(nx / e, ny / e), bool_store(nx / e, ny / e),
                bool_store(nx / e, ny / e)};
    // Both lists start empty and are here to fill the marker parameters of the two resizing calls.
    qor::markersArray a, b;
    ImageResize(s.data, s.bkgr, s.roi, a, small.data, small.bkgr, small.roi, b, 1);
    // This window counts pixels of the small image. Passing 0 skips the step, as the smoothing
    // filter has no coarse median, and iterations then has no effect.
    if (coarse_window > 0)
        median_filter(small.data, small.bkgr, small.roi, iterations, coarse_window);
    ImageResize(small.data, small.bkgr, small.roi, b, s.data, s.bkgr, s.roi, a, 1);
    gauss_filter(s.data, s.bkgr, s.roi, 1, float(e));
}

TEST(Algorithms_SmoothFilterFast, windows_below_11_change_nothing) {
    std::mt19937 rng(1);
    const image s = random_case(31, 27, rng);
    for (const int window : {-40, 0, 3, 10}) {
        image t = copy_of(s);
        smooth_filter_fast(t.data, t.bkgr, t.roi, window);
        expect_same(t, s, std::to_string(window));
    }
}

TEST(Algorithms_SmoothFilterFast, reduces_by_window_over_11_plus_1) {
    std::mt19937 rng(2);
    // The windows sit on both sides of each step: 21 / 11 + 1 = 2 but 22 / 11 + 1 = 3, and 32
    // still gives 3 where 33 gives 4.
    struct Case {
        int window, e;
    } const cases[] = {{11, 2}, {21, 2}, {22, 3}, {32, 3}, {33, 4}};
    for (const Case &c : cases) {
        const image s = random_case(47, 39, rng);
        image a = copy_of(s), b = copy_of(s);
        smooth_filter_fast(a.data, a.bkgr, a.roi, c.window);
        plain_course(b, c.e, false, 1, 0);
        expect_same(a, b, std::to_string(c.window));
    }
}

TEST(Algorithms_SmoothFilterFast, median_fast_masked_reduces_likewise) {
    std::mt19937 rng(3);
    struct Case {
        // coarse is window / e rounded down, for example 11 / 2 = 5 and 55 / 6 = 9. The iteration
        // count belongs to this coarse median, while the first median of width 3 runs once.
        int window, iterations, e, coarse;
    } const cases[] = {{11, 1, 2, 5}, {21, 2, 2, 10}, {33, 1, 4, 8}, {55, 3, 6, 9}};
    for (const Case &c : cases) {
        const image s = random_case(61, 50, rng);
        image a = copy_of(s), b = copy_of(s);
        median_filter_fast_masked(a.data, a.bkgr, a.roi, c.iterations, c.window);
        plain_course(b, c.e, true, c.iterations, c.coarse);
        expect_same(a, b, std::to_string(c.window));
    }
}

TEST(Algorithms_SmoothFilterFast, median_fast_masked_below_11_is_the_masked_median) {
    std::mt19937 rng(4);
    for (const auto &[window, iterations] : {std::pair{3, 1}, {5, 2}, {9, 3}, {10, 1}}) {
        const image s = random_case(23, 19, rng);
        image a = copy_of(s), b = copy_of(s);
        median_filter_fast_masked(a.data, a.bkgr, a.roi, iterations, window);
        median_filter(b.data, b.bkgr, b.roi, iterations, window);
        expect_same(a, b, std::to_string(window));
    }
}

TEST(Algorithms_SmoothFilterFast, a_refused_reduction_keeps_the_first_steps_and_the_masks) {
    std::mt19937 rng(5);
    // 5 / 2 and 8 / 3 are below 3.
    struct Case {
        int nx, ny, window;
        const char *text;
    } const cases[] = {{5, 30, 11, "ImageResize: NX1 < 3 , Procedure is Canceled"},
                       {30, 8, 22, "ImageResize: NY1 < 3 , Procedure is Canceled"}};
    for (const Case &c : cases) {
        for (const bool masked : {false, true}) {
            const image s = random_case(c.nx, c.ny, rng);
            image a = copy_of(s), b = copy_of(s);
            // A new recorder for each run keeps the text of an earlier refusal out of the list,
            // which must hold exactly one message.
            message_recorder shown;
            if (masked)
                median_filter_fast_masked(a.data, a.bkgr, a.roi, 2, c.window);
            else
                smooth_filter_fast(a.data, a.bkgr, a.roi, c.window);
            EXPECT_EQ(shown.texts, std::vector<std::string>{c.text});
            if (masked)
                median_filter(b.data, b.bkgr, b.roi, 1, 3);
            else
                median_filter_whole(b.data, b.bkgr, b.roi, 1, 3);
            // The refusal comes at the first resize, so the median and this Gaussian remain and
            // the closing Gaussian is not run. Window 22 gives the size 22 / 11 + 4 = 6. The 2
            // iterations passed above do not change the single pass of the first median.
            gauss_filter(b.data, b.bkgr, b.roi, 1, float(c.window / 11 + 4));
            expect_same(a, b, c.text);
        }
    }
}

TEST(Algorithms_SmoothFilterFast, masks_of_another_size_raise) {
    float_store d = samples::filled(20, 20, 1.0f);
    // The region mask is one row short. Window 33 is used because it is well past the limit of 11,
    // where the filters have real work to do.
    bool_store b = samples::filled(20, 20, false), r = samples::filled(20, 19, true);
    EXPECT_THROW(smooth_filter_fast(d, b, r, 33), qor::DimError);
    EXPECT_THROW(median_filter_fast_masked(d, b, r, 1, 33), qor::DimError);
}

} // namespace
