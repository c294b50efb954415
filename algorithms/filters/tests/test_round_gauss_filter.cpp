/*
 * Checks two neighbourhood filters, round_gauss_filter_3d and r_sigma_filter, against window sizes
 * and weights worked out by hand. A single spike on zeros reveals which offsets a window contains
 * and how heavily each counts. Other tests isolate the value weight with two pixels, compare high
 * and low steps, and require bit-identical data where there is nothing to do. The filters work in
 * place, so the tests hold on to a copy whenever the input is needed afterwards.
 */
#include "algorithms/filters/round_gauss_filter.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::nonzero;
using samples::same_bits;

// A unit spike in the middle of zeros, every pixel processed.
float_store spike_after(int n,
                        const std::function<void(float_store &, bool_store &, bool_store &)> &f) {
    // The image must be wide enough for the window around the spike to fit, or the count of
    // nonzero pixels would be cut short at the border. The widest window used, 49 offsets, reaches
    // 4 pixels from the centre, well inside a side of 13.
    float_store d = filled(n, n, 0.0f);
    d(n / 2, n / 2) = 1;
    bool_store b = filled(n, n, false), r = filled(n, n, true);
    f(d, b, r);
    return d;
}

TEST(Algorithms_RoundGaussFilter, window_and_spatial_weights_of_each_diameter) {
    // With a huge height every value weight is 1: the spike spreads over the
    // window with the spatial weights, exp(-1) at an edge and exp(-2) at a corner of R 1.
    struct Case {
        // The counts are those of dx * dx + dy * dy <= (R + 0.5)^2: with R 1 the limit is 2.25 and
        // all 9 offsets of the 3 x 3 square fit, with R 2 it is 6.25 and the 5 x 5 square loses
        // its four corners, leaving 21.
        float diameter;
        int offsets;
    } const cases[] = {{1.001f, 9}, {2.0f, 9}, {3.0f, 21}, {4.0f, 21}};
    for (const Case &c : cases) {
        const float_store d = spike_after(9, [&](auto &d, auto &b, auto &r) {
            round_gauss_filter_3d(d, b, r, 1, c.diameter, 1e6f, true);
        });
        EXPECT_EQ(nonzero(d), c.offsets) << c.diameter;
        if (c.offsets == 9) {
            // Both pixels have a complete window, so their weight sums agree and cancel in the
            // ratio, leaving the spatial weight alone.
            EXPECT_NEAR(d(5, 4) / d(4, 4), std::exp(-1.0), 1e-6);
            EXPECT_NEAR(d(5, 5) / d(4, 4), std::exp(-2.0), 1e-6);
        }
    }
}

TEST(Algorithms_RoundGaussFilter, value_weight_rational_or_gaussian) {
    // Two processed pixels side by side: the first takes w e h / (1 + w), the
    // neighbour's weight w = exp(-1) v(delta) at R 1.
    const float height = 3.0f, delta = 0.7f;
    for (bool rational : {true, false}) {
        float_store d(2, 1);
        d(0, 0) = 0;
        d(1, 0) = delta * height;
        round_gauss_filter_3d(d, filled(2, 1, false), filled(2, 1, true), 1, 1.001f, height,
                              rational);
        // delta is the difference already divided by the height. The rational form gives v = 1 /
        // 1.49, about 0.671, and a result near 0.416; the Gaussian form gives about 0.613 and
        // 0.386, far enough apart for the tolerance to tell them from each other.
        const double v = rational ? 1 / (delta * delta + 1.0) : std::exp(-double(delta) * delta);
        const double w = std::exp(-1.0) * v;
        EXPECT_NEAR(d(0, 0), w * delta * height / (1 + w), 1e-6) << rational;
    }
}

TEST(Algorithms_RoundGaussFilter, steps_high_against_the_height_survive_and_low_ones_smooth) {
    const int nx = 15, ny = 9;
    const float height = 2.0f;
    auto step = [&](float high) {
        float_store d(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                d(x, y) = x < nx / 2 ? 0.0f : high;
        return d;
    };
    const bool_store b = filled(nx, ny, false), r = filled(nx, ny, true);
    // Across this step the rational value weight is 1 / (100^2 + 1), about 0.0001, so the far side
    // hardly pulls and each side stays within 1% of the step.
    float_store hi = step(100 * height);
    round_gauss_filter_3d(hi, b, r, 1, 5.0f, height, true);
    for (int x = 0; x < nx; ++x)
        EXPECT_NEAR(hi(x, 4), x < nx / 2 ? 0.0f : 100 * height, 0.01 * 100 * height) << x;
    // A small step: the mean with the spatial weights alone.
    const float_store lo0 = step(0.01f * height);
    float_store lo = copy_of(lo0);
    round_gauss_filter_3d(lo, b, r, 1, 5.0f, height, false);
    // Diameter 5 corresponds to R 3 here, and the circle below again ends at R + 0.5.
    const int R = 3;
    for (int x = 0; x < nx; ++x) {
        double s = 0, w = 0;
        for (int dy = -R; dy <= R; ++dy)
            for (int dx = -R; dx <= R; ++dx) {
                // Only x needs a border test: row 4 with R 3 reaches rows 1 to 7 of the 9.
                if (dx * dx + dy * dy > 3.5 * 3.5 || x + dx < 0 || x + dx >= nx)
                    continue;
                const double ws = std::exp(-(dx * dx + dy * dy) / double(R * R));
                s += ws * lo0(x + dx, 4 + dy);
                w += ws;
            }
        // The lower bound of 1e-3 inside the maximum keeps a usable tolerance where the mean is 0,
        // far to the left of the step.
        EXPECT_NEAR(lo(x, 4), s / w, 1e-3 * std::max(std::fabs(s / w), 1e-3)) << x;
    }
}

TEST(Algorithms_RSigmaFilter, window_offsets_of_each_size) {
    // With a huge k every neighbour qualifies: the spike spreads as 1 / offsets.
    struct Case {
        // The counts are the grid points within a circle of radius size / 2, rounded down: radius
        // 1 holds 5, radius 2 holds 13. Size 2 therefore behaves like size 3.
        int size, offsets;
    } const cases[] = {{3, 5}, {5, 13}, {7, 29}, {9, 49}, {2, 5}};
    for (const Case &c : cases) {
        const float_store d = spike_after(
            13, [&](auto &d, auto &b, auto &r) { r_sigma_filter(d, b, r, c.size, 1e6, 1); });
        EXPECT_EQ(nonzero(d), c.offsets) << c.size;
        EXPECT_FLOAT_EQ(d(6, 6), 1.0f / float(c.offsets)) << c.size;
    }
}

TEST(Algorithms_RoundGaussFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(3);
    const float_store d0 = samples::random_image(11, 9, rng);
    const bool_store b = samples::random_mask(11, 9, rng, 0.2), r = filled(11, 9, true);
    // These calls cover heights that are tiny or negative, a zero radius, zero iterations, window
    // sizes too small or too large, and a negative k.
    const std::function<void(float_store &)> runs[] = {
        [&](auto &d) { round_gauss_filter_3d(d, b, r, 2, 5.0f, 1e-10f, true); },
        [&](auto &d) { round_gauss_filter_3d(d, b, r, 2, 5.0f, -1.0f, false); },
        [&](auto &d) { round_gauss_filter_3d(d, b, r, 2, -0.6f, 5.0f, true); }, // R 0
        [&](auto &d) { round_gauss_filter_3d(d, b, r, 0, 5.0f, 5.0f, true); },
        [&](auto &d) { r_sigma_filter(d, b, r, 1, 2.0, 3); },
        [&](auto &d) { r_sigma_filter(d, b, r, 32, 2.0, 3); },
        [&](auto &d) { r_sigma_filter(d, b, r, -5, 2.0, 3); },
        [&](auto &d) { r_sigma_filter(d, b, r, 5, -0.5, 3); }, // no neighbour qualifies
        [&](auto &d) { r_sigma_filter(d, b, r, 5, 2.0, 0); },
    };
    int i = 0;
    for (const auto &run : runs) {
        float_store d = copy_of(d0);
        run(d);
        EXPECT_TRUE(same_bits(d, d0)) << "case " << i++;
    }
}

TEST(Algorithms_RoundGaussFilter, a_pixel_without_processed_neighbours_keeps_its_value) {
    // The marked pixels are two columns and two rows apart, while both windows used here reach
    // only one pixel, so none sees another. The surrounding 3.0 values must not leak in.
    const bool_store r = samples::drawn({"#....", ".....", "..#..", ".....", "....#"});
    const bool_store b = filled(5, 5, false);
    for (bool sigma : {false, true}) {
        float_store d = filled(5, 5, 3.0f);
        d(2, 2) = 41.5f;
        d(0, 0) = -7.25f;
        const float_store d0 = copy_of(d);
        if (sigma)
            r_sigma_filter(d, b, r, 3, 1.0, 2);
        else
            round_gauss_filter_3d(d, b, r, 2, 2.0f, 4.0f, false);
        EXPECT_TRUE(same_bits(d, d0)) << sigma;
    }
}

} // namespace
