/*
 * Checks two smoothing filters that try to spare edges. ConservativeSmoothing clamps a pixel to
 * limits taken from square rings around it, with shrinking radii and a closing median;
 * plain_conservative repeats this step by step and must match bit for bit. KuwaharaFilter is
 * compared with a round mean at its smallest window and with hand values beside a step. The last
 * test fixes the order of the refusals for both.
 */
#include "algorithms/filters/edge_keeping_smoothing.h"

#include "algorithms/core/median_filter.h"
#include "algorithms/filters/flat_round_filter.h"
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

// The conservative smoothing step by step, rings gathered with bounds tests.
void plain_conservative(float_store &d, const bool_store &b, const bool_store &r, int ihsl,
                        int width, int iter) {
    const int nx = d.size[0], ny = d.size[1];
    auto on = [&](int x, int y) {
        return x >= 0 && x < nx && y >= 0 && y < ny && !b(x, y) && r(x, y);
    };
    // A is the source and B the result of a radius step. Masked pixels hold 0 here, but on() keeps
    // them out of the rings.
    float_store A(nx, ny), B(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            A(x, y) = B(x, y) = on(x, y) ? d(x, y) : 0.0f;
    for (int p = 0; p < iter; ++p) {
        // L is lowered before use, so the first radius is ihsl / 2: 9 gives 4, 3, 2, 1, while 99
        // stops after ten steps at 49 .. 40. An ihsl of 1 gives radius 0 and breaks at once,
        // leaving the median alone.
        int L = ihsl / 2 + 1;
        for (int s = 0; s < 10; ++s) {
            // Copying here makes each radius work on the previous one's result, while pixels
            // within one radius do not see each other's new values.
            A = B;
            L = L - 1;
            if (L < 1)
                break;
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    if (!on(x, y))
                        continue;
                    std::vector<float> v;
                    auto take = [&](int X, int Y) {
                        if (on(X, Y))
                            v.push_back(A(X, Y));
                    };
                    for (int R = L; R < L + width; ++R) {
                        for (int c = x - R; c <= x + R; ++c) {
                            take(c, y - R);
                            take(c, y + R);
                        }
                        // The side columns leave out the corners already taken by the rows, so no
                        // pixel counts twice: radius 2 gives 10 + 6 = 16 pixels.
                        for (int rr = y - R + 1; rr <= y + R - 1; ++rr) {
                            take(x - R, rr);
                            take(x + R, rr);
                        }
                    }
                    // An empty list has no minimum to dereference and no size to divide by; B
                    // keeps the earlier value.
                    if (v.empty())
                        continue;
                    // The sum is kept in float and in gathering order, since both affect the
                    // rounding and so the compared bits.
                    float sum = 0;
                    for (float x1 : v)
                        sum += x1;
                    const float mn = *std::min_element(v.begin(), v.end());
                    const float mx = *std::max_element(v.begin(), v.end());
                    const float m = sum / float(v.size());
                    const float dd = std::min(std::fabs(mx - m), std::fabs(mn - m));
                    // A ring with minimum 2, maximum 10 and mean 4 has dd = min(6, 2) = 2, so the
                    // limits are 3 and 9 and a centre of 12 becomes 9. As dd is at most half the
                    // range, lo does not pass hi.
                    const float lo = mn + dd * 0.5f, hi = mx - dd * 0.5f, c = A(x, y);
                    B(x, y) = c < lo ? lo : c > hi ? hi : c;
                }
        }
    }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (on(x, y))
                d(x, y) = B(x, y);
    median_filter(d, b, r, 1, 3);
}

TEST(ConservativeSmoothing_Results, equal_the_plain_filter_on_random_images) {
    std::mt19937 rng(51);
    struct Case {
        int ihsl, width, iter;
    } const cases[] = {{3, 1, 1}, {2, 1, 2}, {9, 2, 1}, {25, 3, 1}, {1, 1, 1}, {99, 31, 1}};
    for (auto [nx, ny] : samples::odd_shapes)
        for (const Case &c : cases) {
            const float_store d0 = samples::random_image(nx, ny, rng);
            const bool_store b = samples::random_mask(nx, ny, rng, 0.15);
            const bool_store r = samples::random_mask(nx, ny, rng, 0.85);
            float_store d = copy_of(d0), e = copy_of(d0);
            ConservativeSmoothing(d, b, r, c.ihsl, c.width, c.iter);
            plain_conservative(e, b, r, c.ihsl, c.width, c.iter);
            EXPECT_TRUE(same_bits(d, e)) << nx << "x" << ny << " IHSL " << c.ihsl;
        }
}

TEST(ConservativeSmoothing_Results, inner_radii_and_median_only) {
    // One row: pixel 0's ring of radius R holds only (R, 0). With IHSL 99 the
    // radii 49 down to 40 are used.
    struct Case {
        int other;
        float want;
    } const cases[] = {{39, 50}, {40, 7}, {49, 7}, {50, 50}};
    for (const Case &c : cases) {
        // Two pixels are processed. If their distance is a radius in use, the ring holds one
        // value, both limits equal it, and 50 becomes 7; at distance 39 or 50 the rings stay
        // empty.
        float_store d = filled(100, 1, 7.0f);
        d(0, 0) = 50.0f;
        bool_store r = filled(100, 1, false);
        r(0, 0) = r(c.other, 0) = true;
        ConservativeSmoothing(d, filled(100, 1, false), r, 99, 1, 1);
        EXPECT_EQ(d(0, 0), c.want) << c.other;
    }
    std::mt19937 rng(52);
    const float_store d0 = samples::random_image(11, 9, rng);
    const bool_store b = samples::random_mask(11, 9, rng, 0.1), r = filled(11, 9, true);
    float_store d = copy_of(d0), e = copy_of(d0);
    // IHSL 1 has no radius to use, so neither the width of 5 nor the 3 iterations may have an
    // effect.
    ConservativeSmoothing(d, b, r, 1, 5, 3);
    median_filter(e, b, r, 1, 3);
    EXPECT_TRUE(same_bits(d, e));
}

TEST(KuwaharaFilter_Results, windows_and_constants) {
    std::mt19937 rng(53);
    const float_store d0 = samples::random_image(17, 13, rng);
    const bool_store b = samples::random_mask(17, 13, rng, 0.1), r = filled(17, 13, true);
    float_store k3 = copy_of(d0), mean = copy_of(d0), k4 = copy_of(d0), k5 = copy_of(d0);
    KuwaharaFilter(k3, b, r, 3, 1);
    flat_round_filter(mean, b, r, 1, 3.0f);
    EXPECT_TRUE(same_bits(k3, mean));
    KuwaharaFilter(k4, b, r, 4, 2);
    KuwaharaFilter(k5, b, r, 5, 2);
    EXPECT_TRUE(same_bits(k4, k5));
    // The least varying quadrant: the flat side of a step. Every quadrant
    // reaches one column past the centre, so the pixels beside the step mix.
    float_store step = filled(9, 9, 1.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 5; x < 9; ++x)
            step(x, y) = 9.0f;
    float_store flat = copy_of(step);
    // At (4, 4) the result 3 is (3 * 1 + 9) / 4: a quarter of the chosen quadrant lies on the
    // bright side. At (3, 4) one column further still ends at column 4, so the result is a pure 1.
    KuwaharaFilter(step, filled(9, 9, false), filled(9, 9, true), 5, 1);
    EXPECT_EQ(step(3, 4), 1.0f);
    EXPECT_EQ(step(4, 4), 3.0f);
    EXPECT_EQ(step(6, 4), 9.0f);
    flat.fill(3.5f);
    KuwaharaFilter(flat, filled(9, 9, false), filled(9, 9, true), 7, 2);
    ConservativeSmoothing(flat, filled(9, 9, false), filled(9, 9, true), 5, 2, 2);
    EXPECT_TRUE(same_bits(flat, filled(9, 9, 3.5f)));
}

TEST(EdgeKeepingSmoothing_Refusals, come_in_order) {
    // Later fields are often wrong as well, which fixes the order: width before IHSL before ITER,
    // and NL before ITER for Kuwahara, where width is not used.
    struct Case {
        bool kuwahara;
        int size, width, iter;
        const char *text;
    } const cases[] = {
        {false, 0, 0, 0, "ConservativeSmoothing: ISLWIDTH < 1 , Procedure is canceled"},
        {false, 0, 32, 0, "ConservativeSmoothing: ISLWIDTH > 31 , Procedure is canceled"},
        {false, 0, 1, 0, "ConservativeSmoothing: IHSL < 1 , Procedure is canceled"},
        {false, 100, 1, 0, "ConservativeSmoothing: IHSL > 99 , Procedure is canceled"},
        {false, 3, 1, 0, "ConservativeSmoothing: ITER < 1 , Procedure is canceled"},
        {false, 3, 1, 100, "ConservativeSmoothing: ITER > 99 , Procedure is canceled"},
        {true, 2, 0, 0, "KuwaharaFilter: NL < 3 , Procedure is canceled"},
        {true, 100, 0, 0, "KuwaharaFilter: NL > 99 , Procedure is canceled"},
        {true, 3, 0, 0, "KuwaharaFilter: ITER < 1 , Procedure is canceled"},
        {true, 3, 0, 100, "KuwaharaFilter: ITER > 99 , Procedure is canceled"},
    };
    std::mt19937 rng(54);
    const bool_store b = filled(7, 6, false), r = filled(7, 6, true);
    for (const Case &c : cases) {
        float_store d = samples::random_image(7, 6, rng);
        const float_store d0 = copy_of(d);
        message_recorder rec;
        if (c.kuwahara)
            KuwaharaFilter(d, b, r, c.size, c.iter);
        else
            ConservativeSmoothing(d, b, r, c.size, c.width, c.iter);
        EXPECT_EQ(rec.texts, std::vector<std::string>{c.text});
        EXPECT_TRUE(same_bits(d, d0)) << c.text;
    }
}

} // namespace
