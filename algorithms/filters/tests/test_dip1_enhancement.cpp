/*
 * Pins down DIP1Enhancement, which adds fade * E * S to the processed pixels in place: E is a
 * Laplacian response chosen by kind, S the Sobel gradient divided by the scale and smoothed on
 * request. Bad parameters and images without a gradient must give a message and leave the image as
 * it was. Single pixels are compared with values worked out by hand, and random images are run
 * against plain_dip1, a slow reference that must agree bit for bit under different worker counts.
 */
#include "algorithms/filters/dip1_enhancement.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/filters/laplace_wavelet.h"
#include "image_samples.h"
#include "message_recorder.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// 5 x 5 zeros with 9 at (2, 2) and 3 at (3, 2).
float_store two_spikes() {
    // The smaller spike gives (2, 2) a gradient: the Sobel sums leave out the centre pixel, so a
    // lone 9 would have S = 0 at its own place and stay as it is.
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
    // NLL is refused for all four kinds, although plain_dip1 below reads it for kind 4 alone.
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
    const std::string flat = "DIP1Enhancement: Sobel Gradient <= 0.0 , Procedure is Canceled";
    // A constant image has gradient 0 in its interior, and an image of two rows or two columns has
    // no interior pixel at all, so the largest gradient cannot rise above 0 in either case.
    rows.push_back({"constant", filled(9, 7, 4.0f), 1, 5, 100.0f, flat});
    rows.push_back({"two rows", samples::random_image(9, 2, rng), 1, 5, 100.0f, flat});
    rows.push_back({"two columns", samples::random_image(2, 9, rng), 4, 5, 100.0f, flat});
    for (row &r : rows) {
        message_recorder m;
        const float_store before = copy_of(r.d);
        const int nx = r.d.size[0], ny = r.d.size[1];
        DIP1Enhancement(r.d, filled(nx, ny, false), filled(nx, ny, true), r.kind, r.nll, 0, r.scale,
                        10.0f);
        ASSERT_EQ(m.texts, std::vector<std::string>{r.text}) << r.what;
        EXPECT_TRUE(same_bits(r.d, before)) << r.what;
    }
    for (float scale : {1e-6f, 1e6f}) {
        message_recorder m;
        float_store d = copy_of(noisy);
        DIP1Enhancement(d, filled(9, 7, false), filled(9, 7, true), 1, 5, 0, scale, 1.0f);
        EXPECT_TRUE(m.texts.empty()) << scale;
        EXPECT_FALSE(same_bits(d, noisy)) << scale;
    }
}

TEST(DIP1Enhancement_Results, hand_computed_five_by_five) {
    // Scale 2, fade 0.5. At (2, 2): flat E = 72 - 3, cross E = 36 - 3, Sobel
    // gx = 6, so S = 3. At (3, 2): E = 24 - 9 or 12 - 9, gx = -18, S = 9. At
    // (1, 2): E = -9 in both, gx = 18.
    struct row {
        int kind, x, y;
        float want;
    } rows[] = {{1, 2, 2, 112.5f}, {1, 3, 2, 70.5f}, {1, 1, 2, -40.5f},
                {3, 2, 2, 58.5f},  {3, 3, 2, 16.5f}, {3, 1, 2, -40.5f}};
    // The wanted values are d + fade * E * S: kind 1 at (2, 2) gives 9 + 0.5 * 69 * 3 = 112.5,
    // kind 3 at (3, 2) gives 3 + 0.5 * 3 * 9 = 16.5. These numbers are exact in binary floating
    // point, so EXPECT_EQ can be used.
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
        // Storing background itself excludes the pixel either way: true marks it in b, false takes
        // it out of r.
        bool_store b = filled(5, 5, false), r = filled(5, 5, true);
        (background ? b : r)(3, 2) = background;
        DIP1Enhancement(d, b, r, 1, 5, 0, 2.0f, 0.5f);
        EXPECT_EQ(d(3, 2), 3.0f);
        // The same value as without a mask; it needs the skipped 3 twice, in E = 72 - 3 and in gx
        // = 2 * 3.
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
    // At (5, 5) the ridge has E = 80 - 20 = 60, and columns 4 and 6 have |gx| = 40, so S = 0.4
    // there. A smoothed weight of 0.5 / 60, about 0.0083, in column 5 is enough to reach the 10.5
    // asked for below.
    DIP1Enhancement(plain, filled(11, 11, false), filled(11, 11, true), 1, 5, 0, 100.0f, 1.0f);
    DIP1Enhancement(smooth, filled(11, 11, false), filled(11, 11, true), 1, 5, 5, 100.0f, 1.0f);
    EXPECT_EQ(plain(5, 5), 10.0f);
    EXPECT_GT(smooth(5, 5), 10.5f);
}

} // namespace

namespace {

// Pixel by pixel: the responses from a copy of the input, the weights
// smoothed, then every processed pixel enhanced. False where it refuses.
bool plain_dip1(float_store &d, const bool_store &b, const bool_store &r, int kind, int nll,
                int nlg, float scale, float fade) {
    const int nx = d.size[0], ny = d.size[1];
    if (nx < 3 || ny < 3)
        return false;
    const float_store O = copy_of(d);
    float_store E = filled(nx, ny, 0.0f), S = filled(nx, ny, 0.0f);
    // The masks decide which pixels get a response and a result. Neighbours are read from O
    // without this test, so masked values still enter E and S of the pixels beside them.
    const auto used = [&](int x, int y) { return r(x, y) && !b(x, y); };
    float gmax = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!used(x, y))
                continue;
            // Kind 4 needs the input itself in E, frame included, because ConvLaplace later
            // filters E in place. This has to come before the frame is skipped; the other kinds
            // keep E = 0 there.
            if (kind == 4)
                E(x, y) = O(x, y);
            if (x == 0 || y == 0 || x == nx - 1 || y == ny - 1)
                continue;
            const float TL = O(x - 1, y - 1), T = O(x, y - 1), TR = O(x + 1, y - 1);
            const float L = O(x - 1, y), c = O(x, y), R = O(x + 1, y);
            const float BL = O(x - 1, y + 1), B = O(x, y + 1), BR = O(x + 1, y + 1);
            // The order of the subtractions matters: float sums round differently in another
            // order, and the test compares bits.
            if (kind == 1)
                E(x, y) = 8.0f * c - TL - T - TR - R - BR - B - BL - L;
            else if (kind == 2)
                E(x, y) = 4.0f * c - TL - TR - BR - BL;
            else if (kind == 3)
                E(x, y) = 4.0f * c - T - R - B - L;
            const float gx = (R + TR + R + BR) - (L + TL + L + BL);
            const float gy = (T + TL + T + TR) - (BL + B + B + BR);
            const float g = std::sqrt(gy * gy + gx * gx);
            S(x, y) = g * (1.0f / scale);
            // The argument order matters for NaN: std::max(gmax, g) returns gmax when the
            // comparison with a NaN g is false, while the reverse order would let the NaN in.
            gmax = std::max(gmax, g);
        }
    // Also refuses when no interior pixel was processed, since gmax then still holds -1e30.
    if (!(gmax > 0.0f))
        return false;
    if (kind == 4)
        ConvLaplace(E, b, r, nll);
    // Smoothing follows the gradient test, so a refusal rests on the raw gradients.
    gauss_filter(S, b, r, 1, float(nlg));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (used(x, y))
                d(x, y) = fade * (E(x, y) * S(x, y)) + d(x, y);
    return true;
}

TEST(DIP1Enhancement_Results, rows_shared_among_workers_equal_the_plain_form) {
    std::mt19937 rng(17);
    for (const samples::shape sh : samples::shapes_with_long_rows())
        for (const int kind : {1, 2, 3, 4})
            for (const int nlg : {0, 5})
                for (const int workers : {1, 3}) {
                    SCOPED_TRACE(testing::Message() << sh.nx << "x" << sh.ny << " kind " << kind
                                                    << " nlg " << nlg << " workers " << workers);
                    float_store in = samples::random_image(sh.nx, sh.ny, rng);
                    // Signed zeros (the frame's sum turns -0 into +0), and on
                    // every other run infinities and NaN.
                    const float odd[] = {-0.0f, std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(), 3e19f};
                    // Odd kinds get -0 alone, even kinds run through all four values. 3e19 is
                    // finite, but its square of 9e38 exceeds the float maximum of about 3.4e38, so
                    // a gradient can overflow to infinity. An empty image skips the loop and so
                    // the modulo by 0.
                    for (std::uint64_t k = 0; k < in.count; k += 7)
                        in.data[(k * 13) % in.count] = odd[kind % 2 ? 0 : k % 4];
                    const bool_store b = samples::random_mask(sh.nx, sh.ny, rng, 0.2),
                                     r = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
                    float_store fast = copy_of(in), slow = copy_of(in);
                    const bool changed = plain_dip1(slow, b, r, kind, 5, nlg, 7.0f, 0.3f);
                    message_recorder messages;
                    {
                        const row_workers_force split(workers);
                        DIP1Enhancement(fast, b, r, kind, 5, nlg, 7.0f, 0.3f);
                    }
                    ASSERT_TRUE(same_bits(fast, slow));
                    EXPECT_EQ(messages.texts.empty(), changed);
                }
}

} // namespace
