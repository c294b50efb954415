/*
 * Checks the fill, mending and spreading routines against slow reference forms and against results
 * drawn by hand. In these masks true, drawn as '#', is background, and the routines turn
 * background pixels into non-background ones in place. The table from routines() pairs a fast call
 * with its reference and its inverted form under one signature, so the broad tests loop over the
 * same parameter sets. Those tests run the forms on separate copies of one start mask and compare
 * them bit by bit. Further tests cover exact reach, ROI limits, odd radii, refused connectivity,
 * mismatched sizes and very small images.
 */
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/binary_fill.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

using samples::copy_of;
using samples::drawing;
using samples::drawn;
using samples::filled;
using samples::random_mask;
using samples::same_bits;

namespace {

// The three routines pixel by pixel, reading a negated copy taken at the start
// of each pass.
namespace plain {

// Returns a separate mask in which true means non-background. Because it is a snapshot, pixels
// changed during a pass can't act as sources within that same pass, and the scan order has no
// effect on the result.
bool_store negation(const bool_store &m) {
    bool_store w = copy_of(m);
    for (std::uint64_t k = 0; k < w.count; ++k)
        w.data[k] = !w.data[k];
    return w;
}

// Must be tested before a mask is read at a computed position, since the loops below step past the
// borders; the callers rely on && or an else branch for that order.
bool inside(const bool_store &m, int x, int y) {
    return x >= 0 && y >= 0 && x < m.size[0] && y < m.size[1];
}

// Clears each background pixel of the ROI that lies within radius of a non-background pixel of the
// ROI. Distance is measured straight, so pixels outside the ROI don't block the reach, unlike in
// spreading().
void fill(bool_store &m, const bool_store &roi, float radius) {
    const bool_store w = negation(m);
    // Half width of the search window, rounded to nearest; the distance test below decides. Radius
    // 1.5 gives r = 2, where a diagonal at 1.414 passes and a pixel two steps away fails. Radius
    // -1 gives int(-0.5) = 0, so the window holds just the source itself.
    const int r = int(double(radius) + 0.5);
    for (int y = 0; y < m.size[1]; ++y)
        for (int x = 0; x < m.size[0]; ++x) {
            // w is true for non-background, so this leaves the pixels that were sources when the
            // call began.
            if (!roi(x, y) || !w(x, y))
                continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (inside(m, qx, qy) && roi(qx, qy) && !w(qx, qy) &&
                        radius >= std::sqrt(float(dx * dx + dy * dy)))
                        m(qx, qy) = false;
                }
        }
}

// Turns a background pixel into non-background when enough non-background pixels lie on a line
// through it. A line holds h positions on both sides of the pixel, and more than h of these 2h
// must be non-background. Lengths 2 and 3 both give h = 1, where both neighbours are needed. The
// ROI plays no part.
void mending(bool_store &m, int length, int iterations) {
    const int h = length / 2;
    // Row, column, rising diagonal and falling diagonal. One step per line is enough because j
    // runs from -h to h and so covers both sides.
    const int dirs[4][2] = {{-1, 0}, {0, -1}, {1, -1}, {-1, -1}};
    for (int it = 0; it < iterations; ++it) {
        // Taken anew for each iteration, so pixels closed in one pass count as neighbours in the
        // next one but not earlier.
        const bool_store w = negation(m);
        for (int y = 0; y < m.size[1]; ++y)
            for (int x = 0; x < m.size[0]; ++x) {
                if (w(x, y))
                    continue;
                for (const auto &d : dirs) {
                    int limit = h, count = 0;
                    for (int j = -h; j <= h; ++j) {
                        if (j == 0)
                            continue;
                        const int qx = x + j * d[0], qy = y + j * d[1];
                        // A position outside the image lowers the limit by one instead of counting
                        // as background. With h = 1 at a border the limit falls to 0, and a single
                        // non-background neighbour then suffices. If both positions are outside,
                        // count stays 0 and the pixel stays too.
                        if (!inside(m, qx, qy))
                            limit = std::max(0, limit - 1);
                        else
                            count += w(qx, qy);
                    }
                    if (count > limit) {
                        m(x, y) = false;
                        // One line that meets the limit settles the pixel; the other directions
                        // could not undo it.
                        break;
                    }
                }
            }
    }
}

// Grows the non-background by one step per iteration, for radius iterations. Both the source and
// the target must lie in the ROI, so growth has to find a path through it and can't jump a gap as
// fill() can.
void spreading(bool_store &m, const bool_store &roi, int radius, int connectivity) {
    for (int it = 0; it < radius; ++it) {
        // Without a fresh snapshot per step, a pixel set earlier in the scan would pass its growth
        // on at once, and one step could run along a whole row.
        const bool_store w = negation(m);
        for (int y = 0; y < m.size[1]; ++y)
            for (int x = 0; x < m.size[0]; ++x) {
                if (!roi(x, y) || !w(x, y))
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // For connectivity 4 this drops the diagonals and the centre. For other
                        // values the centre goes through as well, which does no harm since a
                        // source is already false.
                        if (connectivity == 4 && std::abs(dx) + std::abs(dy) != 1)
                            continue;
                        if (inside(m, x + dx, y + dy) && roi(x + dx, y + dy))
                            m(x + dx, y + dy) = false;
                    }
            }
    }
}

void negate(bool_store &m) {
    for (std::uint64_t k = 0; k < m.count; ++k)
        m.data[k] = !m.data[k];
}

} // namespace plain

// A background mask with one non-background pixel at its centre.
bool_store one_hole(int n) {
    // For the odd sizes used here n / 2 is the exact centre, for example (4, 4) in a 9 x 9 mask,
    // so the reach is the same to all sides.
    bool_store m = filled(n, n, true);
    m(n / 2, n / 2) = false;
    return m;
}

int non_background(const bool_store &m) {
    int k = 0;
    for (std::uint64_t i = 0; i < m.count; ++i)
        k += !m.data[i];
    return k;
}

// One parameter set in three forms. All take the mask to change and the ROI, even where a routine
// has no use for the ROI, so that the tests can call them alike.
struct Routine {
    std::string name;
    std::function<void(bool_store &, const bool_store &)> fast, plain, inverted;
};

// The lambdas capture by value because they are called after the loop variables have gone out of
// scope. The names matter too: two tests recognise mending by its prefix and treat it apart, as it
// ignores the ROI.
std::vector<Routine> routines() {
    std::vector<Routine> all;
    for (float r : {0.4f, 1.0f, 1.5f, 2.3f, 4.0f, 7.5f})
        all.push_back({"fill " + std::to_string(r),
                       [=](bool_store &m, const bool_store &roi) { binary_fill_4conn(m, roi, r); },
                       [=](bool_store &m, const bool_store &roi) { plain::fill(m, roi, r); },
                       [=](bool_store &m, const bool_store &roi) {
                           binary_fill_4conn_inverted(m, roi, r);
                       }});
    for (int length : {2, 3, 5, 9})
        for (int iterations : {1, 3})
            all.push_back({"mending " + std::to_string(length) + " x " + std::to_string(iterations),
                           [=](bool_store &m, const bool_store &) {
                               binary_mending(m, length, iterations);
                           },
                           [=](bool_store &m, const bool_store &) {
                               plain::mending(m, length, iterations);
                           },
                           [=](bool_store &m, const bool_store &) {
                               binary_mending_inverted(m, length, iterations);
                           }});
    for (int connectivity : {4, 8})
        for (int radius : {1, 3})
            all.push_back({"spreading " + std::to_string(radius) + " c " +
                               std::to_string(connectivity),
                           [=](bool_store &m, const bool_store &roi) {
                               binary_spreading(m, roi, radius, connectivity);
                           },
                           [=](bool_store &m, const bool_store &roi) {
                               plain::spreading(m, roi, radius, connectivity);
                           },
                           [=](bool_store &m, const bool_store &roi) {
                               binary_spreading_inverted(m, roi, radius, connectivity);
                           }});
    return all;
}

} // namespace

TEST(BinaryFill_Fill, radius_reaches_the_disc) {
    struct Case {
        float radius;
        int reached; // non-background pixels after the fill, the source included
    };
    // The counts are grid points within the radius: 1.4 misses the diagonals at 1.4142 and keeps
    // 5, while 2.3 takes in the knight's moves at 2.236 and gets 21. The 9 x 9 mask leaves four
    // pixels around the centre, so no disc is cut off.
    const Case cases[] = {{0.4f, 1},  {1.0f, 5},  {1.4f, 5},  {1.5f, 9},
                          {2.0f, 13}, {2.3f, 21}, {-1.0f, 1}, {0.0f, 1}};
    for (const Case &c : cases) {
        bool_store m = one_hole(9);
        binary_fill_4conn(m, filled(9, 9, true), c.radius);
        EXPECT_EQ(non_background(m), c.reached) << c.radius << "\n" << drawing(m);
    }
    // Radius 1.5 takes the diagonals (R = 2) but not the pixels two steps away.
    bool_store m = one_hole(9);
    binary_fill_4conn(m, filled(9, 9, true), 1.5f);
    EXPECT_FALSE(m(3, 3));
    EXPECT_TRUE(m(6, 4));
    EXPECT_TRUE(m(4, 2));
}

TEST(BinaryFill_Fill, roi_bounds_sources_and_targets) {
    // Column 3 lies outside the ROI: it never changes, and the non-background
    // pixel at (6, 2) outside the ROI is no source.
    const bool_store start = drawn({"########", "########", "#.####.#", "########", "########"});
    bool_store roi = filled(8, 5, true);
    for (int y = 0; y < 5; ++y)
        roi(3, y) = false;
    roi(6, 2) = false;
    bool_store m = copy_of(start);
    binary_fill_4conn(m, roi, 2.0f);
    const bool_store expected =
        drawn({"#.######", "...#####", "...###.#", "...#####", "#.######"});
    // The source at (1, 2) reaches its disc of radius 2 except column 3.
    EXPECT_EQ(drawing(m), drawing(expected));
}

TEST(BinaryFill_Every, equals_plain_form_on_random_masks) {
    std::mt19937 rng(31);
    // The lower ROI density leaves holes in the ROI for p 0.9 and 0.5. All routines start from the
    // same pair of masks, so a failure can be traced to the routine named in the message.
    for (const samples::shape s : samples::odd_shapes)
        for (double p : {0.9, 0.5, 0.99}) {
            const bool_store start = random_mask(s.nx, s.ny, rng, p);
            // A full ROI takes the growth's direct way.
            const bool_store roi = random_mask(s.nx, s.ny, rng, p == 0.99 ? 1.0 : 0.8);
            for (const Routine &r : routines()) {
                bool_store fast = copy_of(start), slow = copy_of(start);
                r.fast(fast, roi);
                r.plain(slow, roi);
                EXPECT_TRUE(same_bits(fast, slow))
                    << r.name << " on " << s.nx << "x" << s.ny << "\n"
                    << drawing(fast) << "\n"
                    << drawing(slow);
            }
        }
}

TEST(BinaryFill_Every, inverted_form_is_negate_plain_negate) {
    std::mt19937 rng(32);
    for (const samples::shape s : {samples::shape{1, 1}, {7, 5}, {17, 11}})
        for (double p : {0.9, 0.5, 0.1}) {
            const bool_store start = random_mask(s.nx, s.ny, rng, p);
            const bool_store roi = random_mask(s.nx, s.ny, rng, 0.8);
            for (const Routine &r : routines()) {
                bool_store inverted = copy_of(start), expected = copy_of(start);
                r.inverted(inverted, roi);
                // The reference is built from the plain form: negate, run, negate back. That ties
                // the inverted form to the same definition without a second reference.
                plain::negate(expected);
                r.plain(expected, roi);
                plain::negate(expected);
                EXPECT_TRUE(same_bits(inverted, expected)) << r.name;
            }
        }
}

TEST(BinaryFill_Every, uniform_masks_stay) {
    // No background, or all background inside the ROI (outside it anything):
    // the plain forms change nothing; the inverted forms of the opposite mask
    // neither.
    bool_store half_roi = filled(9, 7, true);
    for (int y = 0; y < 7; ++y)
        for (int x = 5; x < 9; ++x)
            half_roi(x, y) = false;
    bool_store background_in_roi = filled(9, 7, true);
    // The one non-background pixel sits in column 7, and half_roi ends at column 4, so it must not
    // act as a source.
    background_in_roi(7, 3) = false;
    const bool_store clear = filled(9, 7, false), full = filled(9, 7, true);
    for (const Routine &r : routines()) {
        // The cast gives both list elements the same pointer type, which deducing the type of the
        // braced list requires.
        for (const bool_store *start : {&clear, static_cast<const bool_store *>(&background_in_roi)}) {
            bool_store m = copy_of(*start);
            const bool mending = r.name.rfind("mending", 0) == 0;
            // With length 3, pixel (8, 3) has one position outside the image and the
            // non-background pixel (7, 3) on the other side, so count 1 exceeds limit 0 and
            // mending would change the mask.
            if (mending && start != &clear)
                continue; // mending ignores the ROI
            r.fast(m, half_roi);
            EXPECT_TRUE(same_bits(m, *start)) << r.name;
        }
        bool_store m = copy_of(full);
        r.inverted(m, filled(9, 7, true));
        EXPECT_TRUE(same_bits(m, full)) << r.name << " inverted";
    }
}

TEST(BinaryFill_Fill, radius_not_finite_changes_nothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The finite -0.6 belongs here because it rounds to a window of 0. The results are compared
    // with the start mask and not with plain::fill, whose conversion to int is undefined for NaN
    // and infinity.
    for (float r : {nan, inf, -inf, -0.6f}) {
        bool_store m = one_hole(7), n = one_hole(7);
        binary_fill_4conn(m, filled(7, 7, true), r);
        binary_fill_4conn_inverted(n, filled(7, 7, true), r);
        EXPECT_TRUE(same_bits(m, one_hole(7))) << r;
        EXPECT_TRUE(same_bits(n, one_hole(7))) << r;
    }
    // A huge finite radius reaches the whole ROI.
    bool_store m = one_hole(7);
    binary_fill_4conn(m, filled(7, 7, true), 1e30f);
    EXPECT_EQ(non_background(m), 49);
}

TEST(BinaryFill_Spreading, grows_a_diamond_or_a_square) {
    struct Case {
        int radius, connectivity, reached;
    };
    // Connectivity 4 gives a diamond of 2r(r + 1) + 1 pixels, 13 for radius 2; connectivity 8
    // gives a square of (2r + 1) squared, 25 for radius 2. Radius 0 leaves the source alone.
    const Case cases[] = {{1, 4, 5}, {2, 4, 13}, {3, 4, 25}, {1, 8, 9}, {2, 8, 25}, {0, 8, 1}};
    for (const Case &c : cases) {
        bool_store m = one_hole(11);
        binary_spreading(m, filled(11, 11, true), c.radius, c.connectivity);
        EXPECT_EQ(non_background(m), c.reached) << c.radius << " " << c.connectivity;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x) {
                const int dx = std::abs(x - 5), dy = std::abs(y - 5);
                // City-block distance for the diamond and the larger of the two offsets for the
                // square. A pixel stays background exactly when this distance exceeds the radius.
                const int d = c.connectivity == 4 ? dx + dy : std::max(dx, dy);
                EXPECT_EQ(m(x, y), d > c.radius) << x << "," << y;
            }
    }
}

TEST(BinaryFill_Spreading, grows_only_through_the_roi) {
    // A wall outside the ROI with a gap in the last row: the growth goes round.
    const bool_store roi = drawn({"###.###", "###.###", "###.###", "###.###", "#######"});
    bool_store m = filled(7, 5, true);
    m(1, 1) = false;
    // Seven steps from (1, 1): the gap at (3, 4) is reached after five, (4, 4) after six, and (5,
    // 4) and (4, 3) after seven. So (6, 4) is still background.
    binary_spreading(m, roi, 7, 4);
    const bool_store expected = drawn({"...####", "...####", "...####", "...#.##", "......#"});
    EXPECT_EQ(drawing(m), drawing(expected));
    // A wall from top to bottom stops it.
    bool_store wall = filled(7, 5, true);
    for (int y = 0; y < 5; ++y)
        wall(3, y) = false;
    bool_store n = filled(7, 5, true);
    n(0, 2) = false;
    // Nine steps would cross all seven columns if nothing stood in the way, and connectivity 8
    // shows that diagonal steps don't slip through the wall either.
    binary_spreading(n, wall, 9, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 3; x < 7; ++x)
            EXPECT_TRUE(n(x, y)) << x << "," << y;
}

TEST(BinaryFill_Spreading, other_connectivity_is_refused_once) {
    std::mt19937 rng(33);
    const bool_store start = random_mask(9, 8, rng, 0.6);
    for (bool inverted : {false, true}) {
        // Created inside the loop so that each form starts with an empty list of messages.
        message_recorder rec;
        bool_store m = copy_of(start);
        if (inverted)
            binary_spreading_inverted(m, filled(9, 8, true), 2, 5);
        else
            binary_spreading(m, filled(9, 8, true), 2, 5);
        // Comparing the whole list proves a single message, although two growth steps were asked
        // for.
        EXPECT_EQ(rec.texts, std::vector<std::string>{"Connectivity May be Only 4 or 8"});
        EXPECT_TRUE(same_bits(m, start));
        // Placed after the first check so that just the second call runs quietly; the count must
        // then stay at 1.
        algo::quiet_guard quiet;
        binary_spreading(m, filled(9, 8, true), 2, 0);
        EXPECT_EQ(rec.texts.size(), 1u);
    }
}

TEST(BinaryFill_Mending, closes_gaps_of_length_three) {
    struct Case {
        const char *name;
        std::initializer_list<const char *> start, expected;
    };
    // All cases use length 3, so a pixel needs both neighbours on one line. Except in the edge
    // case, the drawn pixels keep two pixels away from the border, where the lowered limit can't
    // interfere.
    const Case cases[] = {
        {"row gap", {"#######", "#######", "##.#.##", "#######", "#######"},
         {"#######", "#######", "##...##", "#######", "#######"}},
        {"column gap", {"#####", "#####", "##.##", "#####", "##.##", "#####", "#####"},
         {"#####", "#####", "##.##", "##.##", "##.##", "#####", "#####"}},
        {"rising diagonal",
         {"#######", "#######", "####.##", "#######", "##.####", "#######", "#######"},
         {"#######", "#######", "####.##", "###.###", "##.####", "#######", "#######"}},
        {"falling diagonal",
         {"#######", "#######", "##.####", "#######", "####.##", "#######", "#######"},
         {"#######", "#######", "##.####", "###.###", "####.##", "#######", "#######"}},
        {"one neighbour stays", {"#####", "#####", "##.##", "#####", "#####"},
         {"#####", "#####", "##.##", "#####", "#####"}},
        // At the edge the outside position lowers the limit to 0.
        {"edge", {"#####", "#####", "#####", "##.##", "#####"},
         {"#####", "#####", "#####", "##.##", "#...#"}},
    };
    for (const Case &c : cases) {
        bool_store m = drawn(c.start);
        binary_mending(m, 3, 1);
        EXPECT_EQ(drawing(m), drawing(drawn(c.expected))) << c.name;
    }
}

TEST(BinaryFill_Mending, long_lengths_reach_past_the_image) {
    // A length far beyond the image acts as one whose limit is 0 everywhere.
    std::mt19937 rng(34);
    const bool_store start = random_mask(6, 5, rng, 0.9);
    for (int length : {40, 1 << 30}) {
        bool_store fast = copy_of(start), slow = copy_of(start);
        binary_mending(fast, length, 2);
        // Length 40 already means h = 20, and at most 5 other positions of a line fall inside a 6
        // x 5 image. The 35 or more outside bring the limit to 0, so a greater length gives the
        // same mask, and the plain form is spared a billion steps per line.
        plain::mending(slow, std::min(length, 40), 2);
        EXPECT_TRUE(same_bits(fast, slow)) << length;
    }
}

TEST(BinaryFill_Every, masks_of_other_sizes_throw_before_any_change) {
    const bool_store start = one_hole(5);
    bool_store m = copy_of(start);
    // One row short. Mending is absent from the calls below because it takes no ROI.
    const bool_store roi = filled(5, 4, true);
    EXPECT_THROW(binary_fill_4conn(m, roi, 2), qor::DimError);
    EXPECT_THROW(binary_fill_4conn_inverted(m, roi, 2), qor::DimError);
    EXPECT_THROW(binary_spreading(m, roi, 2, 8), qor::DimError);
    EXPECT_THROW(binary_spreading_inverted(m, roi, 2, 8), qor::DimError);
    EXPECT_TRUE(same_bits(m, start));
}

TEST(BinaryFill_Every, tiny_shapes_and_empty_roi) {
    struct Case {
        int nx, ny;
        bool roi;
    };
    const Case cases[] = {{1, 1, true}, {1, 5, true}, {5, 1, true},
                          {2, 2, true}, {0, 0, true}, {4, 3, false}};
    std::mt19937 rng(35);
    for (const Case &c : cases) {
        const bool_store start = random_mask(c.nx, c.ny, rng, 0.5);
        const bool_store roi = filled(c.nx, c.ny, c.roi);
        for (const Routine &r : routines()) {
            bool_store fast = copy_of(start), slow = copy_of(start);
            r.fast(fast, roi);
            r.plain(slow, roi);
            EXPECT_TRUE(same_bits(fast, slow)) << r.name << " " << c.nx << "x" << c.ny;
            // With an empty ROI there are neither sources nor targets, so fill and spreading must
            // leave the mask as it was. Mending may still change it and is checked against its
            // plain form alone.
            if (!c.roi && r.name.rfind("mending", 0) != 0) {
                EXPECT_TRUE(same_bits(fast, start)) << r.name;
            }
        }
    }
}
