/*
 * Checks the directional Gauss and median cores, which filter an image in place along its rows
 * and, depending on the second size, across them. The Gauss core is compared bit for bit with the
 * reference in namespace plain, where kernel builds the taps and pass applies them along one axis.
 * Unit spikes then show how far the taps reach and when the column pass runs. Small hand-made
 * windows pin the median's shape and its choice of value.
 */
#include "algorithms/filters/directional_filters.h"

#include "image_samples.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The Gaussian passes written out plainly, one pixel and one tap at a time
// over a whole-image snapshot (the reference for the row-shared form).
namespace plain {

std::vector<float> kernel(float d, int cap, int &g) {
    const double dd = d;
    const double e = dd <= 3 ? dd * 3 : dd <= 7 ? dd * 2 : dd;
    cap = std::max(cap, 2);
    // g is half the extent e, at least 2 and at most cap: d = 5 gives e = 10 and g = 5, while d =
    // 1 gives e = 3, a half of 1, raised to 2. With cap 7 an e of 20 is not below 2 * 7 + 2 = 16,
    // so g = 7. The test comes before the conversion, so a huge e is not cast to int.
    g = !(e + 0.5 < 2.0 * cap + 2) ? cap : std::max(int(e + 0.5) / 2, 2);
    const float q = 1.0f / (d / 2.0f);
    std::vector<float> K;
    for (int i = -g; i <= g; ++i) {
        const float a = float(i) * q;
        K.push_back(float(std::exp(double(-(a * a)))));
    }
    return K;
}

void pass(float_store &data, const bool_store &bkgr, const bool_store &roi,
          const std::vector<float> &K, int g, bool along) {
    const int nx = data.size[0], ny = data.size[1];
    const float_store S = copy_of(data);
    const auto used = [&](int x, int y) { return !bkgr(x, y) && roi(x, y); };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!used(x, y))
                continue;
            float V = 0, W = 0;
            for (int i = -g; i <= g; ++i) {
                const int xx = along ? x + i : x, yy = along ? y : y + i;
                if (xx < 0 || xx >= nx || yy < 0 || yy >= ny)
                    continue;
                const float k = K[std::size_t(i + g)];
                // V and W leave out the same masked or outside taps, so dividing by W keeps the
                // result a weighted mean near borders and holes.
                W += used(xx, yy) ? k : 0.0f;
                V += used(xx, yy) ? k * S(xx, yy) : 0.0f;
            }
            if (!(double(W) > 1.0e-10))
                continue;
            const float q = V / W;
            // NaN fails this comparison as well, so a pixel whose mean is NaN or huge keeps its
            // old value.
            if (double(std::fabs(q)) < 1.0e20)
                data(x, y) = q;
        }
}

} // namespace plain

TEST(Algorithms_DirectionalGaussCore, rows_shared_among_workers_equal_the_plain_passes) {
    std::mt19937 rng(5);
    for (const samples::shape sh : samples::shapes_with_long_rows())
        for (const float across : {0.0f, 3.0f})
            for (const int workers : {0, 3}) {
                SCOPED_TRACE(testing::Message() << sh.nx << "x" << sh.ny << " across " << across
                                                << " workers " << workers);
                const float_store input = samples::random_image(sh.nx, sh.ny, rng);
                const bool_store b = samples::random_mask(sh.nx, sh.ny, rng, 0.2),
                                 r = samples::random_mask(sh.nx, sh.ny, rng, 0.8);
                float_store fast = copy_of(input), slow = copy_of(input);
                {
                    const row_workers_force split(workers);
                    directional_gauss_core(fast, b, r, 2, 5.0f, across);
                }
                if (sh.nx > 0 && sh.ny > 0) {
                    int gx = 0, gy = 0;
                    const std::vector<float> Kx = plain::kernel(5.0f, sh.nx, gx);
                    // The lower bound keeps kernel from dividing by 0 when across is 0; Ky is then
                    // built but not applied, because the column pass needs more than 0.5.
                    const std::vector<float> Ky =
                        plain::kernel(across < 0.001f ? 0.001f : across, sh.ny, gy);
                    for (int it = 0; it < 2; ++it) {
                        // Rows come before columns within an iteration, and the second pass reads
                        // the first one's output. With masks the order changes the result, not
                        // just its rounding.
                        plain::pass(slow, b, r, Kx, gx, true);
                        if (across > 0.5f)
                            plain::pass(slow, b, r, Ky, gy, false);
                    }
                }
                ASSERT_TRUE(same_bits(fast, slow));
            }
}

TEST(Algorithms_DirectionalGaussCore, half_width_of_each_row_diameter) {
    // A unit spike spreads along its row only, over 2 g + 1 pixels with the
    // taps exp(-(2 i / d)^2).
    struct Case {
        float d;
        int g;
    } const cases[] = {{1.0f, 2}, {5.0f, 5}, {20.0f, 10}, {3.001f, 3}};
    // The spike at 20 in a row of 41 leaves room for the widest case, g = 10: both pixels in the
    // ratio below have complete windows, so their weight sums cancel and the ratio is the
    // outermost tap.
    for (const Case &c : cases) {
        float_store d = filled(41, 5, 0.0f);
        d(20, 2) = 1;
        directional_gauss_core(d, filled(41, 5, false), filled(41, 5, true), 1, c.d, 0.0f);
        EXPECT_EQ(samples::nonzero(d), 2 * c.g + 1) << c.d;
        const double t = 2.0 * c.g / c.d;
        EXPECT_NEAR(d(20 + c.g, 2) / d(20, 2), std::exp(-t * t), 1e-5) << c.d;
    }
}

TEST(Algorithms_DirectionalGaussCore, the_column_pass_runs_above_half_a_pixel) {
    struct Case {
        float dx, dy;
        bool columns, any;
    } const cases[] = {{3, 0, false, true},
                       {3, 0.5f, false, true},
                       {3, 0.6f, true, true},
                       {0.0009f, 5, false, false}};
    // (7, 6) lies above the spike, so a value there proves a column pass; a changed (7, 7) proves
    // that some pass ran. The last case shows that a tiny row diameter stops the columns too, even
    // with dy = 5.
    for (const Case &c : cases) {
        float_store d = filled(15, 15, 0.0f);
        d(7, 7) = 1;
        directional_gauss_core(d, filled(15, 15, false), filled(15, 15, true), 1, c.dx, c.dy);
        EXPECT_EQ(d(7, 6) != 0, c.columns) << c.dx << " " << c.dy;
        EXPECT_EQ(d(7, 7) != 1, c.any) << c.dx << " " << c.dy;
    }
}

TEST(Algorithms_DirectionalMedianCore, rectangle_of_length_and_width) {
    // Row 3 holds 1 9 2 and row 2 holds 8 8 8 above it: a row median gives 2,
    // the 3 x 3 window 8.
    struct Case {
        int length, width;
        float centre;
    } const cases[] = {{3, 0, 2}, {3, 1, 2}, {3, 2, 8}, {3, 3, 8}, {2, 2, 9}};
    // Widths 0 and 1 mean the row alone, 2 and 3 give three rows. Length 2 leaves the centre at 9,
    // where a column median of 8 9 8 would have given 8.
    for (const Case &c : cases) {
        float_store d = filled(7, 7, 0.0f);
        d(2, 3) = 1, d(3, 3) = 9, d(4, 3) = 2;
        d(2, 2) = d(3, 2) = d(4, 2) = 8;
        d(2, 4) = d(3, 4) = d(4, 4) = 8;
        directional_median_core(d, filled(7, 7, false), filled(7, 7, true), 1, c.length, c.width);
        EXPECT_EQ(d(3, 3), c.centre) << c.length << " " << c.width;
    }
}

TEST(Algorithms_DirectionalMedianCore, an_even_count_takes_the_lower_middle_value) {
    // Four processed values in the window: 1, 2, 5, 9.
    float_store d = filled(6, 1, 0.0f);
    d(0, 0) = 5, d(1, 0) = 9, d(2, 0) = 1, d(3, 0) = 2;
    bool_store b = filled(6, 1, true);
    for (int x = 0; x < 4; ++x)
        b(x, 0) = false;
    // Length 7 around x = 1 covers -2 .. 4; the image edge and the mask leave 0 .. 3. The upper
    // middle value would be 5, the mean of the two middle ones 3.5.
    directional_median_core(d, b, filled(6, 1, true), 1, 7, 0);
    EXPECT_EQ(d(1, 0), 2.0f);
}

} // namespace
