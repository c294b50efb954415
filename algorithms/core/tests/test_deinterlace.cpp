/*
 * Checks deinterlace, which works in place on an image. Action 1 zeroes the rows of the dropped
 * field, and action 0 rebuilds them from the kept rows by one of the methods -2 to 4. Fields are
 * counted from the bottom row while the store is indexed from the other end, so the tests convert
 * with y = ny - 1 - r. Since the input is overwritten, expected values come from a copy taken
 * before the call or from rows written by hand.
 */
#include "algorithms/core/deinterlace.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows counted from the bottom, as the fields are.
float_store from_bottom_rows(const std::vector<std::vector<float>> &rows) {
    // The width comes from the first row, so the list must not be empty and no later row may be
    // shorter.
    const int ny = int(rows.size()), nx = int(rows[0].size());
    float_store s(nx, ny);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            s(c, ny - 1 - r) = rows[std::size_t(r)][std::size_t(c)];
    return s;
}

TEST(Algorithms_Deinterlace, refusals_leave_the_data) {
    struct Case {
        int nx, ny, field, method;
        const char *text;
    };
    // The order of the checks shows where several are broken at once: 5 x 3 with method 5 reports
    // the regime, although both sides are odd, and 1 x 1 reports the horizontal side before the
    // vertical one.
    const Case cases[] = {
        {5, 3, 1, 5, "Wrong Regime"},
        {5, 3, 1, 7, "Wrong Regime"},
        {4, 4, 2, -3, "Wrong Regime"},
        {4, 4, 3, 0, "Wrong Regime"}, // mended: the field was not checked
        {4, 4, 0, 1, "Wrong Regime"},
        {3, 4, 1, 0, "Horizontal Dimension Must Be EVEN"},
        {1, 1, 2, -2, "Horizontal Dimension Must Be EVEN"},
        {4, 3, 1, 4, "Vertical Dimension Must Be EVEN"},
        {2, 1, 1, -1, "Vertical Dimension Must Be EVEN"},
    };
    std::mt19937 rng(3);
    // Both actions must refuse the same arguments with the same single text.
    for (const Case &c : cases)
        for (int action : {1, 0}) {
            message_recorder rec;
            algo::quiet_guard quiet; // does not silence these texts
            float_store d = samples::random_image(c.nx, c.ny, rng);
            const float_store before = samples::copy_of(d);
            deinterlace(d, action, c.field, c.method);
            EXPECT_EQ(rec.texts, std::vector<std::string>{c.text}) << c.nx << " x " << c.ny;
            EXPECT_TRUE(samples::same_bits(d, before));
        }
}

TEST(Algorithms_Deinterlace, interlacing_blanks_the_dropped_field) {
    const float_store img = samples::plane(4, 4, 1.0f, 0.0f, 10.0f); // row y holds 1 + 10 y
    struct Case {
        int field;
        std::vector<float> rows; // per image row
    };
    // With four rows, field 1 keeps rows 1 and 3 from the bottom, which are image rows 2 and 0, so
    // 21 and 1 survive.
    const Case cases[] = {{1, {1, 0, 21, 0}}, {2, {0, 11, 0, 31}}};
    for (const Case &c : cases) {
        float_store d = samples::copy_of(img);
        // The method has to be in range even for action 1, as the refusal table shows.
        deinterlace(d, 1, c.field, 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(d(x, y), c.rows[std::size_t(y)]) << "field " << c.field << " row " << y;
    }
}

TEST(Algorithms_Deinterlace, methods_on_a_hand_made_image) {
    // Field 1 keeps rows 1, 3, 5 from the bottom; 99 marks the dropped rows.
    const std::vector<float> k1 = {1, 5, 2, 8}, k3 = {4, 0, 6, 3}, k5 = {7, 1, 9, 2};
    const std::vector<float> drop = {99, 99, 99, 99};
    struct Case {
        int method;
        std::vector<float> row2, row4;
    };
    // Row 4 tells the methods apart. At column 1, method 1 finds the vertical pair 0, 1 and the
    // diagonal pair 6, 7 equally close, and the vertical one wins with 0.5. Method 3 agrees with
    // half the vertical mean plus a quarter of each diagonal mean: 0.25 + 1.625 + 1.625 = 3.5.
    // Method 4 agrees with the median of the six neighbours 0, 1, 4, 6, 7, 9, which is 5.
    const Case cases[] = {
        {-1, k1, k3},
        {0, {2.5f, 2.5f, 4, 5.5f}, {5.5f, 0.5f, 7.5f, 2.5f}},
        {-2, {2.5f, 2.5f, 4, 5.5f}, {5.5f, 0.5f, 7.5f, 2.5f}},
        {1, {2.5f, 3, 4, 5.5f}, {5.5f, 0.5f, 1, 2.5f}},
        {2, {2.5f, 3, 4, 5.5f}, {5.5f, 0.5f, 1, 2.5f}},
        {3, {2.5f, 2.875f, 4, 5.5f}, {5.5f, 3.5f, 4.5f, 2.5f}},
        {4, {2.5f, 3, 4, 5.5f}, {5.5f, 5, 2.5f, 2.5f}},
    };
    for (const Case &c : cases) {
        message_recorder rec;
        float_store d = from_bottom_rows({drop, k1, drop, k3, drop, k5});
        deinterlace(d, 0, 1, c.method);
        // The bottom row has no kept row below it and becomes a copy of k1. A 99 anywhere in the
        // result would mean a dropped row had been left or read.
        EXPECT_TRUE(samples::same_bits(d, from_bottom_rows({k1, k1, c.row2, k3, c.row4, k5})))
            << "method " << c.method;
        EXPECT_TRUE(rec.texts.empty());
    }
}

TEST(Algorithms_Deinterlace, edge_rows_and_edge_columns) {
    std::mt19937 rng(9);
    for (int method = -2; method <= 4; ++method)
        for (int field : {1, 2}) {
            // Two rows: the dropped row copies the kept one.
            float_store two = samples::random_image(6, 2, rng);
            // Field 1 keeps row 1 from the bottom, which is image row 0 when there are two rows.
            const int kept = field == 1 ? 0 : 1;
            const std::vector<float> row(two.row(kept), two.row(kept) + 6);
            deinterlace(two, 0, field, method);
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(two(x, 1 - kept), row[std::size_t(x)]) << method << " " << field;

            // Columns 0 and nx - 1 of the inner dropped rows: the vertical mean
            // (the row above, from the bottom, for line doubling).
            const float_store img = samples::random_image(8, 10, rng);
            float_store d = samples::copy_of(img);
            deinterlace(d, 0, field, method);
            // Starts past the outermost dropped row, which has a kept neighbour on one side only:
            // row 0 for field 1 and row 9 for field 2.
            for (int r = field == 1 ? 2 : 1; r <= 8; r += 2) {
                const int y = 9 - r; // image row of row r from the bottom
                for (int x : {0, 7}) {
                    const float want =
                        method == -1 ? img(x, y + 1) : (img(x, y + 1) + img(x, y - 1)) * 0.5f;
                    EXPECT_EQ(d(x, y), want) << method << " " << field << " row " << r;
                }
            }
        }
}

TEST(Algorithms_Deinterlace, line_doubling_copies_each_kept_row_below) {
    std::mt19937 rng(13);
    const float_store img = samples::random_image(4, 6, rng);
    float_store d = samples::copy_of(img);
    deinterlace(d, 0, 2, -1);
    // From the bottom, field 2 keeps rows 0, 2, 4; rows 1, 3, 5 copy them.
    for (int r = 1; r < 6; r += 2)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(d(x, 5 - r), img(x, 5 - (r - 1))) << r;
            EXPECT_EQ(d(x, 5 - (r - 1)), img(x, 5 - (r - 1))) << r;
        }
}

TEST(Algorithms_Deinterlace, edge_based_average_across_a_vertical_edge_is_vertical) {
    float_store d(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            d(x, y) = (x < 4 ? 0.0f : 100.0f) + 3.0f * float(y);
    const float_store img = samples::copy_of(d);
    deinterlace(d, 0, 1, 1);
    // Vertical neighbours differ by 6 here, while diagonals crossing the step differ by at least
    // 94, so the vertical pair is chosen beside the edge. For r = 2 the result is (12 + 6) / 2 = 9
    // on the left and 109 on the right.
    for (int r = 2; r <= 4; r += 2)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(d(x, 5 - r), (img(x, 5 - r + 1) + img(x, 5 - r - 1)) * 0.5f);
}

// Mended: a box per NaN pixel.
TEST(Algorithms_DeinterlaceMend, a_nan_shows_one_box_and_the_rest_are_counted) {
    message_recorder rec;
    varnok_test::log_capture log;
    float_store d = samples::plane(6, 4, 1.0f, 1.0f, 2.0f);
    d(2, 2) = std::numeric_limits<float>::quiet_NaN(); // row 1 from the bottom: kept by field 1
    deinterlace(d, 0, 1, 1);
    // The NaN in column 2 reaches the three-column neighbourhoods of columns 1, 2 and 3 in the
    // dropped row above it. The texts count from 1, so they run from 2 to 4 with row 3: one is
    // shown and two are counted in the log.
    EXPECT_EQ(rec.texts, std::vector<std::string>{"Nu i nifiga sebe!  2  3"});
    EXPECT_TRUE(log.contains("2 further messages not shown; the last: Nu i nifiga sebe!  4  3"));
    EXPECT_TRUE(std::isnan(d(2, 1)));
    // An edge column takes the plain vertical mean and does not meet the NaN.
    EXPECT_EQ(d(0, 1), (d(0, 2) + d(0, 0)) * 0.5f);
}

} // namespace
