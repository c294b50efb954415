/*
 * Checks AdaptiveUnSharp for its refusals, for the effect of its scale and fade settings, and for
 * its exact arithmetic. Each run starts from a common set of accepted settings with a few fields
 * changed. The arithmetic is rebuilt from the separate unsharp mask and gradient filters: the
 * sharpening difference is weighted by the normalised gradient raised to gamma, and its
 * brightening part is damped by fade. Refused calls must leave the image bit for bit as it was.
 */
#include "algorithms/filters/adaptive_unsharp.h"

#include "algorithms/filters/unsharp_mask.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "algorithms/morphology/morph_filter_set.h"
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

struct params {
    int nl2 = 3;
    float scale = 10;
    int type = 3, median = 2, dilation = 2, gauss = 2;
    float reject = 0.5f, gamma = 1, fade = 0.5f;
};

void run(float_store &d, const bool_store &b, const bool_store &r, const params &p) {
    AdaptiveUnSharp(d, b, r, p.nl2, p.scale, p.type, p.median, p.dilation, p.gauss, p.reject,
                    p.gamma, p.fade);
}

// Gives f a fresh default set to alter and returns it by value, so a case names only the fields it
// changes and no change leaks into the next case.
template <class F> params with(F f) {
    params p;
    f(p);
    return p;
}

TEST(AdaptiveUnSharp_Refusals, come_in_order_and_leave_the_image) {
    // Some cases break two rules at once to fix the order of the checks. NL2 0 with gamma 0 must
    // report NL2, gamma 0.09 with type 4 must report gamma, and type 4 on a flat image must report
    // the type rather than the absent gradient.
    struct Case {
        params p;
        bool flat;
        const char *text; // null: accepted
    } const cases[] = {
        {with([](params &p) { p.nl2 = 0, p.gamma = 0; }), false,
         "AdaptiveUnSharp: NL2 < 1 , Procedure is canceled"},
        {with([](params &p) { p.nl2 = 50; }), false,
         "AdaptiveUnSharp: NL2 > 49 , Procedure is canceled"},
        {with([](params &p) { p.gamma = 0.09f, p.type = 4; }), false,
         "AdaptiveUnSharp: GAMMA < 0.1 , Procedure is canceled"},
        {with([](params &p) { p.gamma = 10.5f; }), false,
         "AdaptiveUnSharp: GAMMA > 10.0 , Procedure is canceled"},
        {with([](params &p) { p.gamma = 0.1f; }), false, nullptr},
        {with([](params &p) { p.type = 4; }), true, "Invalid Gradient Type, Procedure is canceled"},
        {params{}, true, "Gradient is Absent, Procedure is canceled"},
        {with([](params &p) { p.reject = 1e6f; }), false,
         "Gradient Mask is Totally Rejected, Procedure is canceled"},
        {with([](params &p) { p.reject = 0; }), false, nullptr},
    };
    std::mt19937 rng(61);
    const bool_store b = samples::random_mask(16, 14, rng, 0.1), r = filled(16, 14, true);
    for (const Case &c : cases) {
        // The zero image has no gradient anywhere, which is what the absent-gradient case needs;
        // the others get random values so that accepted settings have something to sharpen.
        float_store d = c.flat ? filled(16, 14, 0.0f) : samples::random_image(16, 14, rng, 0, 50);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        run(d, b, r, c.p);
        if (c.text) {
            // A flat image also makes the unsharp mask refuse first.
            EXPECT_EQ(rec.texts.back(), c.text);
            EXPECT_EQ(rec.texts.size(), c.flat ? 2u : 1u) << c.text;
            EXPECT_TRUE(same_bits(d, d0)) << c.text;
        } else {
            EXPECT_TRUE(rec.texts.empty());
            EXPECT_FALSE(same_bits(d, d0));
        }
    }
}

TEST(AdaptiveUnSharp_Results, scale_and_fade) {
    std::mt19937 rng(62);
    const float_store d0 = samples::random_image(18, 15, rng, 0, 50);
    const bool_store b = samples::random_mask(18, 15, rng, 0.1), r = filled(18, 15, true);
    float_store none = copy_of(d0), dark = copy_of(d0), both = copy_of(d0);
    // Scale 0 must return the input exactly, not merely closely.
    run(none, b, r, with([](params &p) { p.scale = 0; }));
    EXPECT_TRUE(same_bits(none, d0));
    run(dark, b, r, with([](params &p) { p.fade = 0; }));
    run(both, b, r, with([](params &p) { p.fade = 1; }));
    int darker = 0, brighter = 0;
    for (std::uint64_t k = 0; k < d0.count; ++k) {
        // Fade multiplies only positive detail, so at 0 no pixel may get brighter. Masked pixels
        // satisfy this by staying equal.
        EXPECT_LE(dark.data[k], d0.data[k]);
        darker += dark.data[k] < d0.data[k];
        brighter += both.data[k] > d0.data[k];
    }
    EXPECT_GT(darker, 0);
    EXPECT_GT(brighter, 0);
}

TEST(AdaptiveUnSharp_Results, radii_zero_use_the_raw_gradient) {
    std::mt19937 rng(63);
    const float_store d0 = samples::random_image(13, 12, rng, 0, 50);
    const bool_store b = filled(13, 12, false), r = filled(13, 12, true);
    for (int type : {1, 2, 3}) {
        float_store d = copy_of(d0), sharp = copy_of(d0), g = copy_of(d0);
        // Zero radii turn off the smoothing of the gradient mask and reject 0 drops none of it, so
        // the weight can be computed from the raw gradient alone.
        run(d, b, r, with([&](params &p) {
                p.type = type, p.median = p.dilation = p.gauss = 0, p.reject = 0, p.gamma = 2,
                p.fade = 0.25f;
            }));
        // The arguments agree with the default settings: 7 is 2 x 3 + 1 for nl2 3, and 11 is scale
        // 10 plus 1.
        unsharp_mask(sharp, b, r, 7, 11.0f, 0.0f, true, 0, 0.0f, 1.0f);
        if (type == 3)
            morph_filter_set(g, b, r, 3.0f, 7);
        else
            gradient_3x3(g, b, r, type == 1 ? 3 : 8);
        // The maximum runs over the whole store, which is right only because every pixel is
        // processed here.
        const float mx = *std::max_element(g.data, g.data + g.count);
        for (std::uint64_t k = 0; k < d0.count; ++k) {
            const float m = g.data[k] / mx;
            // With m = 0.5 the weight is 0.25, so a difference of 8 gives 2 and fade cuts it to
            // 0.5, while -8 gives -2 and stays. The comparison below is exact, so the order of
            // these float operations matters.
            float detail = std::pow(m, 2.0f) * (sharp.data[k] - d0.data[k]);
            if (detail > 0)
                detail = 0.25f * detail;
            ASSERT_EQ(d.data[k], d0.data[k] + detail) << type << " " << k;
        }
    }
}

} // namespace
