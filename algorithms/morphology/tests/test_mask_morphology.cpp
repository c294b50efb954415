/*
 * Tests in-place operations on boolean masks: wiping enclosed regions, growing one value, opening
 * and closing, and a majority filter. One test sweeps a table of settings and compares every
 * routine with its plain reference on random masks. The others fix single rules with small drawn
 * masks, such as how pixels beyond the edge count, what happens at a tie and when a setting has no
 * effect. Opening and closing are also checked against the sequence of growths they stand for.
 */
#include "algorithms/morphology/mask_morphology.h"

#include "plain_mask_morphology.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using samples::copy_of;
using samples::drawing;
using samples::drawn;
using samples::filled;
using samples::same_bits;

namespace {

using call = std::function<void(bool_store &)>;

// One routine with its settings already bound, beside the reference with the same settings. Both
// change the mask passed to them, so each needs its own copy.
struct Routine {
    std::string name;
    call fast, plain;
};

// Builds the settings once so that the test can reuse them for each mask. Wiping gives 2 * 6 * 2 =
// 24 entries; each of the 3 * 5 * 3 = 45 settings below adds two dilations, four open-close kinds
// and one majority filter, so 339 in all.
std::vector<Routine> every_setting() {
    std::vector<Routine> all;
    auto add = [&](std::string name, call fast, call slow) {
        all.push_back({std::move(name), std::move(fast), std::move(slow)});
    };
    for (bool v : {true, false})
        for (int d : {1, 2, 3, 5, 9, 45})
            for (int it : {1, 2}) {
                const std::string args =
                    std::to_string(v) + " " + std::to_string(it) + " " + std::to_string(d);
                // The lambdas capture by value because they run after these loops have ended;
                // references to v, it and d would dangle.
                add(
                    "wipe " + args, [=](auto &m) { wipe_closed_regions(m, v, it, d); },
                    [=](auto &m) { plain::wipe_closed_regions(m, v, it, d); });
            }
    // Type 6, kind 3, zero iterations and diameter 1 are included on purpose, so that settings at
    // or past the limits are also compared with the reference.
    for (int type : {8, 4, 6})
        for (int d : {1, 2, 3, 5, 8})
            for (int it : {0, 1, 3}) {
                const std::string args =
                    std::to_string(type) + " " + std::to_string(it) + " " + std::to_string(d);
                for (bool v : {true, false})
                    add(
                        "dilate " + std::to_string(v) + " " + args,
                        [=](auto &m) { mask_dilate(m, v, type, it, d); },
                        [=](auto &m) { plain::mask_dilate(m, v, type, it, d); });
                for (int kind : {0, 1, 2, 3})
                    add(
                        "open close " + std::to_string(kind) + " " + args,
                        [=](auto &m) { mask_open_close(m, kind, type, it, d); },
                        [=](auto &m) { plain::mask_open_close(m, kind, type, it, d); });
                add(
                    "majority " + args, [=](auto &m) { mask_majority_filter(m, type, it, d); },
                    [=](auto &m) { plain::mask_majority_filter(m, type, it, d); });
            }
    return all;
}

bool_store mask_of(std::initializer_list<const char *> rows) {
    return drawn(rows);
}

} // namespace

TEST(MaskMorphology_Every, equals_the_plain_form_on_random_masks) {
    std::mt19937 rng(41);
    // Several sides are smaller than the largest diameters: on 3 x 5, a diameter of 45 reaches
    // past the image on all sides.
    const samples::shape shapes[] = {{3, 5}, {17, 11}, {33, 31}, {67, 9}, {8, 40}};
    const std::vector<Routine> routines = every_setting();
    for (const auto &s : shapes)
        for (double p : {0.03, 0.3, 0.6, 0.97}) {
            const bool_store start = samples::random_mask(s.nx, s.ny, rng, p);
            for (const Routine &r : routines) {
                bool_store fast = copy_of(start), slow = copy_of(start);
                r.fast(fast);
                r.plain(slow);
                // Stops at the first mismatch and prints the start and both results, which is
                // enough to replay the case by hand.
                ASSERT_TRUE(same_bits(fast, slow))
                    << r.name << " on " << s.nx << "x" << s.ny << " p " << p << "\n"
                    << drawing(start) << "\n"
                    << drawing(fast) << "\n"
                    << drawing(slow);
            }
        }
}

TEST(MaskMorphology_Dilate, far_reaches_equal_the_plain_form) {
    // Reaches of 128 rows and more take wider column counters.
    std::mt19937 rng(43);
    struct Case {
        int type, iterations, diameter;
    };
    // The total reach is the iterations times half the diameter: 127 * 1 stays just below 128, 128
    // * 1 meets it, and 70 * 2 = 140 passes it. A diameter of 257 reaches 128 in a single pass,
    // and 255 twice gives 2 * 127 = 254.
    const Case cases[] = {{8, 127, 3}, {8, 128, 3}, {8, 70, 5},
                          {8, 1, 257}, {4, 1, 257}, {4, 2, 255}};
    for (const Case &c : cases)
        for (bool v : {true, false}) {
            // The value that grows is kept rare, whichever it is, as a dense mask would become
            // uniform and hide errors in the reach.
            bool_store start = samples::random_mask(7, 301, rng, v ? 0.002 : 0.998);
            // Places at least two pixels of the growing value. From row 150 of 301, a reach of 128
            // ends inside the image on both sides, while row 10 makes it run over the top.
            start(3, 150) = start(0, 10) = v;
            bool_store fast = copy_of(start), slow = copy_of(start);
            mask_dilate(fast, v, c.type, c.iterations, c.diameter);
            plain::mask_dilate(slow, v, c.type, c.iterations, c.diameter);
            EXPECT_TRUE(same_bits(fast, slow))
                << c.type << " " << c.iterations << " " << c.diameter << " " << v;
        }
}

// A region goes when a square ring of pixels without the value surrounds it; half the diameter,
// rounded down, is the largest ring half-size R. Pixels beyond the image do not stop a wipe, so
// the lone pixel in the corner goes too. The pair at the right edge stays for R 1, because around
// either pixel the ring meets the other.
TEST(MaskMorphology_Wipe, clears_what_a_clear_ring_encloses) {
    struct Case {
        std::string name;
        bool value;
        int diameter;
        bool_store before, after;
    };
    std::vector<Case> cases;
    cases.push_back({"R 1: lone pixels", true, 3,
                     mask_of({"#......", "...#...", ".....##", "#......", "......#"}),
                     mask_of({".......", ".......", ".....##", ".......", "......."})});
    const bool_store block =
        mask_of({"........", "........", "...##...", "...##...", "........", "........"});
    // Diameter 2 gives R 1, and a ring around any pixel of the block crosses the block. Diameter 4
    // gives R 2: around (3, 2) the ring runs along columns 1 and 5 and rows 0 and 4, which are
    // clear.
    cases.push_back({"R 1: a 2 x 2 block stays", true, 2, copy_of(block), copy_of(block)});
    cases.push_back({"R 2: a 2 x 2 block goes", true, 4, copy_of(block), filled(8, 6, false)});
    cases.push_back({"a region on the edge goes", true, 5,
                     mask_of({"##.......", "##.......", ".........", ".........", "........."}),
                     filled(9, 5, false)});
    cases.push_back(
        {"value false fills small holes, not large false areas", false, 3,
         mask_of({"#######....", "###.###....", "#######....", "#######....", "#######...."}),
         mask_of({"#######....", "#######....", "#######....", "#######....", "#######...."})});
    for (Case &c : cases) {
        wipe_closed_regions(c.before, c.value, 1, c.diameter);
        EXPECT_EQ(drawing(c.before), drawing(c.after)) << c.name;
    }
}

// The block spans 10 to 50. Around its centre 30, half-size 20 puts the ring on the block itself,
// 21 would put it at 9 and 51, and 22 puts it at 8 and 52. Diameters 42 and 43 ask for 21, which
// is skipped, so the block stays; 44 and 45 reach 22 and clear it.
TEST(MaskMorphology_Wipe, skips_the_half_size_21) {
    // A 41 x 41 block needs the half-size 21 around its centre or more; the
    // half-sizes run 1 to 20, then 22.
    for (int diameter : {42, 43, 44, 45}) {
        bool_store m = filled(61, 61, false);
        for (int y = 10; y <= 50; ++y)
            for (int x = 10; x <= 50; ++x)
                m(x, y) = true;
        wipe_closed_regions(m, true, 1, diameter);
        EXPECT_EQ(mask_any_set(m), diameter < 44) << diameter;
    }
}

// Type 8 grows by a square and type 4 by a plus, here at diameter 3 or 5. Type 6, a half-size of 0
// and a mask that is already uniform change nothing.
TEST(MaskMorphology_Dilate, grows_by_the_element) {
    struct Case {
        std::string name;
        bool value;
        int type, diameter;
        bool_store before, after;
    };
    std::vector<Case> cases;
    const bool_store dot = mask_of({".....", ".....", "..#..", ".....", "....."});
    cases.push_back({"square", true, 8, 3, copy_of(dot),
                     mask_of({".....", ".###.", ".###.", ".###.", "....."})});
    cases.push_back(
        {"plus", true, 4, 3, copy_of(dot), mask_of({".....", "..#..", ".###.", "..#..", "....."})});
    cases.push_back({"wider square", true, 8, 5, copy_of(dot), filled(5, 5, true)});
    // Growing false spreads only from the false pixel at (4, 2). If pixels beyond the image
    // counted as false, the whole border would be eaten away.
    cases.push_back({"no erosion from outside", false, 8, 3,
                     mask_of({"#####", "#####", "####.", "#####", "#####"}),
                     mask_of({"#####", "###..", "###..", "###..", "#####"})});
    cases.push_back({"type 6", true, 6, 3, copy_of(dot), copy_of(dot)});
    cases.push_back({"R 0", true, 8, 1, copy_of(dot), copy_of(dot)});
    cases.push_back({"all false", true, 8, 3, filled(5, 5, false), filled(5, 5, false)});
    cases.push_back({"all true", false, 8, 3, filled(5, 5, true), filled(5, 5, true)});
    for (Case &c : cases) {
        mask_dilate(c.before, c.value, c.type, 1, c.diameter);
        EXPECT_EQ(drawing(c.before), drawing(c.after)) << c.name;
    }
}

// Each kind is a fixed order of growths of true and false, and an iteration repeats the whole
// sequence. Two iterations of kind 0 are therefore true, false, true, false, not two growths of
// each in a row, which would give other masks.
TEST(MaskMorphology_OpenClose, equals_its_growths) {
    std::mt19937 rng(42);
    struct Kind {
        int kind;
        std::vector<bool> growths;
    };
    // Kind 2 runs the sequence of kind 1 and then that of kind 0; kind 3 has no growths and must
    // leave the mask as it was.
    const Kind kinds[] = {
        {0, {true, false}}, {1, {false, true}}, {2, {false, true, true, false}}, {3, {}}};
    for (const Kind &k : kinds)
        for (int type : {8, 4})
            for (int iterations : {1, 2}) {
                const bool_store start = samples::random_mask(37, 23, rng, 0.4);
                bool_store m = copy_of(start), direct = copy_of(start);
                mask_open_close(m, k.kind, type, iterations, 5);
                for (int i = 0; i < iterations; ++i)
                    for (bool v : k.growths)
                        mask_dilate(direct, v, type, 1, 5);
                EXPECT_TRUE(same_bits(m, direct)) << k.kind << " type " << type;
            }
}

TEST(MaskMorphology_OpenClose, stops_growing_once_uniform) {
    // Growing the true pixels fills the mask; the false ones cannot grow back.
    bool_store m = mask_of({"....", ".#..", "...."});
    // Diameter 5 reaches two pixels, so the pixel at (1, 1) covers all of the 4 x 3 mask in the
    // first growth. No false pixel is left to grow back, and the remaining iterations change
    // nothing.
    mask_open_close(m, 0, 8, 3, 5);
    EXPECT_EQ(drawing(m), drawing(filled(4, 3, true)));
    bool_store uniform = filled(4, 3, false);
    mask_open_close(uniform, 0, 8, 1, 3);
    EXPECT_EQ(drawing(uniform), drawing(filled(4, 3, false)));
}

// A pixel takes the value held by more than half of its neighbours and keeps its own at a tie.
// Positions beyond the image count as false: the corner (0, 0) has three true of eight and is
// cleared, while (0, 2) on the edge has five and stays.
TEST(MaskMorphology_Majority, follows_the_majority_of_the_copy) {
    struct Case {
        std::string name;
        int type;
        bool_store mask;
        int x, y;
        bool after;
    };
    const bool_store area = mask_of({"######......", "######......", "######......", "###.##..#...",
                                     "######......", "######......"});
    // (1, 1) turns true, but (2, 2) counts it as false: four of eight either way.
    const bool_store copied = mask_of({"###..", "#.##.", ".#.#.", ".....", "....."});
    const bool_store plus = mask_of({".....", ".##..", ".#...", "....."});
    std::vector<Case> cases;
    cases.push_back({"a lone false pixel is set", 8, copy_of(area), 3, 3, true});
    cases.push_back({"a lone true pixel is cleared", 8, copy_of(area), 8, 3, false});
    cases.push_back({"the margin is false: a corner loses", 8, copy_of(area), 0, 0, false});
    cases.push_back({"an edge pixel keeps five of eight", 8, copy_of(area), 0, 2, true});
    cases.push_back({"five of eight", 8, copy_of(copied), 1, 1, true});
    // The four true neighbours are (2, 1), (3, 1), (1, 2) and (3, 2), a tie, so the pixel stays
    // false. A filter that read its own output would find (1, 1) already set, count five and turn
    // it true.
    cases.push_back({"four of eight keep false", 8, copy_of(copied), 2, 2, false});
    cases.push_back({"four of eight keep true", 8, copy_of(copied), 2, 1, true});
    // Type 4 counts the four direct neighbours. Both (1, 1) and (2, 2) have two true ones and keep
    // opposite values, which shows that a tie favours neither; (2, 1) has only its left neighbour
    // and is cleared.
    cases.push_back({"two of four keep true", 4, copy_of(plus), 1, 1, true});
    cases.push_back({"two of four keep false", 4, copy_of(plus), 2, 2, false});
    cases.push_back({"one of four", 4, copy_of(plus), 2, 1, false});
    for (Case &c : cases) {
        // One iteration at diameter 3 looks at the direct surroundings only, and each case checks
        // the single pixel it names.
        mask_majority_filter(c.mask, c.type, 1, 3);
        EXPECT_EQ(c.mask(c.x, c.y), c.after) << c.name;
    }
}
