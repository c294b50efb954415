/*
 * Checks speckle removal at two depths: the integer level sweeps on their own, and the whole
 * routine that maps float values to levels and back. The level tests pin the direction, step size
 * and order of the sweeps with small examples and compare them with a plain form on random levels.
 * The value tests add background and ROI masks, the range of the processed pixels and input that
 * must come back unchanged. Both work in place, so start images are copied before a run.
 */
#include "algorithms/morphology/crimmins_speckle_removal.h"

#include "plain_crimmins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using samples::copy_of;
using samples::same_bits;

namespace {

int_store levels(int nx, int ny, int value) {
    return samples::filled(nx, ny, value);
}

// Both bounds are included, so a band such as 100 to 102 holds three different levels.
int_store random_levels(int nx, int ny, int lo, int hi, std::mt19937 &rng) {
    int_store w(nx, ny);
    std::uniform_int_distribution<int> level(lo, hi);
    for (std::uint64_t k = 0; k < w.count; ++k)
        w.data[k] = level(rng);
    return w;
}

// A 3 x 3 block around a centre of level v: the first pixel of every pair
// at v + a, the second at v + c.
int_store pairs_around(int v, int a, int c) {
    // The pairs lie opposite each other through the centre: left and right, above and below, and
    // the two diagonals. All four agree, so the centre gets the same answer from each direction.
    int_store w = levels(3, 3, 0);
    w(1, 1) = v;
    w(0, 1) = w(1, 0) = w(0, 0) = w(0, 2) = v + a;
    w(2, 1) = w(1, 2) = w(2, 2) = w(2, 0) = v + c;
    return w;
}

} // namespace

TEST(CrimminsSpeckleRemoval_Levels, pits_and_peaks_level_out_one_step_per_iteration) {
    for (int depth : {-5, 5}) {
        SCOPED_TRACE(depth);
        int_store w = levels(9, 9, 100);
        w(4, 4) = 100 + depth;
        for (int i = 1; i <= 5; ++i) {
            algo::detail::crimmins_level_sweeps(w, 1);
            // A pit at 95 must read 96, 97 and so on up to 100, and a peak at 105 must come down
            // the same way. Five iterations therefore level out a depth of 5 exactly.
            EXPECT_EQ(w(4, 4), 100 + depth + (depth < 0 ? i : -i)) << "iteration " << i;
            // For a pit the neighbours are not checked on the way; just the final comparison with
            // the flat image covers them.
            if (depth > 0) { // a peak falls alone
                EXPECT_EQ(w(3, 4), 100);
                EXPECT_EQ(w(5, 5), 100);
            }
        }
        EXPECT_TRUE(same_bits(w, levels(9, 9, 100)));
    }
}

TEST(CrimminsSpeckleRemoval_Levels, tests_are_not_symmetric_in_the_pair) {
    struct Case {
        int v, a, c; // pairs at v + a, v + c
        int after;
    };
    // If one pixel of the pair ties with the centre, a difference of one level is enough in the
    // first pixel, but the second needs two. The same holds for raising and lowering.
    const Case cases[] = {
        {10, 0, 1, 10},  // a = v, c = v + 1: not raised
        {10, 1, 0, 11},  // a = v + 1, c = v: raised
        {10, 0, -1, 10}, // a = v, c = v - 1: not lowered
        {10, -1, 0, 9},  // a = v - 1, c = v: lowered
        {10, 0, 2, 11},  // c = v + 2 alone is enough
        {10, -2, 0, 9},
    };
    for (const Case &c : cases) {
        int_store w = pairs_around(c.v, c.a, c.c);
        algo::detail::crimmins_level_sweeps(w, 1);
        // Only the centre is compared, as the pixels around it are swept too and may move.
        EXPECT_EQ(w(1, 1), c.after) << c.v << " " << c.a << " " << c.c;
    }
}

// A single row or column is both the first and the last one and is swept
// twice, so it is left out here.
TEST(CrimminsSpeckleRemoval_Levels, one_iteration_moves_a_level_by_one_at_most) {
    std::mt19937 rng(21);
    for (int k = 0; k < 20; ++k) {
        // Widths run from 2 to 14 and heights from 3 to 15, so no image is a single row or column.
        const int nx = 2 + 2 * (k % 7), ny = 3 + 2 * (k / 3);
        const int_store start = random_levels(nx, ny, 0, 255, rng);
        int_store w = copy_of(start);
        algo::detail::crimmins_level_sweeps(w, 1);
        // ASSERT ends the test at the first bad pixel, which avoids a flood of messages from one
        // faulty sweep.
        for (std::uint64_t i = 0; i < w.count; ++i)
            ASSERT_LE(std::abs(w.data[i] - start.data[i]), 1) << nx << "x" << ny;
    }
}

TEST(CrimminsSpeckleRemoval_Levels, small_images_run_only_the_sweeps_that_fit) {
    struct Case {
        int nx, ny;
        std::vector<int> before, after; // row by row
    };
    // In the 2 x 2 case the corner at 0 rises to 1 and the three 5s fall to 4. In the single
    // column the double sweep lifts the 0 to 2 and pulls its neighbours from 9 to 7.
    const Case cases[] = {
        // Only the corners, in their order, each seeing the ones before.
        {2, 2, {0, 5, 5, 5}, {1, 4, 4, 4}},
        // A column alone gets its column sweeps (twice: it is both the left
        // and the right column), a row alone its row sweeps.
        {1, 7, {9, 9, 9, 0, 9, 9, 9}, {9, 9, 7, 2, 7, 8, 9}},
        {7, 1, {9, 9, 9, 0, 9, 9, 9}, {9, 9, 7, 2, 7, 8, 9}},
        {2, 1, {0, 9}, {0, 9}},
        {1, 1, {7}, {7}},
    };
    for (const Case &c : cases) {
        int_store w(c.nx, c.ny);
        // Relies on the store keeping its rows one after the other without gaps, the same layout
        // that the comparison below reads back.
        std::copy(c.before.begin(), c.before.end(), w.data);
        algo::detail::crimmins_level_sweeps(w, 1);
        EXPECT_EQ(std::vector<int>(w.data, w.data + w.count), c.after) << c.nx << "x" << c.ny;
    }
}

TEST(CrimminsSpeckleRemoval_Levels, equal_the_plain_sweeps) {
    std::mt19937 rng(22);
    struct Band {
        int lo, hi;
    };
    // Narrow bands make ties and the moved left neighbour matter.
    const Band bands[] = {{0, 255}, {0, 3}, {252, 255}, {100, 102}};
    const samples::shape shapes[] = {{3, 3}, {17, 11}, {33, 31}, {67, 5}, {4, 9}, {2, 5}};
    for (const auto &s : shapes)
        for (const Band &b : bands)
            for (int iterations : {1, 3}) {
                const int_store start = random_levels(s.nx, s.ny, b.lo, b.hi, rng);
                int_store fast = copy_of(start), slow = copy_of(start);
                algo::detail::crimmins_level_sweeps(fast, iterations);
                plain::crimmins_sweeps(slow, iterations);
                EXPECT_TRUE(same_bits(fast, slow))
                    << s.nx << "x" << s.ny << " levels " << b.lo << "-" << b.hi;
            }
}

TEST(CrimminsSpeckleRemoval_Values, equal_the_plain_form_with_random_masks) {
    std::mt19937 rng(23);
    // Values beyond 1e30 leave a bound at its start value.
    const std::pair<float, float> bands[] = {{-100.0f, 100.0f}, {2e30f, 3e30f}, {-3e30f, -2e30f}};
    for (const auto &s : samples::shapes_with_long_rows())
        for (double p_background : {0.0, 0.2})
            for (const auto &[lo, hi] : bands) {
                const int iterations = p_background > 0 ? 4 : 1;
                const float_store start = samples::random_image(s.nx, s.ny, rng, lo, hi);
                const bool_store bkgr = samples::random_mask(s.nx, s.ny, rng, p_background);
                const bool_store roi = samples::random_mask(s.nx, s.ny, rng, 0.9);
                float_store fast = copy_of(start), slow = copy_of(start);
                crimmins_speckle_removal(fast, bkgr, roi, iterations);
                plain::crimmins(slow, bkgr, roi, iterations);
                EXPECT_TRUE(same_bits(fast, slow)) << s.nx << "x" << s.ny;
            }
}

TEST(CrimminsSpeckleRemoval_Values, land_on_the_levels_of_the_input_range) {
    std::mt19937 rng(24);
    const int nx = 31, ny = 17;
    const float_store start = samples::random_image(nx, ny, rng, -3.0f, 250.0f);
    const bool_store bkgr = samples::random_mask(nx, ny, rng, 0.2);
    const bool_store roi = samples::random_mask(nx, ny, rng, 0.9);
    float_store f = copy_of(start);
    crimmins_speckle_removal(f, bkgr, roi, 3);
    // Recomputes the range from the processed pixels alone, as extremes under the background or
    // outside the ROI must not stretch the levels.
    float lo = 1e30f, hi = -1e30f;
    algo::for_processed(start, bkgr, roi, [&](float v, int, int) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    });
    const float range = hi - lo;
    std::vector<float> grid;
    for (int k = 0; k < 256; ++k)
        grid.push_back(float(k) / 255 * range + lo);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!algo::processed(bkgr(x, y), roi(x, y))) {
                // Excluded pixels keep their input value and needn't lie on a level.
                EXPECT_EQ(f(x, y), start(x, y)) << x << "," << y;
                continue;
            }
            EXPECT_GE(f(x, y), lo);
            EXPECT_LE(f(x, y), hi);
            EXPECT_NE(std::find(grid.begin(), grid.end(), f(x, y)), grid.end()) << x << "," << y;
        }
}

TEST(CrimminsSpeckleRemoval_Values, degenerate_input_changes_nothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(25);
    const float_store noisy = samples::random_image(9, 7, rng);
    struct Case {
        std::string name;
        float_store data;
        bool background, roi;
        int iterations;
    };
    std::vector<Case> cases;
    cases.push_back({"constant", samples::filled(9, 7, 3.5f), false, true, 5});
    cases.push_back({"all background", copy_of(noisy), true, true, 5});
    cases.push_back({"empty ROI", copy_of(noisy), false, false, 5});
    cases.push_back({"iterations 0", copy_of(noisy), false, true, 0});
    cases.push_back({"iterations -1", copy_of(noisy), false, true, -1});
    float_store infinite = copy_of(noisy);
    infinite(3, 3) = inf;
    // Copied because the same image is changed to -inf for the next case, and both cases need
    // their own data.
    cases.push_back({"infinite range", copy_of(infinite), false, true, 2});
    infinite(3, 3) = -inf;
    cases.push_back({"infinite range below", copy_of(infinite), false, true, 2});
    cases.push_back({"nothing but NaN", samples::filled(9, 7, nan), false, true, 2});
    // The bounds start at +-1e30: one value beyond leaves no levels to spread.
    cases.push_back({"one value above 1e30", samples::filled(9, 7, 3e30f), false, true, 2});
    cases.push_back({"one value below -1e30", samples::filled(9, 7, -3e30f), false, true, 2});
    // Not const, since the routine writes into c.data. The comparison is by bits because NaN is
    // unequal to itself, so a test with == would fail on the NaN case.
    for (Case &c : cases) {
        const float_store start = copy_of(c.data);
        crimmins_speckle_removal(c.data, samples::filled(9, 7, c.background),
                                 samples::filled(9, 7, c.roi), c.iterations);
        EXPECT_TRUE(same_bits(c.data, start)) << c.name;
    }
}

TEST(CrimminsSpeckleRemoval_Values, excluded_neighbours_pull_processed_pixels_down) {
    // Kept as designed: a background pixel joins the sweeps at level 0.
    float_store f = samples::filled(7, 7, 100.0f);
    // Without this pixel the range would be zero, and a constant image comes back unchanged.
    f(0, 0) = 0.0f; // the processed range is 0 to 100
    bool_store bkgr = samples::filled(7, 7, false);
    bkgr(3, 3) = true;
    crimmins_speckle_removal(f, bkgr, samples::filled(7, 7, true), 1);
    // The background pixel itself keeps its value, though it took part in the sweeps at level 0.
    EXPECT_EQ(f(3, 3), 100.0f);
    // One iteration can take a neighbour down by one level of 255, from 100 to about 99.6, so the
    // test asks for less than 100 and no fixed amount.
    EXPECT_LT(f(2, 3), 100.0f);
    EXPECT_LT(f(4, 3), 100.0f);
}

TEST(CrimminsSpeckleRemoval_Values, masks_of_other_sizes_throw_before_any_change) {
    std::mt19937 rng(26);
    const float_store start = samples::random_image(6, 5, rng);
    float_store f = copy_of(start);
    // The background mask is one column too wide here, and in the second call the ROI is one row
    // short, so both masks are shown to be checked.
    EXPECT_THROW(
        crimmins_speckle_removal(f, samples::filled(7, 5, false), samples::filled(6, 5, true), 1),
        qor::DimError);
    EXPECT_THROW(
        crimmins_speckle_removal(f, samples::filled(6, 5, false), samples::filled(6, 4, true), 1),
        qor::DimError);
    EXPECT_TRUE(same_bits(f, start));
}
