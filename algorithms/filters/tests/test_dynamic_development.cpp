/*
 * Checks DDProcess, which divides an image by its local mean and scales the result to the image's
 * maximum, with optional normalisation, contrast and fixing steps. The tests start from the
 * defaults in params, change a few fields through with and make the call through run. They cover
 * the order of the refusals, the limits that must pass, results against gauss_filter or simple
 * numbers, and a refusal that depends on the image's own maximum.
 */
#include "algorithms/filters/dynamic_development.h"

#include "algorithms/core/gauss_filter.h"
#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The dialog's defaults, changed per case.
struct params {
    int imodeq = 0;
    bool in_norm = false, filtering = true;
    int nl = 3;
    bool contrasting = false;
    // The tests below put the accepted ranges at 0.01 .. 100 for c, 0.1 .. 10 for s and 0 .. 0.5
    // for d; a and b must not be negative.
    float c = 1, a = 0, b = 0, s = 1, d = 0;
    bool fix = false;
    int ifixmax = 1;
    bool out_norm = false;
    int opol = 1;
};

// Keeps the long argument list in one place: neighbouring bools and floats would convert silently
// if two were swapped.
void run(float_store &img, const bool_store &b, const bool_store &r, const params &p) {
    DDProcess(img, b, r, p.imodeq, p.in_norm, p.filtering, p.nl, p.contrasting, p.c, p.a, p.b, p.s,
              p.d, p.fix, p.ifixmax, p.out_norm, p.opol);
}

template <class F> params with(F f) {
    params p;
    f(p);
    return p;
}

TEST(DDProcess_Refusals, come_in_order) {
    // Many cases break a later rule too, and just the earlier one may be reported: nl = 2 with
    // opol = 3 must name NL, and the IFIXMAX case also has negative pixels. Reordering the checks
    // in DDProcess therefore fails this test.
    struct Case {
        const char *text;
        params p;
        float lo = 1, hi = 5; // the image's values
    } const cases[] = {
        {"NL < 3 , Procedure is Canceled", with([](params &p) { p.nl = 2, p.opol = 3; })},
        {"NL > 99 , Procedure is Canceled", with([](params &p) { p.nl = 100; })},
        {"Wrong OPOL, Procedure is Canceled", with([](params &p) { p.opol = 0, p.imodeq = 2; })},
        {"Wrong IMODEQ, Procedure is Canceled", with([](params &p) { p.imodeq = 2, p.c = 0; })},
        {"C < 0.01 , Procedure is Canceled", with([](params &p) { p.c = 0.005f, p.s = 0; })},
        {"C > 100.0 , Procedure is Canceled", with([](params &p) { p.c = 101; })},
        {"S < 0.1 , Procedure is Canceled", with([](params &p) { p.s = 0.05f, p.d = -1; })},
        {"S > 10.0 , Procedure is Canceled", with([](params &p) { p.s = 11; })},
        {"D < 0.0 , Procedure is Canceled", with([](params &p) { p.d = -0.1f, p.a = -1; })},
        {"D > 0.5 , Procedure is Canceled", with([](params &p) { p.d = 0.6f; })},
        {"A < 0.0 , Procedure is Canceled", with([](params &p) { p.a = -1, p.b = -1; })},
        {"B < 0.0 , Procedure is Canceled", with([](params &p) { p.b = -1, p.ifixmax = 0; })},
        {"Wrong IFIXMAX, Procedure is Canceled", with([](params &p) { p.ifixmax = 3; }), -1, 5},
        {"Signal Has Negative Values, Procedure is Canceled", params{}, -1, 5},
        {"Signal Range < 1.0e-6 , Procedure is Canceled", params{}, 3, 3},
        {"Output Signal Range < 1.0e-6 , Normalization is Canceled",
         with([](params &p) { p.filtering = false, p.out_norm = true; })},
    };
    std::mt19937 rng(5);
    const bool_store b = filled(8, 7, false), r = filled(8, 7, true);
    for (const Case &c : cases) {
        float_store d = samples::random_image(8, 7, rng, c.lo, c.hi);
        if (c.lo == c.hi)
            d.fill(c.lo);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        run(d, b, r, c.p);
        EXPECT_EQ(rec.texts, std::vector<std::string>{std::string("DDProcess: ") + c.text});
        // This refusal comes after the processing. Without filtering, S = 1 and D = 0 send each of
        // these positive pixels to the maximum, so the output range is 0 and the developed image
        // stays, not the input.
        if (std::string(c.text).find("Output") == 0) {
            // Every pixel's raw result is the maximum, clamped results stay.
            const float imax = *std::max_element(d0.data, d0.data + d0.count);
            EXPECT_TRUE(same_bits(d, filled(8, 7, imax)));
        } else {
            EXPECT_TRUE(same_bits(d, d0)) << c.text;
        }
    }
}

TEST(DDProcess_Refusals, the_dialogs_limits_pass) {
    std::mt19937 rng(9);
    const bool_store b = filled(8, 7, false), r = filled(8, 7, true);
    // Values exactly on a limit must pass. NL = 99 is also far larger than the 8 x 7 image.
    for (const params &p : {with([](params &p) { p.contrasting = true, p.c = 0.01f; }),
                            with([](params &p) { p.s = 0.1f, p.d = 0.5f, p.c = 100; }),
                            with([](params &p) { p.s = 10, p.nl = 99; })}) {
        float_store d = samples::random_image(8, 7, rng, 1, 5);
        message_recorder rec;
        run(d, b, r, p);
        EXPECT_TRUE(rec.texts.empty()) << (rec.texts.empty() ? "" : rec.texts[0]);
    }
}

TEST(DDProcess_Results, defaults_divide_by_the_local_mean) {
    std::mt19937 rng(6);
    const float_store d0 = samples::random_image(13, 11, rng, 1, 50);
    const bool_store b = samples::random_mask(13, 11, rng, 0.1), r = filled(13, 11, true);
    float_store d = copy_of(d0), mean = copy_of(d0);
    run(d, b, r, params{});
    gauss_filter(mean, b, r, 1, 3.0f);
    // The maximum is taken over processed pixels; a brighter background pixel must not raise it.
    float imax = 0;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            if (!b(x, y))
                imax = std::max(imax, d0(x, y));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            // With imax 50 a pixel of 20 over a mean of 25 becomes 40, and 30 over 25 would be 60
            // and is clamped to 50. Dividing before multiplying matters, since EXPECT_EQ allows no
            // rounding difference.
            const float want =
                b(x, y) ? d0(x, y) : std::min(std::max(d0(x, y) / mean(x, y) * imax, 0.0f), imax);
            EXPECT_EQ(d(x, y), want) << x << "," << y;
        }
}

TEST(DDProcess_Results, without_filtering_a_flat_tone) {
    struct Case {
        float s, d, want; // of Imax 8
    } const cases[] = {{1, 0, 8}, {2, 0.25f, 8}, {0.5f, 0.5f, 2}, {1, 0.25f, 6}};
    // The wanted levels equal S (1 - D) Imax, clamped to Imax: 0.5 * 0.5 * 8 = 2, and 2 * 0.75 * 8
    // = 12 becomes 8. The pixel at (0, 0) is 0 and must stay 0, while the 8 at (5, 4) sets Imax.
    for (const Case &c : cases) {
        float_store img = samples::plane(6, 5, 1, 0.25f, 0.5f);
        img(0, 0) = 0.0f;
        img(5, 4) = 8.0f;
        run(img, filled(6, 5, false), filled(6, 5, true),
            with([&](params &p) { p.filtering = false, p.s = c.s, p.d = c.d; }));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(img(x, y), x + y == 0 ? 0.0f : c.want) << c.s << " " << x << "," << y;
    }
}

TEST(DDProcess_Results, a_fixed_process_keeps_the_flat_level) {
    // Imax 100, D 0.2: a flat region at 80 maps onto itself.
    for (int imodeq : {0, 1})
        for (int ifixmax : {1, 2}) {
            // The two odd pixels sit in corners, far from (12, 12) for the default NL of 3; the
            // 100 sets Imax, so (1 - 0.2) * 100 = 80. A, B and S differ from their defaults, yet
            // fixing must cancel their effect at this level.
            float_store img = filled(21, 21, 80.0f);
            img(0, 0) = 100.0f;
            img(20, 0) = 10.0f;
            run(img, filled(21, 21, false), filled(21, 21, true), with([&](params &p) {
                    p.imodeq = imodeq, p.fix = true, p.ifixmax = ifixmax, p.a = 3, p.b = 5,
                    p.s = 1.5f, p.d = 0.2f;
                }));
            EXPECT_NEAR(img(12, 12), 80.0f, 1e-3) << imodeq << " " << ifixmax;
        }
}

TEST(DDProcess_Results, sizes_and_output_normalisation) {
    std::mt19937 rng(7);
    float_store d0 = samples::random_image(15, 12, rng, 1, 30);
    // Zeros on both sides of (2, 0) let the last check show that a zero pixel stays 0 through A,
    // OPOL 2 and output normalisation.
    for (int x = 0; x < 5; ++x)
        d0(x, 0) = 0.0f;
    const bool_store b = filled(15, 12, false), r = filled(15, 12, true);
    float_store four = copy_of(d0), five = copy_of(d0);
    run(four, b, r, with([](params &p) { p.nl = 4; }));
    run(five, b, r, with([](params &p) { p.nl = 5; }));
    // An even NL works like the next odd one.
    EXPECT_TRUE(same_bits(four, five));
    float_store n = copy_of(d0);
    run(n, b, r, with([](params &p) { p.out_norm = true, p.opol = 2, p.a = 2; }));
    const float imax = *std::max_element(d0.data, d0.data + d0.count);
    EXPECT_NEAR(*std::max_element(n.data, n.data + n.count), imax, imax * 1e-6);
    EXPECT_EQ(n(2, 0), 0.0f);
}

// Mended: fixing by A divided by (1 - D) Imax - B, which can be 0.
TEST(DDProcess, zero_fix_by_a_divisor_is_refused) {
    std::mt19937 rng(8);
    float_store d = samples::random_image(9, 9, rng, 1, 50);
    // The random values end at 50, so this pixel is the maximum, and with D = 0 and B = 100 the
    // divisor is 100 - 100 = 0. Input normalisation and contrasting are switched on as well, and
    // none of their work may show in the image after the refusal.
    d(4, 4) = 100.0f;
    const float_store d0 = copy_of(d);
    message_recorder rec;
    run(d, filled(9, 9, false), filled(9, 9, true), with([](params &p) {
            p.fix = true, p.b = 100, p.in_norm = true, p.contrasting = true, p.c = 2;
        }));
    EXPECT_EQ(rec.texts,
              std::vector<std::string>{"DDProcess: Fix by A Impossible, Procedure is Canceled"});
    EXPECT_TRUE(same_bits(d, d0));
}

} // namespace
