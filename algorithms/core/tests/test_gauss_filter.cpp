/*
 * Checks a masked Gaussian filter, its fast form and the median filter on small made-up images.
 * The Gaussian runs a column pass and then a row pass, and the tests pin down its kernel's width
 * and weights, its result bit for bit against plain::gauss, and its conduct on odd arguments. The
 * table masked_filters gives the filters one signature, so that the same mask rules are tested on
 * each: a pixel counts only when it is inside the region and not background.
 */
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/median_filter.h"

#include "api/generic_error.h"
#include "image_samples.h"
#include "lane_width_limit.h"
#include "plain_filters.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_GaussFilter, spike_spreads_over_the_kernel_of_each_diameter) {
    // One pass on a unit spike: the column pass leaves w(t) / W above and below
    // it, the row pass spreads each of those along its row, so the picture is
    // w(s) w(t) / W^2 over exactly 2 hw + 1 rows and columns.
    struct Case {
        float diameter;
        // Half width of the kernel, which does not simply grow with the diameter: 7.0 reaches 7
        // pixels and 7.001 only 3, so the cases stand on both sides of that jump.
        int hw;
    } const cases[] = {{1.001f, 2}, {3.001f, 3}, {5.001f, 5}, {7.0f, 7}, {7.001f, 3}, {31.0f, 15}};
    const int n = 63, c = 31; // every pixel reached has its whole kernel inside
    for (const Case &k : cases) {
        float_store d = filled(n, n, 0.0f);
        d(c, c) = 1;
        gauss_filter(d, filled(n, n, false), filled(n, n, true), 1, k.diameter);
        int rows = 0, cols = 0;
        for (int i = 0; i < n; ++i) {
            // Each comparison adds 0 or 1, so these count the nonzero pixels along the spike's
            // column and row; the field is exactly 0, so any stray weight shows.
            rows += d(c, i) != 0;
            cols += d(i, c) != 0;
        }
        EXPECT_EQ(rows, 2 * k.hw + 1) << k.diameter;
        EXPECT_EQ(cols, 2 * k.hw + 1) << k.diameter;
        const double r = k.diameter / 2.0;
        for (int t = 1; t <= k.hw; ++t) {
            // Dividing by the centre cancels 1 / W^2 and leaves w(t) alone. For diameter 7.001 and
            // t = 3 the radius is 3.5005 and the weight exp(-0.7345), about 0.48.
            const double w = std::exp(-(t / r) * (t / r));
            EXPECT_NEAR(d(c + t, c) / d(c, c), w, 1e-5 * w) << k.diameter << " t " << t;
            EXPECT_NEAR(d(c, c - t) / d(c, c), w, 1e-5 * w) << k.diameter << " t " << t;
        }
    }
    // The named ends: about e^-4 for 3.001 and 5.001, about 0.48 for 7.001.
    float_store d = filled(n, n, 0.0f);
    d(c, c) = 1;
    gauss_filter(d, filled(n, n, false), filled(n, n, true), 1, 7.001f);
    EXPECT_NEAR(d(c + 3, c) / d(c, c), 0.48, 0.005);
}

// A diameter of 0, an iteration count of 0 or less and a region without pixels must each leave the
// image untouched, with no rounding from a pass that changes nothing.
TEST(Algorithms_GaussFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(5);
    const float_store d0 = samples::random_image(17, 13, rng);
    const bool_store b = samples::random_mask(17, 13, rng, 0.2);
    const bool_store r = samples::random_mask(17, 13, rng, 0.9);
    const bool_store none = filled(17, 13, false);
    struct Case {
        int iterations;
        float diameter;
        const bool_store &roi;
    } const cases[] = {
        {1, 0.0f, r}, {3, 0.0f, r}, {0, 5.001f, r}, {-2, 5.001f, r}, {2, 5.001f, none}};
    for (const Case &k : cases) {
        float_store d = copy_of(d0);
        gauss_filter(d, b, k.roi, k.iterations, k.diameter);
        EXPECT_TRUE(same_bits(d, d0)) << k.iterations << " " << k.diameter;
    }
}

// Values with a few that the normalisation test catches.
float_store awkward_image(int nx, int ny, std::mt19937 &rng) {
    float_store d = samples::random_image(nx, ny, rng, -50.0f, 50.0f);
    // count is unsigned, so count - 1 would wrap round for an empty image; the loop below then
    // draws nothing.
    std::uniform_int_distribution<std::uint64_t> at(0, d.count ? d.count - 1 : 0);
    // 3e19 is finite, but its square, 9e38, is beyond the largest float of about 3.4e38.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 3e19f, -3e19f, 1e30f};
    // At most one pixel in 40 is replaced, as a place may be drawn twice; images under 40 pixels
    // stay ordinary.
    for (std::uint64_t k = 0; k < d.count / 40; ++k)
        d.data[at(rng)] = odd[k % 5];
    return d;
}

TEST(Algorithms_GaussFilter, equals_the_plain_filter_on_random_images) {
    // Every lane width, masks that leave every pixel processed, most of them
    // or about a third, and several iterations; rows on one worker and in
    // bands on three (a tall image gives bands with inner rows).
    std::mt19937 rng(11);
    const float diameters[] = {0.5f, 1.001f, 2.5f, 3.001f, 5.001f, 7.0f, 7.001f, 12.3f, 31.0f, 80};
    std::vector<samples::shape> shapes = samples::shapes_with_long_rows();
    shapes.push_back({23, 200});
    for (int width : {4, 8, 16})
        for (int workers : {1, 3}) {
            const lane_width_limit limit(width);
            const row_workers_force split(workers);
            for (auto [nx, ny] : shapes)
                for (float diameter : diameters)
                    for (double p : {1.0, 0.97, 0.6}) {
                        // Awkward values go in unless the pixel count divides by 3: 23 × 200 =
                        // 4600 leaves 1, so the tall image gets them.
                        const float_store d0 = (nx * ny) % 3 ? awkward_image(nx, ny, rng)
                                                             : samples::random_image(nx, ny, rng);
                        // The two chances multiply: p = 0.6 leaves 0.6 · 0.6 = 36 % of the pixels
                        // processed, and 0.97 about 94 %.
                        const bool_store b = samples::random_mask(nx, ny, rng, 1 - p);
                        const bool_store r = samples::random_mask(nx, ny, rng, p);
                        const int iterations = 1 + int(rng() % 3);
                        // The filters work in place, so each starts from its own copy.
                        float_store fast = copy_of(d0), fast2 = copy_of(d0), ref = copy_of(d0);
                        gauss_filter(fast, b, r, iterations, diameter);
                        gauss_filter_fast(fast2, b, r, iterations, diameter);
                        plain::gauss(ref, b, r, iterations, diameter);
                        // NaN is unequal to itself, so these images have to be compared by their
                        // bits.
                        ASSERT_TRUE(same_bits(fast, ref))
                            << nx << "x" << ny << " d " << diameter << " lanes " << width
                            << " workers " << workers;
                        ASSERT_TRUE(same_bits(fast2, ref)) << nx << "x" << ny << " d " << diameter;
                    }
        }
}

// Such diameters need not give a particular picture in the loop, only finite pixels.
TEST(Algorithms_GaussFilter, huge_or_odd_diameters_stay_inside_the_image) {
    std::mt19937 rng(2);
    const float_store d0 = samples::random_image(9, 5, rng);
    const bool_store b = filled(9, 5, false), r = filled(9, 5, true);
    for (float diameter : {1e30f, -1e30f, -4.0f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()}) {
        float_store d = copy_of(d0);
        gauss_filter(d, b, r, 2, diameter);
        for (std::uint64_t k = 0; k < d.count; ++k)
            EXPECT_TRUE(std::isfinite(d.data[k])) << diameter;
    }
    // An infinite radius weights every pixel alike: the whole image's mean.
    float_store flat = filled(9, 5, 2.0f);
    // 44 pixels of 2 and one of 47 add up to 135, and 135 / 45 = 3.
    flat(4, 2) = 47;
    gauss_filter(flat, b, r, 1, 1e30f);
    EXPECT_NEAR(flat(0, 0), 3.0f, 1e-5);
}

TEST(Algorithms_GaussFilter, masks_of_another_shape_are_refused) {
    float_store d = filled(5, 4, 1.0f);
    // One pixel that stands out would make a partial smoothing visible in the last check, which
    // asks that the refused calls leave the data as it was.
    d(2, 2) = 9;
    const float_store d0 = copy_of(d);
    EXPECT_THROW(gauss_filter(d, filled(4, 5, false), filled(5, 4, true), 1, 3.001f),
                 qor::DimError);
    EXPECT_THROW(gauss_filter(d, filled(5, 4, false), filled(5, 3, true), 1, 3.001f),
                 qor::DimError);
    // An empty mask is refused like one of the wrong shape and is not taken to mean that there is
    // no mask.
    EXPECT_THROW(median_filter(d, filled(5, 4, false), bool_store(), 1, 3), qor::DimError);
    EXPECT_THROW(median_filter_whole(d, bool_store(), filled(5, 4, true), 1, 3), qor::DimError);
    EXPECT_TRUE(same_bits(d, d0));
}

// The masks, over the three filters that take them.
using masked_filter = std::function<void(float_store &, const bool_store &, const bool_store &)>;

struct filter_case {
    const char *name;
    masked_filter run;
    // Allowed error relative to the flat value. The Gaussians divide weighted sums and may round,
    // while the median of equal values is that value, hence 0.
    double flat_tolerance;
};

const filter_case masked_filters[] = {
    {"gauss_filter", [](auto &d, auto &b, auto &r) { gauss_filter(d, b, r, 2, 5.001f); }, 1e-6},
    {"gauss_filter_fast", [](auto &d, auto &b, auto &r) { gauss_filter_fast(d, b, r, 1, 31.0f); },
     1e-6},
    {"median_filter", [](auto &d, auto &b, auto &r) { median_filter(d, b, r, 2, 5); }, 0.0},
};

TEST(Algorithms_SmoothingMasks, skipped_pixels_neither_change_nor_contribute) {
    std::mt19937 rng(3);
    const int nx = 23, ny = 19;
    const bool_store b = samples::random_mask(nx, ny, rng, 0.25);
    const bool_store r = samples::random_mask(nx, ny, rng, 0.8);
    for (const filter_case &f : masked_filters) {
        const float_store d0 = samples::random_image(nx, ny, rng);
        float_store d = copy_of(d0);
        f.run(d, b, r);
        // Other values under the skipped pixels.
        float_store e = copy_of(d0);
        // The new values start at a million, so even a small contribution from a skipped pixel
        // would separate the two runs.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!algo::processed(b(x, y), r(x, y)))
                    e(x, y) = 1e6f + float(x * y);
        const float_store e0 = copy_of(e);
        f.run(e, b, r);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (algo::processed(b(x, y), r(x, y))) {
                    EXPECT_EQ(d(x, y), e(x, y)) << f.name << " " << x << "," << y;
                } else {
                    EXPECT_EQ(d(x, y), d0(x, y)) << f.name;
                    EXPECT_EQ(e(x, y), e0(x, y)) << f.name;
                }
            }
    }
}

// No two of the three marked pixels share a row or a column, and that is what isolates them from
// the Gaussians. The half width of 5 for diameter 5.001 spans the 4 columns between neighbours,
// but the passes run along single columns and rows and meet no second processed pixel. Moving one
// into another's row would mix them.
TEST(Algorithms_SmoothingMasks, an_isolated_pixel_keeps_its_value) {
    // Processed pixels with no processed neighbour within any kernel.
    const bool_store r = samples::drawn({"#........", ".........", ".........", "....#....",
                                         ".........", ".........", "........#"});
    const bool_store b = filled(9, 7, false);
    for (const filter_case &f : masked_filters) {
        float_store d = filled(9, 7, 5.0f);
        d(4, 3) = 42;
        d(0, 0) = -3;
        d(8, 6) = 7.5f;
        const float_store d0 = copy_of(d);
        f.run(d, b, r);
        EXPECT_TRUE(same_bits(d, d0)) << f.name;
    }
}

// The background pixels keep their random values, so a leak from them would disturb the flat
// region around them. 123.25 is exact in binary, and the median's tolerance of 0 asks for that
// very value.
TEST(Algorithms_SmoothingMasks, a_flat_processed_region_stays_flat) {
    std::mt19937 rng(8);
    const int nx = 31, ny = 27;
    const bool_store b = samples::random_mask(nx, ny, rng, 0.1);
    const bool_store r = filled(nx, ny, true);
    for (const filter_case &f : masked_filters) {
        float_store d = samples::random_image(nx, ny, rng);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!b(x, y))
                    d(x, y) = 123.25f;
        f.run(d, b, r);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (!b(x, y)) {
                    EXPECT_NEAR(d(x, y), 123.25f, 123.25 * f.flat_tolerance) << f.name;
                }
    }
}

} // namespace
