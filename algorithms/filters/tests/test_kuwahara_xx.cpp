/*
 * Tests the choice of sub-windows and the filtering that follows from it. The filter reports its
 * geometry as texts, so the helpers capture those texts and pull the sub-window centres out of
 * them, which lets the tests compare the layouts of the three models without access to the
 * filter's tables. The remaining tests look at pixels: clean steps, isolated ROI pixels and
 * repeated passes.
 */
#include "algorithms/filters/kuwahara_xx.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// Without a ROI every pixel is processed. The background mask is empty in both cases, so the ROI
// alone decides which pixels take part.
std::vector<std::string> run(float_store &d, int nl, int nm, int iter, int model,
                             const bool_store *roi = nullptr) {
    message_recorder m;
    const int nx = d.size[0], ny = d.size[1];
    const bool_store all = filled(nx, ny, true);
    KuwaharaFilterXX(d, filled(nx, ny, false), roi ? *roi : all, nl, nm, iter, model);
    return m.texts;
}

// The centres of the entry lines of the second report, removed ones left out.
std::set<std::pair<int, int>> centres(const std::string &report) {
    // A set, because several entries may share a centre: model 0 with NL 5 lists 36 entries but
    // only 9 distinct centres.
    std::set<std::pair<int, int>> out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        const auto hash = line.find(" # ");
        if (hash == std::string::npos)
            continue;
        std::istringstream c(line.substr(hash + 3));
        int cx, cy;
        c >> cx >> cy;
        // The value -1000 in x marks a removed entry, which must not count as a centre.
        if (cx != -1000)
            out.insert({cx, cy});
    }
    return out;
}

TEST(KuwaharaFilterXX_Reports, geometry_of_each_model) {
    float_store d = filled(9, 9, 1.0f);
    const auto m0 = run(d, 5, 3, 1, 0);
    ASSERT_EQ(m0.size(), 2u);
    EXPECT_EQ(m0[0], "Step Size        1\nSteps Num        4\nWhole Steps Num  16\n\nSomething Left   0  0");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // An entry gives its number, the x range, the y range and the centre: the range -2 to 0 on
    // both axes has its centre at -1 -1.
    EXPECT_EQ(m0[1].rfind("Initial Number  16\nMedium Number  36\n\nLeft Up Border  -2  -2\n"
                          "Right Down Border  2  2\n\n0 > -2 0 | -2 0 # -1 -1\n",
                          0),
              0u)
        << m0[1];
    EXPECT_NE(m0[1].find("\n35 > "), std::string::npos);
    const auto m2 = run(d, 5, 3, 1, 2);
    ASSERT_EQ(m2.size(), 3u);
    EXPECT_EQ(m2[1], "Center  0  0");
    std::set<std::pair<int, int>> block;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            block.insert({x, y});
    EXPECT_EQ(centres(m0[1]), block);
    EXPECT_EQ(centres(m2[2]), block);

    // NL 7 reaches from -3 to 3, so a sub-window of side 5 in the corner spans -3 to 1 around -1.
    // Model 1 has five entries here, and the last, number 4, is the central one from -2 to 2.
    const auto m1 = run(d, 7, 5, 1, 1);
    ASSERT_EQ(m1.size(), 3u);
    EXPECT_EQ(m1[1], "Center  0  0");
    EXPECT_NE(m1[2].find("Medium Number  5\n"), std::string::npos);
    EXPECT_NE(m1[2].find("\n0 > -3 1 | -3 1 # -1 -1\n"), std::string::npos);
    EXPECT_NE(m1[2].find("\n4 > -2 2 | -2 2 # 0 0\n"), std::string::npos);

    // For NL 11 and NM 7 the first centre comes out at -0.5 on both axes. The /X/ and /Y/ texts
    // follow, and the centre is then reported again as 0 0, so six texts are expected instead of
    // three.
    float_store big = filled(13, 13, 1.0f);
    const auto m7 = run(big, 11, 7, 1, 1);
    ASSERT_EQ(m7.size(), 6u);
    EXPECT_EQ(m7[1], "Center  -0.5  -0.5");
    EXPECT_EQ(m7[2], "/X/");
    EXPECT_EQ(m7[3], "/Y/");
    EXPECT_EQ(m7[4], "Center  0  0");
    EXPECT_NE(m7[5].find("Medium Number  17\n"), std::string::npos);
    EXPECT_NE(m7[5].find("\n16 > -3 3 | -3 3 # 0 0\n"), std::string::npos);
}

TEST(KuwaharaFilterXX_Checks, refusals_leave_the_image_unchanged) {
    std::mt19937 rng(1);
    const float_store noisy = samples::random_image(11, 9, rng);
    struct row {
        int nl, nm, iter, model;
        const char *text;
    } rows[] = {
        {3, 3, 1, 0, "KuwaharaFilterXX: NL < 5 , Procedure is canceled"},
        {33, 3, 1, 0, "KuwaharaFilterXX: NL > 31 , Procedure is canceled"},
        {9, 31, 1, 0, "KuwaharaFilterXX: NM < 3 or NM > 29 , Procedure is canceled"},
        {7, 6, 1, 0, "KuwaharaFilterXX: NM > NL-2 , Procedure is canceled"},
        {7, 3, 0, 0, "KuwaharaFilterXX: ITER < 1 , Procedure is canceled"},
        {7, 3, 100, 0, "KuwaharaFilterXX: ITER > 99 , Procedure is canceled"},
        {7, 3, 1, 3, "KuwaharaXX: Wrong Model, Procedure is canceled"},
    };
    for (const row &r : rows) {
        float_store d = copy_of(noisy);
        const auto texts = run(d, r.nl, r.nm, r.iter, r.model);
        ASSERT_FALSE(texts.empty());
        // Only the last text is compared, as geometry reports may come before a refusal. The
        // assertion before it keeps back() off an empty vector.
        EXPECT_EQ(texts.back(), r.text);
        EXPECT_TRUE(same_bits(d, noisy)) << r.text;
    }
    float_store d = copy_of(noisy); // NL 4 is the side 5
    EXPECT_EQ(run(d, 4, 3, 1, 0).size(), 2u);
}

TEST(KuwaharaFilterXX_Results, steps_lone_pixels_and_passes) {
    // A clean step: both sides offer sub-windows of deviation 0 to the pixels
    // next to it, and the first of them (leftmost in model 2) wins.
    float_store step = filled(12, 10, 0.0f);
    for (int y = 0; y < 10; ++y)
        for (int x = 6; x < 12; ++x)
            step(x, y) = 50.0f;
    // The window of x = 6 spans columns 3 to 9, and its leftmost sub-window, 3 to 5, is all 0, so
    // the pixel turns from 50 to 0. For x = 7 the window starts at 4, the first uniform sub-window
    // is 6 to 8, and the pixel stays 50.
    run(step, 7, 3, 1, 2);
    EXPECT_EQ(step(5, 5), 0.0f);
    EXPECT_EQ(step(6, 5), 0.0f);
    EXPECT_EQ(step(7, 5), 50.0f);
    EXPECT_EQ(step(9, 5), 50.0f);

    std::mt19937 rng(6);
    const float_store noisy = samples::random_image(15, 13, rng);
    bool_store lone = filled(15, 13, false);
    // NL 9 reaches 4 pixels, and these three lie at least 5 apart in x, so none has another
    // processed pixel in its window.
    lone(2, 2) = lone(9, 8) = lone(14, 0) = true;
    float_store d = copy_of(noisy);
    run(d, 9, 5, 2, 0, &lone);
    EXPECT_TRUE(same_bits(d, noisy));

    float_store twice = copy_of(noisy), once = copy_of(noisy);
    run(twice, 7, 3, 2, 1);
    run(once, 7, 3, 1, 1);
    // Shows that the second pass really changes this image; otherwise the equality below would
    // hold even if it were skipped.
    EXPECT_FALSE(same_bits(twice, once));
    run(once, 7, 3, 1, 1);
    EXPECT_TRUE(same_bits(twice, once));
}

TEST(KuwaharaFilterXX_Results, mended_model_0_lists_every_sub_window_of_the_largest_window) {
    std::mt19937 rng(7);
    const float_store noisy = samples::random_image(17, 16, rng);
    float_store d = copy_of(noisy);
    const auto texts = run(d, 31, 3, 1, 0);
    ASSERT_EQ(texts.size(), 2u);
    // 1024 is 32 x 32 entries, as 36 was 6 x 6 for NL 5. Sub-windows of side 3 inside a side of 31
    // have centres from -14 to 14, which gives the 29 x 29 expected below.
    EXPECT_NE(texts[1].find("Medium Number  1024\n"), std::string::npos);
    EXPECT_EQ(centres(texts[1]).size(), 29u * 29u);
    EXPECT_FALSE(same_bits(d, noisy));
}

} // namespace
