/*
 * Recovers the convolution kernel from the response to a single bright pixel and compares it with
 * one built here from the formula. The other test covers how sizes are rounded, what a constant
 * image gives inside and at the border, and which sizes are refused.
 */
#include "algorithms/filters/laplace_wavelet.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The response to a single 1 is the kernel itself (it is symmetric).
float_store impulse_response(int nli, int size) {
    // For the centre pixel to show every weight undisturbed, the size should be at least 2 * nli -
    // 1. With nli 5 and size 9 the response fills 2 to 6, and the windows of those pixels just fit
    // into 0 to 8.
    float_store d = filled(size, size, 0.0f);
    d(size / 2, size / 2) = 1.0f;
    ConvLaplace(d, filled(size, size, false), filled(size, size, true), nli);
    return d;
}

TEST(ConvLaplace_Kernel, nli_5_samples_the_wavelet_at_unit_spacing) {
    // sigma = 1 / sqrt 2 and spacing 1: G(k) ~ exp(-k^2), L(k) ~ (1/2 - k^2) G(k).
    double G[5], L[5], g = 0, mean = 0;
    for (int k = -2; k <= 2; ++k) {
        G[k + 2] = 2 * std::exp(-double(k * k));
        L[k + 2] = (0.5 - k * k) * G[k + 2];
        g += G[k + 2];
        mean += L[k + 2] / 5;
    }
    double A = 0;
    for (int k = 0; k < 5; ++k) {
        G[k] /= g;
        // Taking the mean off makes L sum to 0, and with it every row-column product sum, so the
        // kernel ignores a constant.
        L[k] -= mean;
        A += L[k] >= 0 ? L[k] : 0;
    }
    double K[5][5], P = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            K[i][j] = (L[j] / A * G[i] + G[j] * L[i] / A) * 0.5;
            P += K[i][j] >= 0 ? K[i][j] : 0;
        }
    const float_store k = impulse_response(5, 9);
    double sum = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const float v = k(2 + j, 2 + i);
            // Dividing by P makes the positive weights sum to 1. Only the centre is positive,
            // hence the exact 1 expected there below.
            EXPECT_NEAR(v, K[i][j] / P, 1e-6) << i << "," << j;
            if (i != 2 || j != 2) {
                EXPECT_LT(v, 0.0f) << i << "," << j;
            }
            sum += v;
        }
    EXPECT_EQ(k(4, 4), 1.0f);
    EXPECT_NEAR(sum, 0.0, 1e-6);
}

TEST(ConvLaplace_Results, sizes_constants_and_refusals) {
    std::mt19937 rng(4);
    const float_store d0 = samples::random_image(19, 17, rng);
    const bool_store b = samples::random_mask(19, 17, rng, 0.1), r = filled(19, 17, true);
    float_store six = copy_of(d0), seven = copy_of(d0);
    ConvLaplace(six, b, r, 6);
    ConvLaplace(seven, b, r, 7);
    EXPECT_TRUE(same_bits(six, seven));

    float_store flat = filled(15, 15, 40.0f);
    ConvLaplace(flat, filled(15, 15, false), filled(15, 15, true), 9);
    EXPECT_NEAR(flat(7, 7), 0.0f, 40 * 1e-6);
    EXPECT_GT(std::fabs(flat(0, 7)), 1.0f); // the cut window no longer sums to 0

    // The limit applies to the size as given: 4 is refused, not rounded up to 5 in the way 6
    // becomes 7.
    for (int nli : {4, 0, -3}) {
        float_store d = copy_of(d0);
        message_recorder rec;
        ConvLaplace(d, b, r, nli);
        EXPECT_EQ(rec.texts,
                  std::vector<std::string>{"ConvLaplace: NLI < 5 , Procedure is Canceled"});
        EXPECT_TRUE(same_bits(d, d0));
    }
}

} // namespace
