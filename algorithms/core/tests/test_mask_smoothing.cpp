/*
 * Checks the smoothing of a mask M inside a second mask O, where pixels are cleared or set
 * according to how many of their neighbours lie outside M, pass after pass until nothing changes.
 * A slow reference visits every pixel in each pass; hand-drawn tables pin down both it and the
 * fast functions, and random masks then compare the two bit by bit. The combined background
 * smoothing, its inverted form and mismatched sizes are covered as well.
 */
#include "algorithms/core/mask_smoothing.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The plain form: each pass copies the snapshot and visits every pixel.
void plain_by_neighbours(bool_store& m, const bool_store& o, int k, bool clear) {
    const int nx = m.size[0], ny = m.size[1];
    // Without this return a negative k would clear everything in O, as every count d is at least
    // k.
    if (k < 0)
        return;
    // Pixels change in one direction only, so each repeated pass has used up at least one
    // candidate and the loop must end.
    for (;;) {
        // Counts are taken from the state at the start of the pass, so a change made now affects
        // its neighbours only in the next pass and the scan order does not matter.
        bool_store outside(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                outside(x, y) = !m(x, y);
        bool changed = false;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // Only pixels in O that still hold the value to be changed are candidates: set
                // ones when clearing, clear ones when filling.
                if (!o(x, y) || m(x, y) != clear)
                    continue;
                // Counts up to 8 neighbours that are outside M but in O. Positions beyond the
                // image add nothing, and inside() has to come first because it guards the reads
                // after it.
                int d = 0;
                for (int j = y - 1; j <= y + 1; ++j)
                    for (int i = x - 1; i <= x + 1; ++i)
                        if ((i != x || j != y) && m.inside(i, j) && outside(i, j) && o(i, j))
                            ++d;
                const bool border = x == 0 || x == nx - 1 || y == 0 || y == ny - 1;
                const bool corner = (x == 0 || x == nx - 1) && (y == 0 || y == ny - 1);
                // A border pixel has at most 5 neighbours and a corner 3, so their thresholds are
                // lower, but not below 0. For k = 5 they are b = 2 and c = 0: clearing takes 5
                // outside neighbours in the interior, 2 on the border and 1 in a corner.
                const int b = std::max(k - 3, 0), c = std::max(k - 5, 0);
                const bool change = clear ? d >= k || (border && d >= b) || (corner && d > c)
                                          : d <= k || (border && d <= b) || (corner && d <= c);
                if (change) {
                    m(x, y) = !clear;
                    changed = true;
                }
            }
        if (!changed)
            return;
    }
}

// The order matters: the fill with 2 works on what the clearing with 5 has left.
void plain_background_smooth(bool_store& bkgr, const bool_store& roi) {
    plain_by_neighbours(bkgr, roi, 5, true);
    plain_by_neighbours(bkgr, roi, 2, false);
}

TEST(Algorithms_MaskClearByNeighbours, k_zero_clears_all_of_m_inside_o_and_nothing_outside) {
    std::mt19937 rng(3);
    for (auto [nx, ny] : samples::odd_shapes) {
        bool_store m = samples::random_mask(nx, ny, rng);
        const bool_store before = samples::copy_of(m);
        const bool_store o = samples::random_mask(nx, ny, rng);
        mask_clear_by_neighbours(m, o, 0);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                EXPECT_EQ(m(x, y), before(x, y) && !o(x, y)) << x << ", " << y;
    }
}

// The drawings hold one string per row with # for a set pixel; clear selects clearing or filling.
struct outline_case {
    const char* what;
    bool clear;
    int k;
    std::initializer_list<const char*> m, o, expected;
};

// For filling with k = 2, two adjacent holes see one outside neighbour each and close. A corner of
// the 3 x 3 hole sees three, its other pixels see more, so no pass can start on it.
const outline_case outline_cases[] = {
    // A lone pixel inside (8 outside neighbours), one on the border (5) and one
    // in a corner (3): interior needs k, border k - 3, corner more than k - 5.
    {"k 7 clears all three",
     true,
     7,
     {".....", ".....", "#.#..", ".....", "....#"},
     {"#####", "#####", "#####", "#####", "#####"},
     {".....", ".....", ".....", ".....", "....."}},
    {"k 8 keeps the corner",
     true,
     8,
     {".....", ".....", "#.#..", ".....", "....#"},
     {"#####", "#####", "#####", "#####", "#####"},
     {".....", ".....", ".....", ".....", "....#"}},
    {"k 9 keeps all three",
     true,
     9,
     {".....", ".....", "#.#..", ".....", "....#"},
     {"#####", "#####", "#####", "#####", "#####"},
     {".....", ".....", "#.#..", ".....", "....#"}},
    // Pass 1 clears the top corners (one outside neighbour is enough there), pass 2
    // the border pixels below them (two); (1, 1) with four stays.
    {"corner, then border",
     true,
     5,
     {"#...#", "#####", "#####", "#####", "#####"},
     {"#####", "#####", "#####", "#####", "#####"},
     {".....", ".###.", "#####", "#####", "#####"}},
    // Neighbours outside O do not count, and M outside O stays.
    {"outside O",
     true,
     5,
     {"#.#.#", "#####", "#####", "#####", "#####"},
     {"#...#", "#####", "#####", "#####", "#####"},
     {"#.#.#", "#####", "#####", "#####", "#####"}},
    {"negative k does nothing",
     true,
     -1,
     {".....", ".....", "..#..", ".....", "....."},
     {"#####", "#####", "#####", "#####", "#####"},
     {".....", ".....", "..#..", ".....", "....."}},
    {"holes with at most k outside neighbours fill",
     false,
     2,
     {"#####", "#.###", "#####", "#..##", "#####"},
     {"#####", "#####", "#####", "#####", "#####"},
     {"#####", "#####", "#####", "#####", "#####"}},
    {"a 3 x 3 hole stays",
     false,
     2,
     {"#####", "#...#", "#...#", "#...#", "#####"},
     {"#####", "#####", "#####", "#####", "#####"},
     {"#####", "#...#", "#...#", "#...#", "#####"}},
    {"a hole outside O stays",
     false,
     2,
     {"#####", "#.###", "#####", "#####", "####."},
     {"#####", "#.###", "#####", "#####", "#####"},
     {"#####", "#.###", "#####", "#####", "#####"}},
};

TEST(Algorithms_MaskClearByNeighbours, hand_made_tables) {
    for (const auto& c : outline_cases) {
        SCOPED_TRACE(c.what);
        bool_store m = samples::drawn(c.m), plain = samples::drawn(c.m);
        const bool_store o = samples::drawn(c.o);
        (c.clear ? mask_clear_by_neighbours : mask_set_by_neighbours)(m, o, c.k);
        // The reference runs through the same tables, so the random comparison below rests on a
        // form that was itself checked by hand.
        plain_by_neighbours(plain, o, c.k, c.clear);
        EXPECT_EQ(samples::drawing(m), samples::drawing(samples::drawn(c.expected)));
        EXPECT_EQ(samples::drawing(plain), samples::drawing(samples::drawn(c.expected)));
    }
}

TEST(Algorithms_MaskClearByNeighbours, fast_forms_equal_plain_forms_on_random_masks) {
    std::mt19937 rng(17);
    // The range of k includes -1, which must do nothing, and 9, more than the 8 neighbours a pixel
    // can have.
    std::uniform_int_distribution<int> side(1, 41), k_of(-1, 9);
    std::uniform_real_distribution<double> density(0.05, 0.95);
    for (int round = 0; round < 200; ++round) {
        int nx = side(rng), ny = side(rng);
        if (round % 10 == 0)
            nx = 1; // 1 x n
        if (round % 10 == 1)
            ny = 1;
        // Single pixels are drawn too: such a pixel is border and corner at once and has no
        // neighbours.
        if (round % 50 == 2)
            nx = ny = 1;
        // Setting the lowest bit turns an even side into the next odd one, 40 into 41, and leaves
        // the forced 1 as it is.
        nx |= 1, ny |= 1; // odd sizes
        const int k = k_of(rng);
        SCOPED_TRACE(testing::Message() << nx << " x " << ny << " k " << k << " round " << round);
        const bool_store m0 = samples::random_mask(nx, ny, rng, density(rng));
        // Every third round asks for a density of 1.0 for O, the others for 0.9, which leaves gaps
        // whose pixels neither change nor count.
        const bool_store o = samples::random_mask(nx, ny, rng, round % 3 ? 0.9 : 1.0);
        for (bool clear : {true, false}) {
            bool_store fast = samples::copy_of(m0), plain = samples::copy_of(m0);
            (clear ? mask_clear_by_neighbours : mask_set_by_neighbours)(fast, o, k);
            plain_by_neighbours(plain, o, k, clear);
            ASSERT_TRUE(samples::same_bits(fast, plain)) << "clear " << clear;
        }
        bool_store fast = samples::copy_of(m0), plain = samples::copy_of(m0);
        background_smooth(fast, o);
        plain_background_smooth(plain, o);
        ASSERT_TRUE(samples::same_bits(fast, plain));

        fast = m0;
        plain = m0;
        // The inverted form must give the same as inverting the mask, smoothing it and inverting
        // it back, which the reference does step by step.
        background_smooth_inverted(fast, o);
        invert_mask(plain);
        plain_background_smooth(plain, o);
        invert_mask(plain);
        ASSERT_TRUE(samples::same_bits(fast, plain));
    }
}

TEST(Algorithms_MaskClearByNeighbours, empty_and_mismatched_masks_are_left_alone) {
    bool_store empty, m = samples::filled(3, 3, true);
    // One row more than m has. With k = 0 a matching O would clear all of m, so a mask that is
    // still full proves the call left it alone.
    const bool_store o = samples::filled(3, 4, true);
    mask_clear_by_neighbours(empty, empty, 0);
    mask_clear_by_neighbours(m, o, 0);
    background_smooth(m, o);
    EXPECT_FALSE(mask_any_clear(m));
}

} // namespace
