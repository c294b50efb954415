/*
 * Tests the contrast enhancement on a small spot image where the region mean, the contour mean and
 * the contrast can be worked out by hand. The filter measures the contrast between a pixel's
 * region and its contour, transforms it with the chosen function and rebuilds the pixel from the
 * contour. Results are read from the image, and window sizes and contrast ranges from the two
 * texts that an accepted call reports.
 */
#include "algorithms/filters/local_contrast.h"

#include "api/number_text.h"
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

// 5 x 5 of `around` with `centre` in the middle.
float_store spot(float centre, float around) {
    float_store d = filled(5, 5, around);
    d(2, 2) = centre;
    return d;
}

void run(float_store &d, int nl, float th, int funct, float gamma) {
    const int nx = d.size[0], ny = d.size[1];
    LocalContrastEnh(d, filled(nx, ny, false), filled(nx, ny, true), nl, th, funct, gamma);
}

TEST(LocalContrastEnh_Checks, refusals_leave_the_image_unchanged) {
    std::mt19937 rng(5);
    const float_store noisy = samples::random_image(9, 8, rng);
    struct row {
        int nl, funct;
        float gamma;
        const char *text;
    } rows[] = {
        {2, 1, 1.0f, "LocalContrastEnh: NL < 3 , Procedure is canceled"},
        {100, 1, 1.0f, "LocalContrastEnh: NL > 99 , Procedure is canceled"},
        {9, 0, 1.0f, "LocalContrastEnh: Wrong FUNCT , Procedure is canceled"},
        {9, 5, 1.0f, "LocalContrastEnh: Wrong FUNCT , Procedure is canceled"},
        {9, 4, 0.05f, "LocalContrastEnh: GAMMA < 0.1 , Procedure is canceled"},
        {9, 4, 10.5f, "LocalContrastEnh: GAMMA > 10.0 , Procedure is canceled"},
    };
    for (const row &r : rows) {
        message_recorder m;
        float_store d = copy_of(noisy);
        run(d, r.nl, 3.0f, r.funct, r.gamma);
        // Comparing the whole vector also proves that a refused call reports nothing else, neither
        // sizes nor ranges.
        EXPECT_EQ(m.texts, std::vector<std::string>{r.text}) << r.nl << " " << r.funct;
        EXPECT_TRUE(same_bits(d, noisy));
    }
    message_recorder m;
    float_store d = copy_of(noisy);
    run(d, 9, 3.0f, 1, 0.05f); // the gamma limits belong to the power function only
    EXPECT_EQ(m.texts.size(), 2u);
}

// The contrast C is the difference of the two means over the larger one: centre 2 gives 8 / 10 =
// 0.8, centre 30 gives 20 / 30. With the transformed contrast T a darker centre becomes 10 * (1 -
// T) and a brighter one 10 / (1 - T). Function 1 takes 0.8 to 0.9344, so the 2 drops to 0.656. The
// tangent and arctangent are scaled to keep a contrast of 1 at 1.
TEST(LocalContrastEnh_Results, the_transformed_contrast_against_the_contour) {
    // NL 3: the pixel's centre region is itself, its contour the eight
    // neighbours of value 10.
    struct row {
        float centre;
        int funct;
        double want;
    } rows[] = {
        {2.0f, 1, (1 - 0.9344) * 10}, // C 0.8 raised
        {8.0f, 1, (1 - 0.0656) * 10}, // C 0.2 lowered
        {5.0f, 1, 5.0},               // C 0.5 kept
        {30.0f, 1, 10 / (1 - (2.0 / 3) * (2.0 / 3) * ((2.0 / 3 - 2.5) * 5 * (4.0 / 9) + 8 * 2.0 / 3 + 0.5))},
        {2.0f, 2, (1 - std::tan(0.7853981633975 * 0.8)) * 10},
        {2.0f, 3, (1 - std::atan(0.8) * 1.2732395447350788) * 10},
    };
    for (const row &r : rows) {
        message_recorder m;
        float_store d = spot(r.centre, 10.0f);
        run(d, 3, 0.5f, r.funct, 1.0f);
        EXPECT_NEAR(d(2, 2), r.want, 2e-5) << r.centre << " " << r.funct;
    }
}

TEST(LocalContrastEnh_Results, power_one_gives_the_centre_mean) {
    message_recorder m;
    float_store d = spot(2.0f, 10.0f);
    // This neighbour differs from the spot by 0.4, within TH 0.5, so it joins the region and
    // leaves the contour at 10. Gamma 1 keeps the contrast, and the rebuilt pixel is the region
    // mean (2 + 2.4) / 2.
    d(3, 2) = 2.4f;
    run(d, 3, 0.5f, 4, 1.0f);
    EXPECT_FLOAT_EQ(d(2, 2), 2.2f);
}

TEST(LocalContrastEnh_Reports, window_sizes_and_contrast_ranges) {
    // Only the 3 x 3 block around the spot sees a contour (each with C 0.8);
    // the others hold values within TH of their own only and keep them.
    message_recorder m;
    float_store d = spot(2.0f, 10.0f);
    run(d, 3, 0.5f, 1, 1.0f);
    // The same polynomial as function 1, here 0.9344. It is computed in double, so that its
    // printed text matches the report.
    const double c = 0.8, t = c * c * ((c - 2.5) * 5 * c * c + 8 * c + 0.5);
    ASSERT_EQ(m.texts.size(), 2u);
    EXPECT_EQ(m.texts[0], "NX*NY 25  Real 9\n\nCmin 1  Cmax 1  Cmean 1");
    // The averages divide by all 25 pixels, not by the 9 with a contour, which gives 9 * 0.8 / 25
    // = 0.288. The others count as contrast 0, which is also why both minima are 0.
    EXPECT_EQ(m.texts[1], "Cmin 0  Cmax " + to_string<double>(c) + "     CSmin 0  CSmax " +
                              to_string<double>(t) + "\n\nCaverage " +
                              to_string<double>(9 * c / 25) + "     CSaverage " +
                              to_string<double>(9 * t / 25));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(d(k, 0), 10.0f);
        EXPECT_EQ(d(0, k), 10.0f);
    }

    // NL 5 allows only the half-size 2.
    message_recorder m5;
    std::mt19937 rng(2);
    float_store noisy = samples::random_image(12, 9, rng, 1.0f, 50.0f);
    run(noisy, 5, 3.0f, 1, 1.0f);
    ASSERT_EQ(m5.texts.size(), 2u);
    EXPECT_NE(m5.texts[0].find("Cmin 2  Cmax 2  Cmean 2"), std::string::npos) << m5.texts[0];

    message_recorder none;
    float_store d0 = spot(2.0f, 10.0f);
    const float_store before = copy_of(d0);
    // Everything is background, so no pixel counts as real. The smallest size then reads 1000, and
    // the means read 0 instead of coming from a division by 0.
    LocalContrastEnh(d0, filled(5, 5, true), filled(5, 5, true), 3, 0.5f, 1, 1.0f);
    ASSERT_EQ(none.texts.size(), 2u);
    EXPECT_EQ(none.texts[0], "NX*NY 25  Real 0\n\nCmin 1000  Cmax 0  Cmean 0");
    EXPECT_EQ(none.texts[1], "Cmin 0  Cmax 0     CSmin 0  CSmax 0\n\nCaverage 0     CSaverage 0");
    EXPECT_TRUE(same_bits(d0, before));
}

} // namespace
