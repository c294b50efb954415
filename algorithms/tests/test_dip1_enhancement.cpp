/*
 * Checks DIP1Enhancement, which changes an image in place under a background mask and a ROI mask.
 * The first test passes arguments and images it must refuse, and expects exactly one message and
 * an image that is bit for bit the same. The others compare single pixels with results worked out
 * by hand: with every pixel processed, with one pixel masked out, and last with a zero fade and
 * with smoothed weights.
 */
#include "algorithms/dip1_enhancement.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// 5 x 5 zeros with 9 at (2, 2) and 3 at (3, 2).
float_store two_spikes() {
    float_store d = filled(5, 5, 0.0f);
    d(2, 2) = 9.0f;
    d(3, 2) = 3.0f;
    return d;
}

TEST(DIP1Enhancement_Checks, refusals_in_order_leave_the_image_unchanged) {
    std::mt19937 rng(3);
    const float_store noisy = samples::random_image(9, 7, rng);
    struct row {
        const char *what;
        float_store d;
        int kind, nll;
        float scale;
        std::string text;
    };
    std::vector<row> rows;
    for (int kind = 1; kind <= 4; ++kind)
        rows.push_back({"nll 4", copy_of(noisy), kind, 4, 100.0f,
                        "DIP1Enhancement: NLL < 5 , Procedure is Canceled"});
    for (int kind : {0, 5})
        rows.push_back({"kind", copy_of(noisy), kind, 5, 100.0f,
                        "DIP1Enhancement: Enhancement Module Incorrect Kind, Procedure is Canceled"});
    rows.push_back({"small scale", copy_of(noisy), 1, 5, 0.9e-6f,
                    "DIP1Enhancement: Too Small Scale ( < 0.000001 ), Procedure is Canceled"});
    rows.push_back({"big scale", copy_of(noisy), 1, 5, 1.1e6f,
                    "DIP1Enhancement: Too Big Scale ( > 1.000.000 ), Procedure is Canceled"});
    // A 9 x 2 or 2 x 9 image holds no complete 3 x 3 window for a Sobel gradient, so even random
    // values must be refused with the same text as a constant image.
    const std::string flat = "DIP1Enhancement: Sobel Gradient <= 0.0 , Procedure is Canceled";
    rows.push_back({"constant", filled(9, 7, 4.0f), 1, 5, 100.0f, flat});
    rows.push_back({"two rows", samples::random_image(9, 2, rng), 1, 5, 100.0f, flat});
    rows.push_back({"two columns", samples::random_image(2, 9, rng), 4, 5, 100.0f, flat});
    // The recorder is made anew for each row and before the call, so m.texts holds this row's
    // messages alone. Comparing with a one-element list also fails on a second message.
    for (row &r : rows) {
        message_recorder m;
        const float_store before = copy_of(r.d);
        const int nx = r.d.size[0], ny = r.d.size[1];
        DIP1Enhancement(r.d, filled(nx, ny, false), filled(nx, ny, true), r.kind, r.nll, 0, r.scale,
                        10.0f);
        ASSERT_EQ(m.texts, std::vector<std::string>{r.text}) << r.what;
        EXPECT_TRUE(same_bits(r.d, before)) << r.what;
    }
    // The limits themselves are valid: 1e-6 and 1e6 must pass without a message and change the
    // image, while 0.9e-6 and 1.1e6 above are refused.
    for (float scale : {1e-6f, 1e6f}) {
        message_recorder m;
        float_store d = copy_of(noisy);
        DIP1Enhancement(d, filled(9, 7, false), filled(9, 7, true), 1, 5, 0, scale, 1.0f);
        EXPECT_TRUE(m.texts.empty()) << scale;
        EXPECT_FALSE(same_bits(d, noisy)) << scale;
    }
}

// Each wanted value is the old pixel plus fade * S * E. For kind 1 at (2, 2) that is 9 + 0.5 * 3 *
// 69 = 112.5, for kind 3 it is 9 + 0.5 * 3 * 33 = 58.5. These numbers are exact in binary, so
// EXPECT_EQ can compare them.
TEST(DIP1Enhancement_Results, hand_computed_five_by_five) {
    // Scale 2, fade 0.5. At (2, 2): flat E = 72 - 3, cross E = 36 - 3, Sobel
    // gx = 6, so S = 3. At (3, 2): E = 24 - 9 or 12 - 9, gx = -18, S = 9. At
    // (1, 2): E = -9 in both, gx = 18.
    struct row {
        int kind, x, y;
        float want;
    } rows[] = {{1, 2, 2, 112.5f}, {1, 3, 2, 70.5f}, {1, 1, 2, -40.5f},
                {3, 2, 2, 58.5f},  {3, 3, 2, 16.5f}, {3, 1, 2, -40.5f}};
    for (const row &r : rows) {
        float_store d = two_spikes();
        DIP1Enhancement(d, filled(5, 5, false), filled(5, 5, true), r.kind, 5, 0, 2.0f, 0.5f);
        EXPECT_EQ(d(r.x, r.y), r.want) << r.kind << " " << r.x << "," << r.y;
        for (int k = 0; k < 5; ++k) { // the frame has no Laplacian response
            EXPECT_EQ(d(k, 0), 0.0f);
            EXPECT_EQ(d(k, 4), 0.0f);
            EXPECT_EQ(d(0, k), 0.0f);
            EXPECT_EQ(d(4, k), 0.0f);
        }
    }
}

TEST(DIP1Enhancement_Results, skipped_pixels_keep_their_value_but_feed_their_neighbours) {
    for (bool background : {true, false}) {
        float_store d = two_spikes();
        // Both masks start with every pixel processed. The next statement then marks (3, 2) as
        // background (true in b) or takes it out of the ROI (false in r).
        bool_store b = filled(5, 5, false), r = filled(5, 5, true);
        (background ? b : r)(3, 2) = background;
        DIP1Enhancement(d, b, r, 1, 5, 0, 2.0f, 0.5f);
        EXPECT_EQ(d(3, 2), 3.0f);
        // 112.5 is the unmasked result, so the 3 next door must still count: without it E would be
        // 72 instead of 69 and gx 0 instead of 6.
        EXPECT_EQ(d(2, 2), 112.5f);
    }
}

TEST(DIP1Enhancement_Results, fade_zero_and_smoothed_weights) {
    std::mt19937 rng(8);
    const float_store noisy = samples::random_image(13, 11, rng);
    float_store d = copy_of(noisy);
    DIP1Enhancement(d, filled(13, 11, false), filled(13, 11, true), 2, 5, 5, 100.0f, 0.0f);
    EXPECT_TRUE(same_bits(d, noisy));

    // A one-column ridge: its Laplacian is large but its own Sobel gradient is
    // 0, so only the smoothed weights (from the columns beside it) move it.
    float_store ridge = filled(11, 11, 0.0f);
    for (int y = 0; y < 11; ++y)
        ridge(5, y) = 10.0f;
    float_store plain = copy_of(ridge), smooth = copy_of(ridge);
    DIP1Enhancement(plain, filled(11, 11, false), filled(11, 11, true), 1, 5, 0, 100.0f, 1.0f);
    DIP1Enhancement(smooth, filled(11, 11, false), filled(11, 11, true), 1, 5, 5, 100.0f, 1.0f);
    // The columns on both sides of the ridge are equal, so gx cancels and the pixel must stay
    // exactly 10, although the flat Laplacian here is 80 - 20 = 60.
    EXPECT_EQ(plain(5, 5), 10.0f);
    EXPECT_GT(smooth(5, 5), 10.5f);
}

} // namespace
