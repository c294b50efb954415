/*
 * Tests two in-place mask operations. Expansion turns background pixels next to the foreground
 * into foreground and gives them the mean of the foreground values around them; thinning turns
 * foreground into background, starting at background pixels and at the image edge. Some tests run
 * the routine and a reference from the plain namespace on copies of one random input and compare
 * the results bit by bit. Others compare with a distance formula or with small drawn masks.
 * Because the routines overwrite their arguments, the tests keep the starting image or mask
 * wherever a later check needs it.
 */
#include "algorithms/morphology/foreground.h"

#include "algorithms/core/gauss_filter.h"

#include "plain_foreground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

using samples::copy_of;
using samples::drawing;
using samples::drawn;
using samples::filled;
using samples::same_bits;

namespace {

// Chessboard distance from (x, y) to the nearest set pixel of m; `outside`
// adds the pixels just beyond the image. A large number when there is none.
int distance_to(const bool_store &m, int x, int y, bool outside) {
    // With `outside`, the start value is the distance to the nearest pixel just past an edge: x +
    // 1 to column -1, nx - x to column nx. In a 31-wide image x = 0 gives 1 and x = 30 gives 1.
    // Without it, 1 << 20 exceeds every step count used here, so an empty mask reads as out of
    // reach.
    const int nx = m.size[0], ny = m.size[1];
    int best = outside ? std::min({x + 1, y + 1, nx - x, ny - y}) : 1 << 20;
    // The larger of the two axis offsets is the chessboard distance, since a step may go
    // diagonally: offsets 3 and 1 take three steps.
    for (int qy = 0; qy < ny; ++qy)
        for (int qx = 0; qx < nx; ++qx)
            if (m(qx, qy))
                best = std::min(best, std::max(std::abs(qx - x), std::abs(qy - y)));
    return best;
}

// Flips a copy, so the caller's mask stays usable. The flat loop over count needs no coordinates
// because each pixel is handled alone.
bool_store negation(const bool_store &m) {
    bool_store n = copy_of(m);
    for (std::uint64_t k = 0; k < n.count; ++k)
        n.data[k] = !n.data[k];
    return n;
}

} // namespace

// Runs the routine and its reference on separate copies of the same three inputs, over both modes,
// with and without smoothing, and for one and several steps. The result is the pair of image and
// mask, so both are compared; a mask error in one step would also change which values feed the
// next.
TEST(ForegroundExpansion_Steps, equal_the_plain_form_with_random_masks) {
    // One generator with a fixed seed serves all combinations, so each draws fresh data while the
    // engine's sequence repeats from run to run. Adding or reordering cases changes the data of
    // those that follow.
    std::mt19937 rng(31);
    for (const auto &s : samples::shapes_with_long_rows())
        for (int mode : {0, 1})
            for (int smoothing : {0, 3, 9})
                for (int steps : {1, 4}) {
                    const float_store start = samples::random_image(s.nx, s.ny, rng);
                    const bool_store bkgr = samples::random_mask(s.nx, s.ny, rng, 0.7);
                    const bool_store roi = samples::random_mask(s.nx, s.ny, rng, 0.9);
                    float_store fast = copy_of(start), slow = copy_of(start);
                    bool_store fast_bkgr = copy_of(bkgr), slow_bkgr = copy_of(bkgr);
                    foreground_expansion(fast, fast_bkgr, roi, steps, mode, smoothing);
                    plain::foreground_expansion(slow, slow_bkgr, roi, steps, mode, smoothing);
                    const std::string trace = std::to_string(s.nx) + "x" + std::to_string(s.ny) +
                                              " mode " + std::to_string(mode) + " smoothing " +
                                              std::to_string(smoothing);
                    EXPECT_TRUE(same_bits(fast, slow)) << trace;
                    EXPECT_TRUE(same_bits(fast_bkgr, slow_bkgr)) << trace;
                }
}

TEST(ForegroundExpansion_Steps, smooth_large_images_in_tiles_as_a_whole) {
    // Several tiles of 64 x 64 in both directions, small and large reaches
    // (smoothing 70 reaches past half a tile and smooths the whole image).
    std::mt19937 rng(38);
    // Neither size is a multiple of 64, so partial tiles occur on both axes: 150 = 2 * 64 + 22 and
    // 141 = 2 * 64 + 13, while 131 leaves a strip of 3 and 70 one of 6.
    const samples::shape shapes[] = {{150, 141}, {131, 70}};
    // The background share matters as well as the reach: at 0.995 foreground is sparse, so few
    // pixels are filled and many tiles have little to smooth, whereas 0.7 spreads new pixels
    // widely.
    for (const auto &s : shapes)
        for (int smoothing : {2, 9, 31, 70})
            for (double p_background : {0.7, 0.995}) {
                const float_store start = samples::random_image(s.nx, s.ny, rng);
                const bool_store bkgr = samples::random_mask(s.nx, s.ny, rng, p_background);
                const bool_store roi = samples::random_mask(s.nx, s.ny, rng, 0.95);
                float_store fast = copy_of(start), slow = copy_of(start);
                bool_store fast_bkgr = copy_of(bkgr), slow_bkgr = copy_of(bkgr);
                foreground_expansion(fast, fast_bkgr, roi, 3, 1, smoothing);
                plain::foreground_expansion(slow, slow_bkgr, roi, 3, 1, smoothing);
                EXPECT_TRUE(same_bits(fast, slow)) << s.nx << "x" << s.ny << " " << smoothing;
                EXPECT_TRUE(same_bits(fast_bkgr, slow_bkgr));
            }
}

// With a full ROI, a pixel is still background after n steps exactly when its distance to the
// starting foreground exceeds n. A pixel at distance 3 survives 2 steps and is gone after 5. Zero
// steps must leave the mask as it was, and 40 exceeds the largest possible distance in a 23 x 17
// image, which is 22.
TEST(ForegroundExpansion_Steps, reach_the_chessboard_distance_of_the_step_count) {
    std::mt19937 rng(32);
    const int nx = 23, ny = 17;
    // The routine takes a background mask, so the sparse random mask is inverted to give a few
    // foreground pixels in a wide background. Inverting it again yields the sources from which
    // distances are measured.
    const bool_store start = negation(samples::random_mask(nx, ny, rng, 0.02));
    const bool_store foreground = negation(start);
    for (int steps : {0, 1, 2, 5, 40}) {
        float_store f = filled(nx, ny, 1.0f);
        bool_store bkgr = copy_of(start);
        foreground_expansion(f, bkgr, filled(nx, ny, true), steps, 0, 0);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                ASSERT_EQ(bkgr(x, y), distance_to(foreground, x, y, false) > steps)
                    << x << "," << y << " after " << steps;
    }
}

// Pins the values given to new pixels. In mode 0, x = 2 sees only the 2 and x = 3 only the 10. In
// mode 1 the neighbourhood reaches two pixels, so both see 2 and 10 and get (2 + 10) / 2 = 6. The
// mask afterwards is the same in both modes: the outer ring widens the averaging, not the growth
// per step.
TEST(ForegroundExpansion_Steps, fill_from_the_foreground_as_it_stood) {
    struct Case {
        std::string name;
        int mode, steps;
        std::vector<const char *> background; // '#' background
        std::vector<float> row1;              // values of row 1 afterwards
        std::vector<const char *> after;
    };
    // Row 1 holds foreground 2 at x = 1 and 10 at x = 4.
    const Case cases[] = {
        {"eight neighbours",
         0,
         1,
         {"######", "#.##.#", "######", "######"},
         {2, 2, 2, 10, 10, 10},
         {"......", "......", "......", "######"}},
        {"with the outer ring",
         1,
         1,
         {"######", "#.##.#", "######", "######"},
         {2, 2, 6, 6, 10, 10},
         {"......", "......", "......", "######"}},
        {"a new pixel is no neighbour in its own step",
         0,
         1,
         {"######", "#.####", "######", "######"},
         {2, 2, 2, 0, 10, 0},
         {"...###", "...###", "...###", "######"}},
    };
    for (const Case &c : cases) {
        const int nx = 6, ny = 4;
        float_store f = filled(nx, ny, 0.0f);
        // The third case marks x = 4 as background although it holds 10. That value must neither
        // feed a neighbour nor change, and x = 3 stays 0 because x = 2 was filled in the same
        // step.
        f(1, 1) = 2;
        f(4, 1) = 10;
        bool_store bkgr =
            drawn({c.background[0], c.background[1], c.background[2], c.background[3]});
        foreground_expansion(f, bkgr, filled(nx, ny, true), c.steps, c.mode, 0);
        for (int x = 0; x < nx; ++x)
            EXPECT_EQ(f(x, 1), c.row1[x]) << c.name << " x " << x;
        EXPECT_EQ(drawing(bkgr), drawing(drawn({c.after[0], c.after[1], c.after[2], c.after[3]})))
            << c.name;
    }
}

TEST(ForegroundExpansion_Steps, leave_pixels_outside_the_roi_alone) {
    // Background everywhere but a foreground column at x = 0 (value 1) and a
    // foreground pixel outside the ROI at x = 3 (value 50), which must not
    // feed its neighbours; the ROI excludes column 4 too.
    const int nx = 6, ny = 3;
    float_store f = filled(nx, ny, 0.0f);
    bool_store bkgr = filled(nx, ny, true), roi = filled(nx, ny, true);
    for (int y = 0; y < ny; ++y) {
        f(0, y) = 1;
        bkgr(0, y) = false;
        roi(3, y) = roi(4, y) = false;
    }
    // The value 50 is far from 1, so a single use of it in a mean would show in column 2. Mode 1
    // puts this pixel within reach of column 1 as well.
    f(3, 1) = 50;
    bkgr(3, 1) = false;
    const float_store start = copy_of(f);
    // Ten steps are more than the two needed to fill columns 1 and 2, so a leak through the
    // excluded columns would have time to reach column 5.
    foreground_expansion(f, bkgr, roi, 10, 1, 0);
    for (int y = 0; y < ny; ++y) {
        EXPECT_EQ(f(1, y), 1.0f);
        EXPECT_EQ(f(2, y), 1.0f);
        // Column 5 lies inside the ROI but is cut off by columns 3 and 4, so it must stay
        // background with its old value. Of these columns only (3, 1) is foreground, as it was at
        // the start.
        for (int x = 3; x < nx; ++x) {
            EXPECT_EQ(f(x, y), start(x, y)) << x << "," << y;
            EXPECT_EQ(bkgr(x, y), !(x == 3 && y == 1)) << x << "," << y;
        }
    }
}

// Rebuilds the smoothing of one step from its parts: take the unsmoothed means, filter them among
// the newly filled pixels alone, and expect the same values bit for bit in those pixels. The rest
// of the image must keep its starting values.
TEST(ForegroundExpansion_Steps, smoothing_is_the_gaussian_of_the_plain_ring) {
    std::mt19937 rng(33);
    const int nx = 29, ny = 21;
    const float_store start = samples::random_image(nx, ny, rng);
    const bool_store bkgr = samples::random_mask(nx, ny, rng, 0.8);
    const bool_store roi = filled(nx, ny, true);
    float_store plain_means = copy_of(start), smoothed = copy_of(start);
    bool_store after = copy_of(bkgr), after_smoothed = copy_of(bkgr);
    foreground_expansion(plain_means, after, roi, 1, 0, 0);
    foreground_expansion(smoothed, after_smoothed, roi, 1, 0, 9);
    // The ring below is derived from `after` but used to judge the smoothed run, so the two masks
    // must agree first.
    ASSERT_TRUE(same_bits(after, after_smoothed));
    // The ring by hand: new values, kept false and new true where filled.
    float_store values = filled(nx, ny, 0.0f);
    bool_store kept = filled(nx, ny, true), fresh = filled(nx, ny, false);
    int ring = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (bkgr(x, y) && !after(x, y)) {
                values(x, y) = plain_means(x, y);
                kept(x, y) = false;
                fresh(x, y) = true;
                ++ring;
            }
    // Guards against an empty or tiny ring, with which the comparison below would say little about
    // smoothing.
    ASSERT_GT(ring, 10);
    // `kept` takes the place of the background mask, so old foreground values do not enter the
    // average, and `fresh` limits the pixels written. A smoothing of 9 corresponds to the width
    // 9.5 here.
    gauss_filter(values, kept, fresh, 1, 9.5f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            EXPECT_EQ(smoothed(x, y), fresh(x, y) ? values(x, y) : start(x, y)) << x << "," << y;
}

// The reference takes no image, since thinning depends on the masks and the depth alone. Depth
// 1000 covers requests far larger than the other depths, where the work has to end once nothing
// more can change.
TEST(ForegroundThinning_Depth, equals_the_plain_form_with_random_masks) {
    std::mt19937 rng(34);
    for (const auto &s : samples::shapes_with_long_rows())
        for (double p_background : {0.0, 0.03, 0.3})
            for (int depth : {1, 2, 5, 1000}) {
                const float_store data = samples::random_image(s.nx, s.ny, rng);
                const bool_store bkgr = samples::random_mask(s.nx, s.ny, rng, p_background);
                const bool_store roi = samples::random_mask(s.nx, s.ny, rng, 0.9);
                bool_store fast = copy_of(bkgr), slow = copy_of(bkgr);
                foreground_thinning(data, fast, roi, depth);
                plain::foreground_thinning(slow, roi, depth);
                EXPECT_TRUE(same_bits(fast, slow)) << s.nx << "x" << s.ny << " depth " << depth;
            }
}

// With a full ROI, a pixel is background afterwards exactly when its distance to starting
// background, or to the pixels just beyond the image, is at most the depth. The corner (0, 0) has
// distance 1 to the outside and goes at depth 1; at depth 0 only the starting background satisfies
// the rule.
TEST(ForegroundThinning_Depth, reaches_the_chessboard_distance_to_background_or_edge) {
    std::mt19937 rng(35);
    const int nx = 31, ny = 19;
    const bool_store start = samples::random_mask(nx, ny, rng, 0.01);
    // The distance rule needs at least one background pixel: without any, the edges do not move
    // either, and the expected values below would be wrong.
    ASSERT_TRUE(mask_any_set(start));
    const float_store data = samples::random_image(nx, ny, rng);
    for (int depth : {0, 1, 3, 6}) {
        bool_store bkgr = copy_of(start);
        foreground_thinning(data, bkgr, filled(nx, ny, true), depth);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                ASSERT_EQ(bkgr(x, y), distance_to(start, x, y, true) <= depth)
                    << x << "," << y << " depth " << depth;
    }
}

// Drawn 5 x 3 cases for the rules that a full ROI hides. In the second, (0, 1) lies outside the
// ROI but still thins (1, 1); the top row, bottom row and right column go because they touch the
// edge, and (2, 1) and (3, 1) at distance 2 survive depth 1.
TEST(ForegroundThinning_Depth, cases) {
    struct Case {
        std::string name;
        std::vector<const char *> background, roi, after; // '#' set
        int depth;
    };
    const Case cases[] = {
        {"no background: not even the edges move",
         {".....", ".....", "....."},
         {"#####", "#####", "#####"},
         {".....", ".....", "....."},
         3},
        {"background outside the ROI thins the ROI",
         {".....", "#....", "....."},
         {".####", ".####", ".####"},
         {".####", "##..#", ".####"},
         1},
        {"pixels outside the ROI stay",
         {"#....", ".....", "....."},
         {"###..", "###..", "###.."},
         {"###..", "###..", "###.."},
         9},
        {"depth 0",
         {"#....", ".....", "....."},
         {"#####", "#####", "#####"},
         {"#....", ".....", "....."},
         0},
    };
    std::mt19937 rng(36);
    for (const Case &c : cases) {
        auto mask = [](const std::vector<const char *> &r) { return drawn({r[0], r[1], r[2]}); };
        const float_store data = samples::random_image(5, 3, rng);
        const float_store before = copy_of(data);
        bool_store bkgr = mask(c.background);
        foreground_thinning(data, bkgr, mask(c.roi), c.depth);
        EXPECT_EQ(drawing(bkgr), drawing(mask(c.after))) << c.name;
        // The image is passed along but must come back unchanged; only the mask carries the
        // result.
        EXPECT_TRUE(same_bits(data, before)) << c.name;
    }
}

// One case has a wrong background mask, the other a wrong ROI. Both routines run on the same image
// and mask before the final comparison, so a partial write by either one before its throw is
// caught.
TEST(Foreground_Masks, of_other_sizes_throw_before_any_change) {
    std::mt19937 rng(37);
    const float_store start = samples::random_image(6, 5, rng);
    struct Case {
        samples::shape background, roi;
    };
    const Case cases[] = {{{7, 5}, {6, 5}}, {{6, 5}, {6, 4}}};
    for (const Case &c : cases) {
        float_store f = copy_of(start);
        bool_store bkgr = samples::random_mask(c.background.nx, c.background.ny, rng, 0.5);
        const bool_store before = copy_of(bkgr), roi = filled(c.roi.nx, c.roi.ny, true);
        EXPECT_THROW(foreground_expansion(f, bkgr, roi, 2, 0, 9), qor::DimError);
        EXPECT_THROW(foreground_thinning(f, bkgr, roi, 2), qor::DimError);
        EXPECT_TRUE(same_bits(f, start));
        EXPECT_TRUE(same_bits(bkgr, before));
    }
}
