/*
 * Tests two sharpening routines, one built on Gaussian blurs and one on differences to the eight
 * neighbours. The first is held to its refusals, which come as message texts and leave the image
 * as it was, and to the bits of a slow reference that runs the same steps on whole-image copies.
 * Further tests compare runs whose arguments should act alike, and images small enough to work out
 * by hand. Each call gets its own image, since the routines write their result over the input, and
 * a message recorder is set up before a call whose messages are checked.
 */
#include "algorithms/filters/unsharp_mask.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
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

// One call that is refused with a given text, or accepted. The image is flat, so value alone sets
// its range.
struct refusal_case {
    const char *name;
    float value; // of every pixel
    bool processed;
    float a, b;
    bool force;
    int mode;
    const char *text; // null: accepted
};

TEST(UnsharpMask_Refusals, come_in_order_and_leave_the_image) {
    // The rows fix the order of the checks: A against B, then the mode, then the range of the
    // result. "A = B and mode 3" breaks two rules and must report the first; with force set the
    // same pair gets as far as the mode check. In the flat rows A 1 and B 0 return the input, so
    // the result has no span; mode 2 lets this through for a positive value only.
    const refusal_case cases[] = {
        {"A = B", 3, true, 2, 2, false, 0, "A must be greater than B !"},
        {"A = B and mode 3", 3, true, 2, 2, false, 3, "A must be greater than B !"},
        {"forced B passes", 3, true, 2, 2, true, 3, "AutoMinMax must be 0, 1, 2 only!"},
        {"mode -1", 3, true, 2, 1, false, -1, "AutoMinMax must be 0, 1, 2 only!"},
        {"flat mode 0", 3, true, 1, 0, false, 0, "Resulting RMin=RMax ? ..."},
        {"flat mode 1", 3, true, 1, 0, false, 1, "Resulting RMin=RMax ? ..."},
        {"flat positive mode 2", 3, true, 1, 0, false, 2, nullptr},
        {"flat zero mode 2", 0, true, 1, 0, false, 2, "Resulting RMin=RMax ? ..."},
        {"flat negative mode 2", -3, true, 1, 0, false, 2, "Resulting RMin=RMax ? ..."},
        {"no processed pixel", 3, false, 2, 1, false, 0, "Resulting RMin=RMax ? ..."},
    };
    const algo::quiet_guard quiet; // these texts are not silenced
    for (const refusal_case &c : cases) {
        float_store d = filled(6, 5, c.value);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        // The first mask is the background, so processed false marks the whole image as background
        // and leaves no pixel to take a range from.
        unsharp_mask(d, filled(6, 5, !c.processed), filled(6, 5, true), 3, c.a, c.b, c.force,
                     c.mode, 0.0f, 1.0f);
        // The whole list of texts is compared, so a second message after the expected one fails
        // too.
        if (c.text) {
            EXPECT_EQ(rec.texts, std::vector<std::string>{c.text}) << c.name;
            EXPECT_TRUE(same_bits(d, d0)) << c.name;
        } else {
            EXPECT_TRUE(rec.texts.empty()) << c.name;
        }
    }
}

// The routine step by step with whole-image copies.
void plain_unsharp(float_store &f, const bool_store &b, const bool_store &r, int dia, float A,
                   float B, int mode, float thr, float fade) {
    // Integer division turns an even diameter into the next odd one: 3 stays 3, while 4 and 5 both
    // give 5.
    const float d = float((dia / 2) * 2 + 1);
    // R starts as the input, so a pixel whose difference does not pass the threshold keeps its own
    // value in the result range and in the blend.
    float_store S = copy_of(f), F = copy_of(f), R = copy_of(f);
    float vmin = 1e30f, vmax = -1e30f, smin = 1e30f, smax = -1e30f, rmin = 1e30f, rmax = -1e30f;
    auto on = [&](int x, int y) { return !b(x, y) && r(x, y); };
    const int nx = f.size[0], ny = f.size[1];
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y)) {
                vmin = std::min(vmin, f(x, y));
                vmax = std::max(vmax, f(x, y));
            }
    gauss_filter(S, b, r, 1, d);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y)) {
                // F must be taken before the next line, which replaces the blur in S by the
                // sharpened value A·f - B·blur.
                F(x, y) = f(x, y) - S(x, y);
                S(x, y) = A * f(x, y) - B * S(x, y);
                smin = std::min(smin, S(x, y));
                smax = std::max(smax, S(x, y));
            }
    // The difference is blurred as well before it meets the threshold, so a pixel passes on the
    // strength of its surroundings and not on its own noise alone.
    gauss_filter(F, b, r, 1, d);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y)) {
                // The comparison is strict: with thr 0 a difference of exactly 0 still keeps the
                // input.
                if (std::fabs(F(x, y)) > thr)
                    R(x, y) = S(x, y);
                rmin = std::min(rmin, R(x, y));
                rmax = std::max(rmax, R(x, y));
            }
    // Stretches the result's span to the input's. With input 10 .. 50 and result 0 .. 80, g is 0.5
    // and a result of 80 becomes 40 in mode 1, which starts at 0, and 50 in mode 2, which starts
    // at the input's minimum.
    const float g = (vmax - vmin) / (rmax - rmin);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y)) {
                float v = R(x, y);
                if (mode == 1)
                    v = (v - rmin) * g;
                if (mode == 2)
                    v = (v - rmin) * g + vmin;
                // f still holds the input here, as all earlier steps wrote to the copies. Pixels
                // outside the processed set are never written.
                f(x, y) = (1 - fade) * f(x, y) + fade * v;
            }
}

TEST(UnsharpMask_Results, follow_the_plain_steps) {
    std::mt19937 rng(3);
    struct Case {
        int dia;
        float a, b;
        int mode;
        float thr, fade;
    } const cases[] = {{3, 1.5f, 0.5f, 0, 0.0f, 1.0f},
                       {5, 3.0f, 1.0f, 1, 2.0f, 0.5f},
                       {4, 2.0f, 1.5f, 2, 0.5f, 0.8f},
                       {9, 1.2f, -1.0f, 0, 1.0f, 0.3f}};
    // The cases draw from one generator in turn, so a case added or moved changes the images of
    // those after it.
    for (const Case &c : cases) {
        const float_store d0 = samples::random_image(17, 11, rng, 0, 50);
        const bool_store b = samples::random_mask(17, 11, rng, 0.1);
        const bool_store r = samples::random_mask(17, 11, rng, 0.9);
        float_store d = copy_of(d0), e = copy_of(d0);
        unsharp_mask(d, b, r, c.dia, c.a, c.b, false, c.mode, c.thr, c.fade);
        plain_unsharp(e, b, r, c.dia, c.a, c.b, c.mode, c.thr, c.fade);
        // Equality is by bits, so the reference has to keep its single precision and its order of
        // operations; an algebraically equal rewrite can fail.
        EXPECT_TRUE(same_bits(d, e)) << c.dia << " " << c.mode;
    }
}

TEST(UnsharpMask_Results, arguments_that_act_alike) {
    std::mt19937 rng(4);
    const float_store d0 = samples::random_image(13, 12, rng, 0, 50);
    const bool_store b = samples::random_mask(13, 12, rng, 0.1), r = filled(13, 12, true);
    auto run = [&](int dia, float a, float bb, bool force, float thr, float fade) {
        float_store d = copy_of(d0);
        unsharp_mask(d, b, r, dia, a, bb, force, 0, thr, fade);
        return d;
    };
    // Force sets B aside and takes A - 1: 1.5 with a B of 7 acts like a B of 0.5.
    EXPECT_TRUE(same_bits(run(3, 1.5f, 7.0f, true, 0, 1), run(3, 1.5f, 0.5f, false, 0, 1)));
    EXPECT_TRUE(same_bits(run(4, 2.0f, 1.0f, false, 0, 1), run(5, 2.0f, 1.0f, false, 0, 1)));
    EXPECT_TRUE(same_bits(run(5, 2.0f, 1.0f, false, 0, 0), d0));    // fade 0
    EXPECT_TRUE(same_bits(run(5, 2.0f, 1.0f, false, 1e9f, 1), d0)); // no difference passes
}

// Mended: a result span of 0 under rescaling divided by zero.
TEST(UnsharpMask, empty_result_span_stays_finite) {
    // A flat positive image passes with mode 2; with A 1 and B 0 every result
    // equals the input.
    float_store d = filled(5, 5, 4.0f);
    message_recorder rec;
    unsharp_mask(d, filled(5, 5, false), filled(5, 5, true), 3, 1.0f, 0.0f, false, 2, 0.0f, 1.0f);
    EXPECT_TRUE(rec.texts.empty());
    // A NaN from 0 / 0 in the rescaling would differ in its bits from 4.
    EXPECT_TRUE(same_bits(d, filled(5, 5, 4.0f)));
}

TEST(UnsharpMaskNeighbours_Results, dark_and_equal_pixels_keep_their_values) {
    // A dark centre counts no difference; a centre equal to its eight
    // neighbours counts differences of 0.
    struct Case {
        const char *name;
        float centre, ring, outside;
    } const cases[] = {{"darker", 1, 5, 5}, {"equal", 2, 2, 10}};
    // The factor of 3 would make any counted difference plain. In "equal" the outer 10s keep the
    // image from being flat, which would be refused.
    for (const Case &c : cases) {
        float_store d = filled(5, 5, c.outside);
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                d(x, y) = c.ring;
        d(2, 2) = c.centre;
        message_recorder rec;
        unsharp_mask_neighbours(d, filled(5, 5, false), filled(5, 5, true), 3.0f, 0.0f, 0, 1.0f);
        EXPECT_TRUE(rec.texts.empty()) << c.name;
        EXPECT_EQ(d(2, 2), c.centre) << c.name;
    }
}

TEST(UnsharpMaskNeighbours_Results, weighted_differences_and_rescaling) {
    // A bright centre 9 among 1s: differences 16 (sides) and 8 (corners),
    // mean 12, times k 0.5 added: 15.
    float_store d = filled(3, 3, 1.0f);
    d(1, 1) = 9.0f;
    float_store e = copy_of(d);
    const bool_store b = filled(3, 3, false), r = filled(3, 3, true);
    // A side neighbour weighs 2 and a corner 1: 2·(9 - 1) = 16 and 8, so the mean is (4·16 + 4·8)
    // / 8 = 12 and the centre 9 + 0.5·12 = 15.
    unsharp_mask_neighbours(d, b, r, 0.5f, 0.0f, 0, 1.0f);
    EXPECT_EQ(d(1, 1), 15.0f);
    // Mode 2 maps the result range back onto the input's 1 .. 9.
    unsharp_mask_neighbours(e, b, r, 0.5f, 0.0f, 2, 1.0f);
    // The result runs from 1 to 15, so the centre maps to (15 - 1)·8 / 14 + 1 = 9.
    EXPECT_EQ(e(1, 1), 9.0f);
    float_store flat = filled(3, 3, 2.0f);
    message_recorder rec;
    unsharp_mask_neighbours(flat, b, r, 0.5f, 0.0f, 0, 1.0f);
    EXPECT_EQ(rec.texts, std::vector<std::string>{"Resulting RMin=RMax ? ..."});
}

} // namespace
