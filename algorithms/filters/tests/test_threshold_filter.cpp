/*
 * Compares Filter4 with a direct reference that walks the whole window for every pixel and tests
 * the bounds each time. The reference prepares a disc of weights, derives a scale from the value
 * range of the processed pixels, runs the chosen kind of mean or median for each iteration, and
 * finally clamps the image to the limits. Results are compared bit for bit, so the order of the
 * float additions matters. Separate tests count the disc positions and check how limits, bad
 * thresholds and unknown kinds are handled.
 */
#include "algorithms/filters/threshold_filter.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The filter step by step, over the whole window with bounds tests.
void plain_filter4(float_store &I, const bool_store &bk, const bool_store &roi, int iterations,
                   float diameter, float thr, int kind, float lower, float upper) {
    // The diameter is rounded before halving: 3 gives h = 1, 4 and 5 give 2, and 12 gives 6. Below
    // 1 the function returns before the final clamp, so even values outside the limits stay; it
    // also protects the divisions by h.
    const int h = int(double(diameter) + 0.5) / 2, n = 2 * h + 1, nx = I.size[0], ny = I.size[1];
    if (h < 1)
        return;
    auto on = [&](int x, int y) { return !bk(x, y) && roi(x, y); };
    std::vector<float> K(std::size_t(n * n));
    std::vector<bool> outside(K.size());
    for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) {
            const std::size_t k = std::size_t((dy + h) * n + dx + h);
            // The disc uses the true radius diameter / 2, not h. Diameter 4 has h = 2 and a limit
            // of 4, so (2, 0) is inside and (2, 1), with 5, is outside.
            outside[k] = !(diameter * 0.5f * (diameter * 0.5f) >= float(dx * dx + dy * dy));
            const float a = float(dy) / float(h), b = float(dx) / float(h);
            K[k] = outside[k]  ? 0.0f
                   : kind == 1 ? 1.0f
                               : float(std::exp(double(-(a * a) - (b * b))));
        }
    // Without any processed pixel these start values leave mx - mn negative, so a positive thr
    // gives a negative u and the function returns below.
    float mn = 1e30f, mx = -1e30f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y)) {
                mn = std::min(mn, I(x, y));
                mx = std::max(mx, I(x, y));
            }
    // u is taken once from the input and kept for all iterations. Kinds 1 to 3 use it only to
    // decide whether to run; kind 4 also uses it as its unit of value.
    const float u = (mx - mn) * thr;
    // The negated comparison also catches a u that is NaN. Returning here skips the clamp, so a
    // refused image is unchanged.
    if (!(u > 1e-10) || kind < 1 || kind > 4)
        return;
    // For kind 4 the pixels are divided by u, so the limits must be divided too before they are
    // compared.
    const float div = kind == 4 ? u : 1.0f, lo = lower / div, hi = upper / div;
    for (int it = 0; it < iterations; ++it) {
        // Results go to R while W stays fixed, so within an iteration no pixel sees an already
        // filtered neighbour.
        float_store W(nx, ny), R(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                W(x, y) = on(x, y) ? I(x, y) / div : 0.0f;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!on(x, y))
                    continue;
                const float F = W(x, y);
                float s = 0, sw = 0;
                std::vector<float> v3;
                for (int dy = -h; dy <= h; ++dy)
                    for (int dx = -h; dx <= h; ++dx) {
                        const int X = x + dx, Y = y + dy;
                        if (X < 0 || X >= nx || Y < 0 || Y >= ny || !on(X, Y))
                            continue;
                        float v = W(X, Y);
                        // The limits act differently: a value below the lower one is dropped from
                        // the window, a value above the upper one takes part as the upper limit.
                        // F, the pixel's own value, is used unlimited.
                        if (v < lo)
                            continue;
                        v = std::min(v, hi);
                        const std::size_t k = std::size_t((dy + h) * n + dx + h);
                        if (kind == 3) {
                            if (!outside[k])
                                v3.push_back(v);
                        } else {
                            // In kind 4 a neighbour that differs from F by one u gets half its
                            // spatial weight, 1 / (1 + 1), and one that differs by three gets a
                            // tenth.
                            const float w = kind == 4 ? K[k] / ((v - F) * (v - F) + 1) : K[k];
                            s += w * v;
                            sw += w;
                        }
                    }
                if (kind == 3) {
                    std::sort(v3.begin(), v3.end());
                    // With fewer than two samples the pixel keeps its value; an even count yields
                    // the upper middle.
                    R(x, y) = v3.size() < 2 ? F : v3[v3.size() / 2];
                } else {
                    // If every sample was dropped the weight sum is 0, and F is kept instead of
                    // dividing by it. Kind 4 then multiplies by u to return to the original units.
                    R(x, y) = sw > 1e-10 ? s / sw : F;
                    if (kind == 4)
                        R(x, y) = R(x, y) * u;
                }
            }
        // R is filled only for processed pixels, so the copy back needs the same test.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (on(x, y))
                    I(x, y) = R(x, y);
    }
    // The clamp covers every pixel, skipped ones included, and runs even with zero iterations.
    for (std::uint64_t k = 0; k < I.count; ++k)
        I.data[k] = std::min(std::max(I.data[k], lower), upper);
}

TEST(Filter4_Results, equal_the_plain_filter_on_random_images) {
    std::mt19937 rng(21);
    struct Case {
        int it;
        float dia, thr;
        int kind;
        float lo, hi;
    } const cases[] = {{1, 3, 0.1f, 1, -50, 50}, {2, 4, 0.2f, 2, -80, 90},
                       {1, 5, 0.3f, 3, -60, 70}, {2, 7, 0.05f, 4, -70, 60},
                       {1, 3, 1.0f, 3, 0, 100},  {1, 12, 0.5f, 4, -100, 100}};
    for (auto [nx, ny] : samples::odd_shapes)
        for (const Case &c : cases) {
            const float_store d0 = samples::random_image(nx, ny, rng);
            const bool_store b = samples::random_mask(nx, ny, rng, 0.15);
            const bool_store r = samples::random_mask(nx, ny, rng, 0.85);
            float_store d = copy_of(d0), e = copy_of(d0);
            message_recorder rec; // tiny images may have no range
            Filter4(d, b, r, c.it, c.dia, c.thr, c.kind, c.lo, c.hi);
            plain_filter4(e, b, r, c.it, c.dia, c.thr, c.kind, c.lo, c.hi);
            EXPECT_TRUE(same_bits(d, e)) << nx << "x" << ny << " kind " << c.kind;
        }
}

TEST(Filter4_Results, disc_positions_and_plain_mean) {
    struct Case {
        float dia;
        int positions;
    } const cases[] = {{3, 9}, {4, 13}, {5, 21}};
    const bool_store b = filled(9, 9, false), r = filled(9, 9, true);
    for (const Case &c : cases) {
        int counted = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                float_store d = filled(9, 9, 0.0f);
                d(4 + dx, 4 + dy) = 1.0f;
                Filter4(d, b, r, 1, c.dia, 1.0f, 1, -10, 10);
                // The centre turns positive exactly when the single 1 lies in its window, so the
                // sum over all 81 offsets is the number of disc positions.
                counted += d(4, 4) > 0.0f;
            }
        EXPECT_EQ(counted, c.positions) << c.dia;
    }
    std::mt19937 rng(22);
    float_store d = samples::random_image(3, 3, rng);
    // The sum runs row by row like the window of the centre pixel, since the exact comparison
    // below would notice a different rounding.
    float s = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            s += d(x, y);
    Filter4(d, filled(3, 3, false), filled(3, 3, true), 1, 3, 1.0f, 1, -1000, 1000);
    EXPECT_EQ(d(1, 1), s / 9.0f);
}

TEST(Filter4_Results, limits_drop_hold_and_refuse) {
    // With limits 5 and 10, an image of 1 has all samples dropped, keeps its values and is then
    // raised to 5, while an image of 20 is lowered to 10 by the clamp alone. The threshold is
    // tested before the kind, so kind 5 with THR 0 still gives the THR message, and kind 5 alone
    // returns silently.
    struct Case {
        const char *name;
        int it, kind;
        float thr, fill;
        const char *text;
        float expect; // every pixel, or NaN: unchanged
    } const cases[] = {
        {"below the limits, kind 1", 1, 1, 1.0f, 1, nullptr, 5},
        {"below the limits, kind 2", 1, 2, 1.0f, 1, nullptr, 5},
        {"below the limits, kind 3", 1, 3, 1.0f, 1, nullptr, 5},
        {"no iteration holds", 0, 1, 1.0f, 20, nullptr, 10},
        {"THR 0", 1, 1, 0.0f, 1, "Filter4: Incorrect THR, Procedure is canceled", NAN},
        {"kind 5 after THR", 1, 5, 0.0f, 1, "Filter4: Incorrect THR, Procedure is canceled", NAN},
        {"kind 5", 1, 5, 1.0f, 1, nullptr, NAN},
    };
    for (const Case &c : cases) {
        float_store d = filled(4, 3, c.fill);
        // Without this one differing pixel the range would be 0 and every case would be refused
        // for its THR.
        d(3, 2) = c.fill - 0.5f; // a range for THR
        const float_store d0 = copy_of(d);
        message_recorder rec;
        Filter4(d, filled(4, 3, false), filled(4, 3, true), c.it, 3, c.thr, c.kind, 5, 10);
        EXPECT_EQ(rec.texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{})
            << c.name;
        // NaN compares unequal to everything, itself included, so the marker for an unchanged
        // image has to be found with isnan.
        if (std::isnan(c.expect)) {
            EXPECT_TRUE(same_bits(d, d0)) << c.name;
        } else {
            EXPECT_TRUE(same_bits(d, filled(4, 3, c.expect))) << c.name;
        }
    }
}

} // namespace
