/*
 * Checks RetinaeGrad and its helper retinae_disc_ranges against refusal rules, fixed properties of
 * the result and slower reference versions in the plain namespace. Inputs come from a synthetic
 * scene plus background and ROI masks that decide which pixels are processed. RetinaeGrad works in
 * place, so the tests keep the start image and pass in copies. Comparisons with the reference are
 * bit for bit, so a change in the order of float operations can fail them.
 */
#include "algorithms/core/quiet_mode.h"
#include "algorithms/morphology/retinae_grad.h"

#include "message_recorder.h"
#include "plain_contours.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace morph_test;

namespace {

// Blobs and a step on noise.
float_store scene(int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    float_store s = random_image(nx, ny, rng, 0.0f, 10.0f);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // For a 20 x 20 image the disc is centred at (8, 10) with a squared radius of 20, and
            // the step covers columns 16 to 19.
            const float dx = float(x) - 0.4f * float(nx), dy = float(y) - 0.5f * float(ny);
            if (dx * dx + dy * dy < 0.05f * float(nx * ny))
                s(x, y) += 80.0f;
            if (x > 3 * nx / 4)
                s(x, y) += 40.0f;
        }
    return s;
}

} // namespace

// Runs each case twice on the same data: once with messages recorded, once under quiet_guard. A
// refused call must leave the image untouched, so the second call meets the same input.
TEST(RetinaeGrad_Refusals, message_once_in_order_and_change_nothing) {
    struct Case {
        const char *name;
        int nx, ny, rs, rb;
        int shape; // 0 scene, 1 processed pixels flat, 2 nothing processed
        const char *text;
    };
    const char *too_small = "RetinaeGrad: Too Small Gradient Max.Value, Procedure is Canceled";
    // Row order mirrors the order of the checks. RSmall 49 with RBig 2 breaks two rules, and the
    // expected text shows that the size limit is tested before the comparison of the radii. The
    // last row has both radii at their largest accepted values, 48 and 49, and must run.
    const Case cases[] = {
        {"RSmall 49", 20, 20, 49, 60, 0,
         "RetinaeGrad: RSmall > 48 , Too Big Value, Procedure is Canceled"},
        {"RSmall 49, RBig 2", 20, 20, 49, 2, 0,
         "RetinaeGrad: RSmall > 48 , Too Big Value, Procedure is Canceled"},
        {"RBig 50", 20, 20, 3, 50, 0,
         "RetinaeGrad: RBig > 49 , Too Big Value, Procedure is Canceled"},
        {"equal radii", 20, 20, 4, 4, 0, "RetinaeGrad: RSmall >= RBig , Procedure is Canceled"},
        {"flat", 20, 20, 1, 2, 1, "RetinaeGrad: Image is Seemed to be Flat, Procedure is canceled"},
        {"2 rows", 20, 2, 1, 2, 0, too_small},
        {"nothing processed", 20, 20, 1, 2, 2, too_small},
        {"48 / 49 runs", 20, 20, 48, 49, 0, nullptr},
    };
    for (const Case &c : cases) {
        float_store start = scene(c.nx, c.ny, 1);
        bool_store bkgr = mask(c.nx, c.ny, c.shape == 2);
        const bool_store roi = mask(c.nx, c.ny, true);
        if (c.shape == 1)
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    // A third of the pixels become background and keep their scene values, while
                    // the processed ones are all 5. The flat message is still expected, so
                    // flatness must be judged on processed pixels alone.
                    bkgr(x, y) = (x + y) % 3 == 0;
                    if (!bkgr(x, y))
                        start(x, y) = 5.0f;
                }
        float_store data = copy_of(start);
        message_recorder messages;
        RetinaeGrad(data, bkgr, roi, c.rs, c.rb, 1.0f, 1.0f);
        if (c.text) {
            EXPECT_EQ(messages.texts, std::vector<std::string>{c.text}) << c.name;
            EXPECT_TRUE(same_bits(data, start)) << c.name;
            algo::quiet_guard silent;
            RetinaeGrad(data, bkgr, roi, c.rs, c.rb, 1.0f, 1.0f);
            // The recorder still holds the text of the first call, so a count of 1 means the quiet
            // call added nothing.
            EXPECT_EQ(messages.texts.size(), 1u) << c.name << ": the silent flag";
        } else {
            EXPECT_TRUE(messages.texts.empty()) << c.name;
            // The accepted case must also change the image, or a silent refusal would pass.
            EXPECT_FALSE(same_bits(data, start)) << c.name;
        }
    }
}

TEST(RetinaeGrad_Results, ratio_clamp_contour_values_and_borders) {
    std::mt19937 rng(2);
    const float_store start = scene(37, 29, 3);
    bool_store bkgr, roi;
    random_masks(37, 29, rng, bkgr, roi);
    struct Case {
        float ratio, same_as;
    };
    // The ratio is limited to 0.01 ... 100: 0.001 and -3 must act as 0.01, and 500 as 100.
    for (const Case &c : {Case{0.001f, 0.01f}, Case{500.0f, 100.0f}, Case{-3.0f, 0.01f}}) {
        float_store a = copy_of(start), b = copy_of(start);
        RetinaeGrad(a, bkgr, roi, 1, 3, c.ratio, 1.0f);
        RetinaeGrad(b, bkgr, roi, 1, 3, c.same_as, 1.0f);
        EXPECT_TRUE(same_bits(a, b)) << "ratio " << c.ratio;
    }
    for (auto [rs, rb] : std::vector<std::pair<int, int>>{{1, 2}, {2, 5}, {3, 7}}) {
        float_store d = copy_of(start);
        RetinaeGrad(d, bkgr, roi, rs, rb, 0.7f, 1.0f);
        int contour = 0;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                if (!processed(bkgr, roi, x, y)) {
                    EXPECT_EQ(d(x, y), start(x, y));
                    continue;
                }
                const float v = d(x, y);
                // With a value argument of 1 a processed pixel ends as 0, 1 or 2. Pixels on the
                // outer frame must be 0.
                EXPECT_TRUE(v == 0.0f || v == 1.0f || v == 2.0f) << v;
                if (x == 0 || y == 0 || x == 36 || y == 28) {
                    EXPECT_EQ(v, 0.0f) << "border " << x << "," << y;
                }
                contour += v != 0.0f;
            }
        // An image of zeros would satisfy the value and border checks, so some contour pixels are
        // required too.
        EXPECT_GT(contour, 10) << rs << "/" << rb;
    }
}

// Unprocessed pixels never enter a disc's range, whatever they hold.
TEST(RetinaeGrad_DiscRanges, equal_plain_form_and_skip_unprocessed_pixels) {
    std::mt19937 rng(4);
    for (auto [nx, ny] :
         std::vector<std::pair<int, int>>{{1, 1}, {5, 1}, {1, 6}, {23, 17}, {64, 9}})
        for (int r : {0, 1, 2, 3, 7, 12, 49})
            for (bool all : {false, true}) {
                float_store work = random_image(nx, ny, rng, 0.0f, 1.0f);
                // Only the 23 x 17 and 64 x 9 images get the NaN; the smaller ones have at most 6
                // pixels.
                if (nx * ny > 10)
                    work(nx / 2, ny / 2) = std::numeric_limits<float>::quiet_NaN();
                bool_store bkgr = mask(nx, ny, false), roi = mask(nx, ny, true);
                if (!all)
                    random_masks(nx, ny, rng, bkgr, roi);
                float_store lo(nx, ny), hi(nx, ny), plo(nx, ny), phi(nx, ny);
                algo::detail::retinae_disc_ranges(work, bkgr, roi, r, lo, hi);
                plain::disc_ranges(work, bkgr, roi, r, plo, phi);
                EXPECT_TRUE(same_bits(lo, plo)) << nx << "x" << ny << " r " << r;
                EXPECT_TRUE(same_bits(hi, phi)) << nx << "x" << ny << " r " << r;
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        if (!processed(bkgr, roi, x, y))
                            work(x, y) = (x + y) % 2 ? 1e9f : -1e9f;
                // Second run after the unprocessed pixels were overwritten with plus or minus 1e9.
                // The ranges must match the first run exactly; with a full mask nothing was
                // overwritten and the call is simply repeated.
                float_store lo2(nx, ny), hi2(nx, ny);
                algo::detail::retinae_disc_ranges(work, bkgr, roi, r, lo2, hi2);
                EXPECT_TRUE(same_bits(lo, lo2) && same_bits(hi, hi2))
                    << nx << "x" << ny << " r " << r;
            }
}

TEST(RetinaeGrad_Results, equals_plain_form) {
    std::mt19937 rng(5);
    algo::quiet_guard quiet;
    for (auto [nx, ny] : std::vector<std::pair<int, int>>{{31, 27}, {50, 12}})
        for (auto [rs, rb] : std::vector<std::pair<int, int>>{{1, 2}, {2, 4}, {0, 6}, {5, 11}})
            for (float value : {1.0f, -2.5f}) {
                // The scene seed depends on width and small radius, so both values of the last
                // argument share a scene, but the masks are drawn anew for each.
                const float_store start = scene(nx, ny, unsigned(nx + rs));
                bool_store bkgr, roi;
                random_masks(nx, ny, rng, bkgr, roi);
                float_store fast = copy_of(start), slow = copy_of(start);
                RetinaeGrad(fast, bkgr, roi, rs, rb, 0.8f, value);
                plain::retinae(slow, bkgr, roi, rs, rb, 0.8f, value);
                EXPECT_TRUE(same_bits(fast, slow)) << nx << "x" << ny << " " << rs << "/" << rb;
            }
}
