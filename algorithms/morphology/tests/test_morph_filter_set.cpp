/*
 * Tests the fourteen codes of morph_filter_set, its named entry functions and the two combined
 * filters. The shape of the element is read off by dilating a single pixel, and a small image with
 * a spike and a step has its result written out for every code. Further tests check how codes
 * build on each other, that masked pixels have no influence, and which diameters are refused. The
 * last group compares with plain_morph under one and three row workers, a global setting that has
 * to be reset afterwards. The filters work in place, so the tests run them on copies where they
 * still need the input.
 */
#include "algorithms/core/row_workers.h"
#include "algorithms/morphology/morph_filter_set.h"

#include "morphology_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace morph_test;

namespace {

// Rows of a store as text, the values separated by spaces.
std::vector<std::string> rows_of(const float_store &s) {
    // Values are cut to int, so this suits whole numbers only. A negative zero prints as 0, which
    // keeps the expected rows of the difference codes simple.
    std::vector<std::string> rows;
    for (int y = 0; y < s.size[1]; ++y) {
        std::string row;
        for (int x = 0; x < s.size[0]; ++x) {
            if (x)
                row += ' ';
            row += std::to_string(int(s(x, y)));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(MorphFilterSet_Element, spreads_one_pixel_to_the_disc) {
    struct Case {
        float diameter;
        int pixels;
        std::vector<int> half_widths; // per row of the disc, top to bottom
    };
    // The pixel count is the sum of 2w + 1 over the rows: for 4.0 that is 1 + 3 + 5 + 3 + 1 = 13.
    const Case cases[] = {
        {1.5f, 1, {0}},
        {2.0f, 5, {0, 1, 0}},
        {3.0f, 9, {1, 1, 1}},
        {4.0f, 13, {0, 1, 2, 1, 0}},
        {5.0f, 21, {1, 2, 2, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.diameter);
        // The centre (7, 7) leaves a margin of 7 pixels, so the discs with q up to 2 and the
        // checks one pixel beyond them stay inside the image.
        float_store f = image(15, 15);
        f(7, 7) = 1;
        const bool_store bkgr = mask(15, 15, false), roi = mask(15, 15, true);
        morph_filter_set(f, bkgr, roi, c.diameter, 1);
        int pixels = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x)
                pixels += f(x, y) == 1;
        EXPECT_EQ(pixels, c.pixels);
        // The number of rows is odd, so q is the disc's vertical reach and dy + q runs over the
        // whole list from the top row.
        const int q = int(c.half_widths.size()) / 2;
        for (int dy = -q; dy <= q; ++dy) {
            const int w = c.half_widths[dy + q];
            EXPECT_EQ(f(7 - w, 7 + dy), 1);
            EXPECT_EQ(f(7 + w, 7 + dy), 1);
            // Each row must end exactly at w. Together with the count above this pins down the
            // disc, not just its size.
            EXPECT_EQ(f(7 - w - 1, 7 + dy), 0);
            EXPECT_EQ(f(7 + w + 1, 7 + dy), 0);
        }
        EXPECT_EQ(f(7, 7 - q - 1), 0);
        EXPECT_EQ(f(7, 7 + q + 1), 0);
    }
}

TEST(MorphFilterSet_Diameter, out_of_range_changes_nothing) {
    std::mt19937 rng(5);
    const float_store start = random_image(9, 7, rng);
    const bool_store bkgr = mask(9, 7, false), roi = mask(9, 7, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1.49 and 99.5 lie just outside the accepted range; 1.5 and 99.49 are used as valid diameters
    // in other tests. NaN, the infinities and 1e30 do not fit an int, and converting them would be
    // undefined behaviour, so they have to be refused first.
    for (float d : {1.49f, 99.5f, nan, inf, -inf, -3.0f, 1e30f})
        for (int code = 1; code <= 14; ++code) {
            float_store f = copy_of(start);
            morph_filter_set(f, bkgr, roi, d, code);
            EXPECT_TRUE(same_bits(f, start)) << d << " code " << code;
        }
}

TEST(MorphFilterSet_Diameter, largest_window_is_99) {
    float_store f = image(101, 101);
    f(50, 50) = 1;
    const bool_store bkgr = mask(101, 101, false), roi = mask(101, 101, true);
    // The reach is 49 pixels, from 50 - 49 = 1 to 50 + 49 = 99. The image of 101 leaves one column
    // on each side that must stay 0.
    morph_filter_set(f, bkgr, roi, 99.49f, 1);
    EXPECT_EQ(f(1, 50), 1);
    EXPECT_EQ(f(99, 50), 1);
    EXPECT_EQ(f(50, 1), 1);
    EXPECT_EQ(f(0, 50), 0);
    EXPECT_EQ(f(100, 50), 0);
}

TEST(MorphFilterSet_Diameter, centre_alone_keeps_or_zeroes) {
    std::mt19937 rng(6);
    const float_store start = random_image(11, 9, rng);
    bool_store bkgr, roi;
    random_masks(11, 9, rng, bkgr, roi);
    for (int code = 1; code <= 14; ++code) {
        SCOPED_TRACE(code);
        float_store f = copy_of(start);
        morph_filter_set(f, bkgr, roi, 1.5f, code);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) {
                const bool p = processed(bkgr, roi, x, y);
                // With only the centre in the element, dilation and erosion both return the pixel
                // itself, so codes 1 to 4 keep it. All other codes are differences of equal
                // values, and for 8 to 10 the largest difference is 0 too, so they give 0.
                const float expected = !p || code <= 4 ? start(x, y) : 0.0f;
                EXPECT_EQ(f(x, y), expected);
            }
    }
}

TEST(MorphFilterSet_Codes, step_and_spike_by_hand) {
    // A spike of 9 in the middle row and a step to 4; d = 3 is the 3 x 3 square.
    const float values[3][8] = {
        {0, 0, 0, 0, 0, 4, 4, 4}, {0, 0, 9, 0, 0, 4, 4, 4}, {0, 0, 0, 0, 0, 4, 4, 4}};
    struct Case {
        int code;
        std::vector<std::string> rows;
    };
    // Dilation and erosion give the same text for all three rows, because the 3 x 3 element
    // reaches the middle row from each of them.
    const std::string d = "0 9 9 9 4 4 4 4", e = "0 0 0 0 0 0 4 4";
    // The later rows follow from d and e. Code 3 erodes d: column 3 has the neighbours 9, 9, 4 and
    // becomes 4. Code 7 is d - e, and code 8 is its distance from the maximum 9, so 4 turns into
    // 5. Codes 11 and 12 are source minus opening and closing minus source; 14 and 13 are the same
    // with the sign turned.
    const Case cases[] = {
        {1, {d, d, d}},
        {2, {e, e, e}},
        {3, {"0 0 9 4 4 4 4 4", "0 0 9 4 4 4 4 4", "0 0 9 4 4 4 4 4"}},
        {4, {"0 0 0 0 0 4 4 4", "0 0 0 0 0 4 4 4", "0 0 0 0 0 4 4 4"}},
        {5, {"0 9 9 9 4 0 0 0", "0 9 0 9 4 0 0 0", "0 9 9 9 4 0 0 0"}},
        {6, {"0 0 0 0 0 4 0 0", "0 0 9 0 0 4 0 0", "0 0 0 0 0 4 0 0"}},
        {7, {"0 9 9 9 4 4 0 0", "0 9 9 9 4 4 0 0", "0 9 9 9 4 4 0 0"}},
        {8, {"9 0 0 0 5 5 9 9", "9 0 0 0 5 5 9 9", "9 0 0 0 5 5 9 9"}},
        {9, {"9 0 0 0 5 9 9 9", "9 0 9 0 5 9 9 9", "9 0 0 0 5 9 9 9"}},
        {10, {"9 9 9 9 9 5 9 9", "9 9 0 9 9 5 9 9", "9 9 9 9 9 5 9 9"}},
        {11, {"0 0 0 0 0 0 0 0", "0 0 9 0 0 0 0 0", "0 0 0 0 0 0 0 0"}},
        {12, {"0 0 9 4 4 0 0 0", "0 0 0 4 4 0 0 0", "0 0 9 4 4 0 0 0"}},
        {13, {"0 0 -9 -4 -4 0 0 0", "0 0 0 -4 -4 0 0 0", "0 0 -9 -4 -4 0 0 0"}},
        {14, {"0 0 0 0 0 0 0 0", "0 0 -9 0 0 0 0 0", "0 0 0 0 0 0 0 0"}},
    };
    const bool_store bkgr = mask(8, 3, false), roi = mask(8, 3, true);
    for (const Case &c : cases) {
        float_store f = image(8, 3);
        // The table is indexed by row first, the store by column first.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x)
                f(x, y) = values[y][x];
        morph_filter_set(f, bkgr, roi, 3.0f, c.code);
        EXPECT_EQ(rows_of(f), c.rows) << "code " << c.code;
    }
}

TEST(MorphFilterSet_Codes, compositions_and_signs) {
    std::mt19937 rng(7);
    const int nx = 23, ny = 17;
    const float_store start = random_image(nx, ny, rng);
    bool_store bkgr, roi;
    random_masks(nx, ny, rng, bkgr, roi);
    // Applies the codes one after the other to a single copy of start, so run({1, 2}) dilates and
    // then erodes the dilated image.
    auto run = [&](std::vector<int> codes) {
        float_store f = copy_of(start);
        for (int code : codes)
            morph_filter_set(f, bkgr, roi, 4.5f, code);
        return f;
    };
    EXPECT_TRUE(same_bits(run({3}), run({1, 2})));
    EXPECT_TRUE(same_bits(run({4}), run({2, 1})));
    float_store oc = copy_of(start), co = copy_of(start);
    // open_close_filter has to match code 3 followed by code 4, and close_open_filter the reverse;
    // code 3 is the one that dilates first.
    open_close_filter(oc, bkgr, roi, 4.5f);
    close_open_filter(co, bkgr, roi, 4.5f);
    EXPECT_TRUE(same_bits(oc, run({3, 4})));
    EXPECT_TRUE(same_bits(co, run({4, 3})));
    // Codes outside 1 to 14 leave the image as it was.
    for (int code : {0, 15, 17, -1})
        EXPECT_TRUE(same_bits(run({code}), start)) << code;

    // An opening never exceeds its source and a closing never falls below it, which fixes the sign
    // of source minus either one.
    const float_store top = run({11}), white = run({13});
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (processed(bkgr, roi, x, y)) {
                EXPECT_GE(top(x, y), 0.0f);
                EXPECT_LE(white(x, y), 0.0f);
            }
    // Codes 8 to 10: the largest difference becomes 0, nothing goes below.
    for (int code : {8, 9, 10}) {
        // Codes 8, 9 and 10 are built on the differences of 7, 5 and 6, in that order.
        const float_store diff = run({code == 8 ? 7 : code == 9 ? 5 : 6}), g = run({code});
        int at = -1;
        float best = -1e30f;
        // Only processed pixels may set the maximum, as the filter itself must ignore the others.
        for (int k = 0; k < nx * ny; ++k)
            if (!bkgr.data[k] && roi.data[k] && diff.data[k] > best)
                best = diff.data[k], at = k;
        // Guards the index: at stays -1 if no pixel is processed.
        ASSERT_GE(at, 0);
        EXPECT_EQ(g.data[at], 0.0f) << code;
        for (int k = 0; k < nx * ny; ++k) {
            if (!bkgr.data[k] && roi.data[k]) {
                EXPECT_GE(g.data[k], 0.0f) << code;
            }
        }
    }
}

TEST(MorphFilterSet_Entries, each_calls_its_code) {
    using entry = void (*)(float_store &, const bool_store &, const bool_store &, float);
    // The position in this table is the code minus 1, so the order must follow the code numbers:
    // morph_top_hat at index 10 is code 11.
    const entry entries[] = {morph_dilation,      morph_erosion,           morph_opening,
                             morph_closing,       morph_dilation_gradient, morph_erosion_gradient,
                             morph_gradient,      morph_de_q_gradient,     morph_di_q_gradient,
                             morph_ie_q_gradient, morph_top_hat,           morph_bottom_hat,
                             morph_white_top_hat, morph_black_top_hat};
    std::mt19937 rng(8);
    const float_store start = random_image(13, 12, rng);
    bool_store bkgr, roi;
    random_masks(13, 12, rng, bkgr, roi);
    for (int code = 1; code <= 14; ++code) {
        float_store a = copy_of(start), b = copy_of(start);
        entries[code - 1](a, bkgr, roi, 3.0f);
        morph_filter_set(b, bkgr, roi, 3.0f, code);
        EXPECT_TRUE(same_bits(a, b)) << code;
    }
}

TEST(MorphFilterSet_Masks, unprocessed_pixels_neither_change_nor_count) {
    const int nx = 7, ny = 6;
    std::mt19937 rng(9);
    const float_store start = random_image(nx, ny, rng, 0.0f, 10.0f);
    bool_store bkgr = mask(nx, ny, false), roi = mask(nx, ny, true);
    bkgr(3, 2) = true; // next to processed pixels on every side
    roi(4, 3) = false;
    for (int code = 1; code <= 14; ++code) {
        float_store high = copy_of(start), low = copy_of(start);
        // Two runs differ only in what the unprocessed pixels hold. If 1000 or -1000 entered any
        // neighbour's extremum, or the image-wide maximum of codes 8 to 10, the results would
        // differ.
        high(3, 2) = high(4, 3) = 1000.0f;
        low(3, 2) = low(4, 3) = -1000.0f;
        morph_filter_set(high, bkgr, roi, 3.0f, code);
        morph_filter_set(low, bkgr, roi, 3.0f, code);
        EXPECT_EQ(high(3, 2), 1000.0f);
        EXPECT_EQ(high(4, 3), 1000.0f);
        // The two unprocessed pixels still hold different values by design, so they are levelled
        // before the whole images are compared.
        high(3, 2) = high(4, 3) = low(3, 2) = low(4, 3) = 0.0f;
        EXPECT_TRUE(same_bits(high, low)) << code;
    }
}

TEST(MorphFilterSet_Masks, lone_pixel_and_clipped_corner) {
    float_store f = image(5, 5);
    for (int k = 0; k < 25; ++k)
        f.data[k] = float(k + 1);
    const float_store start = copy_of(f);
    bool_store bkgr = mask(5, 5, true);
    const bool_store roi = mask(5, 5, true);
    bkgr(2, 2) = false; // the only processed pixel
    // The element around the only processed pixel contains nothing but that pixel, so its maximum
    // and minimum are its own value.
    for (int code : {1, 2, 3, 4}) {
        float_store g = copy_of(start);
        morph_filter_set(g, bkgr, roi, 3.0f, code);
        EXPECT_TRUE(same_bits(g, start)) << code;
    }
    // Every pixel processed: the corner's element holds the four in-image pixels.
    const bool_store none = mask(5, 5, false);
    float_store g = copy_of(start);
    g(2, 2) = 100.0f; // outside the corner's element
    morph_filter_set(g, none, roi, 3.0f, 1);
    // The corner sees 1, 2, 6 and 7, so it becomes 7. Pixel (4, 4) holds the largest value in its
    // own reach and keeps 25, while (1, 1) does reach the 100.
    EXPECT_EQ(g(0, 0), start(1, 1));
    EXPECT_EQ(g(4, 4), start(4, 4));
    EXPECT_EQ(g(1, 1), 100.0f);
}

// Several workers split the rows into bands, each reading its neighbours'
// rows from copies.
TEST(MorphFilterSet_Fast, equals_plain_form) {
    struct Shape {
        int nx, ny;
    };
    // Includes single rows and columns, where the larger elements stick out on both sides, and one
    // tall image for the split into bands.
    const Shape shapes[] = {{64, 48}, {33, 17}, {7, 61}, {1, 9}, {9, 1}, {23, 150}};
    std::mt19937 rng(10);
    // Random masks; every pixel processed; a few rows with skipped pixels
    // (rows without any take their own path).
    enum Masks { random, all, some_rows };
    for (int workers : {1, 3})
        for (const Shape &s : shapes)
            for (Masks kind : {random, all, some_rows}) {
                // This changes a process-wide setting. The checks inside are EXPECTs, which do not
                // leave the function, so the reset to 0 at the end of the body is reached after a
                // failed comparison too.
                algo::detail::force_row_workers(workers);
                const float_store start = random_image(s.nx, s.ny, rng);
                bool_store bkgr = mask(s.nx, s.ny, false), roi = mask(s.nx, s.ny, true);
                if (kind == random)
                    random_masks(s.nx, s.ny, rng, bkgr, roi);
                if (kind == some_rows)
                    for (int y = 1; y < s.ny; y += 5)
                        bkgr((y * 7) % s.nx, y) = true;
                for (float d : {1.5f, 2.0f, 3.0f, 4.5f, 7.0f, 11.0f})
                    for (int code = 1; code <= 14; ++code) {
                        float_store fast = copy_of(start), plain = copy_of(start);
                        morph_filter_set(fast, bkgr, roi, d, code);
                        plain_morph(plain, bkgr, roi, d, code);
                        EXPECT_TRUE(same_bits(fast, plain))
                            << s.nx << "x" << s.ny << " masks " << kind << " d " << d << " code "
                            << code << " workers " << workers;
                    }
                algo::detail::force_row_workers(0);
            }
}

TEST(MorphFilterSet_Fast, extreme_values_fold_as_in_the_plain_form) {
    // NaN never wins, and values beyond +-1e30 do not beat the starting values.
    std::mt19937 rng(11);
    float_store start = random_image(19, 13, rng);
    // 1e30 and -1e30 sit exactly on the starting values, where a strict and a non-strict
    // comparison part ways.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              3e30f,
                              -3e30f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e30f,
                              -1e30f};
    // The highest index is 17 * 6 + 5 = 107, well inside the 247 pixels.
    for (int k = 0; k < 7; ++k)
        start.data[17 * k + 5] = specials[k];
    bool_store bkgr, roi;
    random_masks(19, 13, rng, bkgr, roi);
    for (float d : {2.0f, 3.0f, 5.0f})
        for (int code = 1; code <= 14; ++code) {
            float_store fast = copy_of(start), plain = copy_of(start);
            morph_filter_set(fast, bkgr, roi, d, code);
            plain_morph(plain, bkgr, roi, d, code);
            EXPECT_TRUE(same_bits(fast, plain)) << " d " << d << " code " << code;
        }
    // Only +0 and -0: every extremum is a tie, and the first in the disc's
    // row order wins, as in the plain form.
    float_store zeros = image(23, 14);
    // +0 and -0 compare equal as floats, so an ordinary equality check could not show which of the
    // two was picked; same_bits is needed.
    for (std::uint64_t k = 0; k < zeros.count; ++k)
        zeros.data[k] = rng() % 2 ? 0.0f : -0.0f;
    const bool_store none = mask(23, 14, false), whole = mask(23, 14, true);
    for (float d : {2.0f, 3.0f, 5.0f, 7.0f, 11.0f})
        for (int code : {1, 2, 3, 4}) {
            float_store fast = copy_of(zeros), plain = copy_of(zeros);
            morph_filter_set(fast, none, whole, d, code);
            plain_morph(plain, none, whole, d, code);
            EXPECT_TRUE(same_bits(fast, plain)) << " zeros d " << d << " code " << code;
        }
}
