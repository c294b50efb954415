#include "algorithms/filters/subdivided_filter.h"

#include "algorithms/core/gauss_filter.h"
#include "image_samples.h"
#include "progress_recorder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_SubdividedFilter, a_flat_region_marks_nothing) {
    // 0.1 has no exact float: the window means carry rounding, and still no
    // pixel lies on the thinner side of them.
    for (float v : {0.1f, 1.0f / 3.0f, 7.0f}) {
        float_store d = filled(13, 11, v);
        const float_store d0 = copy_of(d);
        subdivided_filter(d, filled(13, 11, false), filled(13, 11, true), 3, 5.001f, 0, 0);
        EXPECT_TRUE(same_bits(d, d0)) << v;
    }
}

TEST(Algorithms_SubdividedFilter, a_spike_takes_its_smoothed_value) {
    float_store d = filled(11, 11, 10.0f);
    d(5, 5) = 100;
    const bool_store b = filled(11, 11, false), r = filled(11, 11, true);
    float_store smoothed = copy_of(d);
    gauss_filter(smoothed, b, r, 1, 3.001f);
    float_store expected = copy_of(d);
    expected(5, 5) = smoothed(5, 5);
    subdivided_filter(d, b, r, 1, 3.001f, 0, 0);
    EXPECT_TRUE(same_bits(d, expected));
}

TEST(Algorithms_SubdividedFilter, the_stop_test_ends_a_flat_image_after_one_iteration) {
    const int iterations = 4, ny = 11;
    for (int stop : {1, 0, 2}) {
        progress_recorder rec;
        float_store d = filled(13, ny, 2.5f);
        subdivided_filter(d, filled(13, ny, false), filled(13, ny, true), iterations, 3.001f, stop,
                          0.001f);
        ASSERT_EQ(rec.bars.size(), 1u);
        const auto &p = rec.bars[0].positions;
        // Only 1 enables the test.
        EXPECT_EQ(p.size(), std::size_t(stop == 1 ? ny : iterations * ny)) << stop;
        if (stop == 1) { // the last row of the first of four iterations: about 500 / 4
            EXPECT_EQ(p.back(), int(500.0 * (ny - 1) / (iterations * ny) + 0.5));
        }
    }
}

TEST(Algorithms_SubdividedFilter, background_pixels_in_the_roi_are_marked_and_kept) {
    // A background spike in the ROI counts as an outlier but keeps its value.
    float_store d = filled(9, 9, 1.0f);
    d(4, 4) = 50;
    bool_store b = filled(9, 9, false);
    b(4, 4) = true;
    const float_store d0 = copy_of(d);
    subdivided_filter(d, b, filled(9, 9, true), 2, 3.001f, 0, 0);
    EXPECT_TRUE(same_bits(d, d0));
}

} // namespace
