/*
 * Tests automark_search, which replaces an image in place by a map whose highest value lies on a
 * spot of the requested width. The helpers are checked first-hand: the side of the canvas, the
 * centring of the image on it and the shape of the kernel. The other tests check properties of the
 * finished map, namely its range, its symmetry between dark and bright, the position of its peak
 * and its values for a flat image.
 */
#include "algorithms/markers/automark_search.h"

#include "image_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The side is the smallest power of two that is not below n, and at least 1: 512 stays, 513 jumps
// to 1024, and 0 gives 1.
TEST(Algorithms_AutomarkSearch, canvas_sides) {
    struct Case {
        int n, N;
    } const cases[] = {{0, 1},     {1, 1},      {2, 2},       {3, 4},
                       {512, 512}, {513, 1024}, {1000, 1024}, {2048, 2048}};
    for (const Case &c : cases)
        EXPECT_EQ(algo::detail::power_of_two_canvas(c.n), c.N) << c.n;
}

TEST(Algorithms_AutomarkSearch, dark_markers_map_as_the_negated_image) {
    std::mt19937 rng(8);
    for (const samples::shape &sh :
         {samples::shape{1, 1}, samples::shape{17, 11}, samples::shape{40, 33}}) {
        // The search overwrites its input, so the copy has to be taken before either call.
        // Negating a float is exact, which is why the two maps can be compared bit for bit.
        float_store a = samples::random_image(sh.nx, sh.ny, rng), b = samples::copy_of(a);
        for (std::uint64_t i = 0; i < b.count; ++i)
            b.data[i] = -b.data[i];
        automark_search(a, 4.5f, -1);
        automark_search(b, 4.5f, 1);
        EXPECT_TRUE(samples::same_bits(a, b)) << sh.nx << "x" << sh.ny;
    }
}

TEST(Algorithms_AutomarkSearch, the_map_spans_0_to_255_999) {
    std::mt19937 rng(9);
    for (const samples::shape &sh :
         {samples::shape{9, 1}, samples::shape{33, 31}, samples::shape{64, 20}}) {
        float_store a = samples::random_image(sh.nx, sh.ny, rng);
        automark_search(a, 3.0f, 1);
        const auto [lo, hi] = std::minmax_element(a.data, a.data + a.count);
        // The low end must be exact, while the top may miss 255.999 by rounding. Staying below 256
        // means that cutting a value to an integer gives 255 at most.
        EXPECT_EQ(*lo, 0.0f) << sh.nx << "x" << sh.ny;
        EXPECT_LE(*hi, 255.999f);
        EXPECT_GE(*hi, 255.99f);
    }
}

TEST(Algorithms_AutomarkSearch, the_canvas_centres_the_image_and_repeats_its_edges) {
    std::mt19937 rng(10);
    float_store a = samples::random_image(1000, 700, rng), canvas, kernel;
    algo::detail::automark_canvas(a, 6.0f, 1, canvas, kernel);
    ASSERT_EQ(canvas.size[0], 1024);
    ASSERT_EQ(canvas.size[1], 1024);
    ASSERT_EQ(kernel.size[0], 1024);
    // a holds the image stretched to 0..100; ox = 12, oy = 162.
    const auto [lo, hi] = std::minmax_element(a.data, a.data + a.count);
    EXPECT_EQ(*lo, 0.0f);
    EXPECT_NEAR(*hi, 100.0f, 1e-4f);
    struct Probe {
        int cx, cy, x, y;
    } const probes[] = {{0, 0, 0, 0},          {1023, 1023, 999, 699}, {12, 162, 0, 0},
                        {1011, 861, 999, 699}, {500, 0, 488, 0},       {0, 500, 0, 338},
                        {1023, 400, 999, 238}, {700, 1023, 688, 699},  {11, 161, 0, 0}};
    // A canvas point maps to (cx - 12, cy - 162), clamped to the image: (500, 0) gives column 488
    // and row -162, clamped to 0. The offsets are (1024 - 1000) / 2 and (1024 - 700) / 2.
    for (const Probe &p : probes)
        EXPECT_EQ(canvas(p.cx, p.cy), a(p.x, p.y)) << p.cx << "," << p.cy;
    // The kernel's peak is M / 2 at (N / 2, N / 2) and falls to 1/e at half the width.
    EXPECT_EQ(kernel(512, 512), *hi / 2);
    // Three pixels are half of the width 6, so the scaled distance is 3 * 2 / 6 = 1 and the factor
    // exp(-1).
    EXPECT_NEAR(kernel(515, 512), *hi / 2 * std::exp(-1.0f), 1e-4f);
}

TEST(Algorithms_AutomarkSearch, a_spot_of_the_width_peaks_on_its_centre) {
    struct Case {
        int nx, ny, cx, cy;
        float width;
        int pos_neg;
    } const cases[] = {
        {64, 64, 30, 27, 6.0f, 1}, {100, 70, 61, 20, 4.0f, 1}, {90, 90, 45, 50, 8.0f, -1}};
    for (const Case &c : cases) {
        float_store a(c.nx, c.ny);
        const float cw = 2.0f / c.width;
        for (int y = 0; y < c.ny; ++y)
            for (int x = 0; x < c.nx; ++x) {
                const float dx = cw * float(x - c.cx), dy = cw * float(y - c.cy);
                // A bright spot rises from 50 to 90 and a dark one falls to 10. The centre is a
                // whole pixel, so one exact position can be expected.
                a(x, y) = 50.0f + float(c.pos_neg) * 40.0f * std::exp(-(dx * dx + dy * dy));
            }
        automark_search(a, c.width, c.pos_neg);
        // Pixels are stored row by row: the peak at (30, 27) in a 64 wide image has offset 27 * 64
        // + 30 = 1758, and 1758 % 64 = 30, 1758 / 64 = 27.
        const std::size_t top = std::size_t(std::max_element(a.data, a.data + a.count) - a.data);
        EXPECT_EQ(int(top % c.nx), c.cx) << c.nx;
        EXPECT_EQ(int(top / c.nx), c.cy) << c.nx;
    }
}

// Mended: a flat image divided by max - min = 0.
TEST(Algorithms_AutomarkSearchMend, a_flat_image_maps_to_0) {
    for (const samples::shape &sh :
         {samples::shape{1, 1}, samples::shape{1, 9}, samples::shape{30, 20}}) {
        for (const int pos_neg : {1, -1}) {
            // The fill value is not 0, so an image left untouched would fail the check.
            float_store a = samples::filled(sh.nx, sh.ny, 7.5f);
            automark_search(a, 5.0f, pos_neg);
            EXPECT_EQ(samples::nonzero(a), 0) << sh.nx << "x" << sh.ny;
        }
    }
}

} // namespace
