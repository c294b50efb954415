/*
 * Pins AdaptiveCWM down from several sides: the size of its circular window, the least number of
 * processed pixels it accepts, and its results. Random images go through the filter and through a
 * slow reference median built here, and the two are compared bit for bit where the centre
 * weighting should have no effect. Where the weighting does act, only its direction is checked:
 * the output must stay at least as near to the input as the plain median.
 */
#include "algorithms/filters/adaptive_cwm.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "progress_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The circular median read straight off its definition: the sorted processed
// values of the circle, the upper middle one of an even count.
float_store plain_median(const float_store &in, const bool_store &b, const bool_store &r, int nl) {
    // Starting from a copy leaves every skipped pixel at its input value, and the medians read
    // only from in, so no result feeds another.
    float_store out = copy_of(in);
    const int nx = in.size[0], ny = in.size[1], c = nl / 2;
    // An even nl acts as the next odd one: 4 and 5 both give c = 2 and half = 2.5. Against 6.25,
    // offset (2,1) with 5 is inside and (2,2) with 8 is outside, which leaves 21 of 25.
    const float half = float(2 * c + 1) * 0.5f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!r(x, y) || b(x, y))
                continue;
            std::vector<float> v;
            for (int dy = -c; dy <= c; ++dy)
                for (int dx = -c; dx <= c; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (float(dx * dx + dy * dy) <= half * half && xx >= 0 && yy >= 0 &&
                        xx < nx && yy < ny && r(xx, yy) && !b(xx, yy))
                        v.push_back(in(xx, yy));
                }
            std::sort(v.begin(), v.end());
            // The pixel itself is always gathered, so a size of one means it has no processed
            // neighbour and keeps its value.
            if (v.size() >= 2)
                out(x, y) = v[v.size() / 2];
        }
    return out;
}

TEST(AdaptiveCWM_Geometry, circle_sizes) {
    const std::pair<int, std::size_t> rows[] = {{3, 9},  {4, 21},    {5, 21},
                                                {7, 37}, {49, 1885}, {51, 2053}};
    for (const auto &[nl, n] : rows)
        EXPECT_EQ(algo::detail::cwm_circle(nl).size(), n) << nl;
}

TEST(AdaptiveCWM_Checks, sixty_four_processed_pixels_are_needed) {
    std::mt19937 rng(9);
    const float_store noisy = samples::random_image(8, 8, rng);
    for (int processed : {63, 64}) {
        message_recorder m;
        progress_recorder p;
        float_store d = copy_of(noisy);
        bool_store b = filled(8, 8, false);
        // Masking one pixel of the 64 puts the count just below the limit; the other round leaves
        // it exactly on it.
        b(3, 3) = processed == 63;
        AdaptiveCWM(d, b, filled(8, 8, true), 3, 0.5f);
        // The bar is expected in both rounds, so it is shown even when the procedure is canceled.
        ASSERT_EQ(p.bars.size(), 1u);
        EXPECT_TRUE(progress_recorder::filter_bar(p.bars[0]));
        if (processed == 63) {
            EXPECT_EQ(m.texts, std::vector<std::string>{
                                   "AdaptiveCWM: Too Small Data Number, Procedure is canceled"});
            EXPECT_TRUE(same_bits(d, noisy));
        } else {
            EXPECT_TRUE(m.texts.empty());
            EXPECT_FALSE(same_bits(d, noisy));
            EXPECT_EQ(p.bars[0].positions.size(), 8u);
        }
    }
}

TEST(AdaptiveCWM_Results, weight_zero_and_calm_pixels_give_the_plain_median) {
    std::mt19937 rng(10);
    for (int nl : {3, 4, 7, 10}) {
        const float_store in = samples::random_image(23, 17, rng);
        const bool_store b = samples::random_mask(23, 17, rng, 0.1),
                         r = samples::random_mask(23, 17, rng, 0.85);
        float_store d = copy_of(in);
        AdaptiveCWM(d, b, r, nl, 0.0f);
        EXPECT_TRUE(same_bits(d, plain_median(in, b, r, nl))) << nl;
    }
    // Left half calm, right half wild: the calm pixels' variance stays below
    // the mean, so full weighting leaves them the plain median.
    float_store in = samples::random_image(30, 20, rng, -1.0f, 1.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 15; x < 30; ++x)
            in(x, y) *= 100.0f;
    const bool_store b = filled(30, 20, false), r = filled(30, 20, true);
    float_store d = copy_of(in);
    AdaptiveCWM(d, b, r, 5, 1.0f);
    const float_store plain = plain_median(in, b, r, 5);
    int kept_closer = 0;
    for (int y = 0; y < 20; ++y) {
        // Windows have radius 2, so columns up to 11 reach column 13 at most and never touch the
        // wild half from 15 on. Columns from 18 reach back to 16 and see wild values only.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(d(x, y), plain(x, y)) << x << "," << y;
        for (int x = 18; x < 30; ++x)
            kept_closer += std::abs(d(x, y) - in(x, y)) <= std::abs(plain(x, y) - in(x, y));
    }
    EXPECT_EQ(kept_closer, 12 * 20);
}

TEST(AdaptiveCWM_Results, mended_the_largest_windows_filter_every_pixel) {
    std::mt19937 rng(11);
    for (int nl : {51, 99}) {
        message_recorder m;
        const float_store in = samples::random_image(40, 36, rng);
        float_store d = copy_of(in);
        AdaptiveCWM(d, filled(40, 36, false), filled(40, 36, true), nl, 1.0f);
        EXPECT_TRUE(m.texts.empty()) << nl;
        int changed = 0;
        // The last row is where a window of radius 25 or 49 overhangs a 36-row image; more than
        // half of its 40 pixels must change.
        for (int x = 0; x < 40; ++x)
            changed += d(x, 35) != in(x, 35);
        EXPECT_GT(changed, 20) << nl;
    }
}

} // namespace
