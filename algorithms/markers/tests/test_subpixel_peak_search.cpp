/*
 * Checks a search that refines a whole-pixel start position to a fraction of a pixel, by methods
 * numbered 1 to 4. Surfaces with a known maximum test the accuracy, and plain_spline_peak is a
 * slow reference that the spline method must match exactly. The search answers with a status and a
 * position, so most tests preset these to values such as -1 and -7 to tell a written result from
 * an untouched one. Further tests cover the border, smoothing before the search, and surfaces too
 * small for a block.
 */
#include "algorithms/markers/subpixel_peak_search.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/subpixel_peak.h"
#include "image_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// A sampled Gaussian of sigma 2 with its peak at (cx, cy), plus a floor.
float_store gaussian(int nx, int ny, double cx, double cy, double floor = 0.05) {
    float_store s(nx, ny);
    // The divisor 8 is 2 * sigma * sigma for sigma 2. Each entry is the value at the grid point
    // itself, not an average over a pixel.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            s(x, y) = float(floor + std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 8.0));
    return s;
}

// peak_by_spline as the steps read: every grid point takes its 5 x 5 block
// (moved inside the surface at the border) and calls spline_value_5x5.
void plain_spline_peak(const float_store &s, int x, int y, float &out_x, float &out_y) {
    const int nx = s.size[0], ny = s.size[1];
    // Two pixels are needed on every side, otherwise the start position is the answer. Passing
    // this test also means that both sizes are at least 5, which the clamp below relies on for a
    // valid range.
    if (x < 2 || x > nx - 3 || y < 2 || y > ny - 3) {
        out_x = float(x), out_y = float(y);
        return;
    }
    // The block starts two before the truncated coordinate and is pushed back inside near an edge.
    // With size 7 and u = 5.0 the start would be 3, but the clamp gives 2, so the block covers 2
    // to 6. With u = 1.2 it would be -1 and becomes 0.
    auto start = [](float u, int size) { return std::clamp(int(std::trunc(u)) - 2, 0, size - 5); };
    qor::arrayStore<float, 1> kx(5), ky(5);
    float_store block(5, 5);
    float cx = float(x), cy = float(y);
    // Each stage scans 11 x 11 points around the best point so far: first 1 pixel to each side in
    // steps of 0.2, then 0.1 in steps of 0.02, then 0.01 in steps of 0.002. The answer is
    // therefore a point of the last grid.
    const float ranges[3] = {1.0f, 0.1f, 0.01f}, steps[3] = {0.2f, 0.02f, 0.002f};
    for (int stage = 0; stage < 3; ++stage) {
        float best = -std::numeric_limits<float>::infinity(), bx = cx, by = cy;
        for (int m = 0; m <= 10; ++m)
            for (int k = 0; k <= 10; ++k) {
                // With cx = 10, the first stage and k = 3 this is 10 - 1 + 0.6 = 9.6. The order of
                // the float operations matters, because the test compares with exact equality and
                // another order could round differently.
                const float u = cx - ranges[stage] + float(k) * steps[stage];
                const float v = cy - ranges[stage] + float(m) * steps[stage];
                const int l = start(u, nx), t = start(v, ny);
                for (int i = 0; i < 5; ++i) {
                    // kx and ky hold surface coordinates, not offsets within the block, so u and v
                    // can be passed unshifted.
                    kx(i) = float(l + i);
                    ky(i) = float(t + i);
                    for (int j = 0; j < 5; ++j)
                        block(j, i) = s(l + j, t + i);
                }
                float v1 = 0, v2 = 0;
                spline_value_5x5(u, v, kx, ky, block, v1, v2);
                const float f = (v1 + v2) * 0.5f;
                // The strict comparison keeps the first of equal values in scan order, rows
                // outside and columns inside. On a flat patch this decides which point is
                // returned.
                if (f > best)
                    best = f, bx = u, by = v;
            }
        // The centre moves only after the whole stage, since every u and v of the stage is
        // measured from the old one.
        cx = bx, cy = by;
    }
    out_x = cx, out_y = cy;
}

} // namespace

TEST(Algorithms_FindSubpixelPeak, spline_method_equals_the_plain_steps) {
    std::mt19937 rng(9);
    for (const auto &[nx, ny] :
         {std::pair{5, 5}, std::pair{7, 9}, std::pair{16, 16}, std::pair{23, 11}}) {
        const float_store s = samples::random_image(nx, ny, rng);
        // Every pixel is a start position, border included, so the early return is compared as
        // well. On the 5 x 5 surface the centre (2, 2) is the one point that gets past it.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                float ax = 0, ay = 0, bx = 0, by = 0;
                peak_by_spline(s, x, y, ax, ay);
                plain_spline_peak(s, x, y, bx, by);
                ASSERT_EQ(ax, bx) << nx << "x" << ny << " at " << x << ", " << y;
                ASSERT_EQ(ay, by) << nx << "x" << ny << " at " << x << ", " << y;
            }
    }
}

TEST(Algorithms_FindSubpixelPeak, methods_find_a_gaussian_peak) {
    // Cubic convolution with these weights is biased off the half-pixel, so it
    // is checked on a peak whose symmetry fixes the answer.
    struct {
        int method;
        double cx, cy, tolerance;
    } const cases[] = {{1, 10.5, 9.5, 0.003},
                       {2, 10.37, 9.61, 0.05},
                       {3, 10.37, 9.61, 0.02},
                       {4, 10.37, 9.61, 1e-4}};
    for (const auto &c : cases) {
        // The floor is 0 here because the logarithm of a pure Gaussian is an exact parabola. An
        // added floor would bend it and spoil the tight tolerance of method 4.
        const float_store s = gaussian(21, 20, c.cx, c.cy, 0.0);
        float x = 0, y = 0;
        int status = -1;
        find_subpixel_peak(s, 10, 10, x, y, c.method, 0, status);
        EXPECT_EQ(status, 0) << c.method;
        EXPECT_NEAR(x, c.cx, c.tolerance) << c.method;
        EXPECT_NEAR(y, c.cy, c.tolerance) << c.method;
    }
}

TEST(Algorithms_FindSubpixelPeak, border_rules) {
    float_store s = gaussian(12, 11, 5.2, 4.9);
    s(8, 5) = -1.0f; // a value a logarithm cannot take
    // The surface is 12 x 11. Method 1 refuses x = 2 and y = 8 but accepts (3, 7), so it needs
    // three pixels to the edge, while method 3 accepts (2, 8) and needs two. On refusal methods 1
    // and 4 return the start with status 1, method 3 the start with status 0, and method 2 sets
    // status 1 without writing a position. An unknown method gives status 0 and writes no position
    // either.
    struct {
        const char *name;
        int method, x, y;
        int status;
        float out_x, out_y; // -7: left as it was
    } const cases[] = {
        {"1 left", 1, 2, 5, 1, 2, 5},
        {"1 bottom", 1, 5, 8, 1, 5, 8},
        {"1 inside", 1, 3, 7, 0, -99, -99},
        {"2 top", 2, 5, 0, 1, -7, -7},
        {"2 right", 2, 11, 5, 1, -7, -7},
        {"2 one from the right edge (block past it)", 2, 10, 5, 1, -7, -7},
        {"2 one from the bottom edge", 2, 5, 9, 1, -7, -7},
        {"3 left", 3, 1, 5, 0, 1, 5},
        {"3 bottom", 3, 5, 9, 0, 5, 9},
        {"3 next to the border", 3, 2, 8, 0, -99, -99},
        {"4 left border", 4, 0, 5, 1, 0, 5},
        {"4 bottom border", 4, 5, 10, 1, 5, 10},
        {"4 next to a negative value", 4, 7, 5, 1, 7, 5},
        {"other method", 7, 5, 5, 0, -7, -7},
    };
    for (const auto &c : cases) {
        float x = -7, y = -7;
        int status = -1;
        find_subpixel_peak(s, c.x, c.y, x, y, c.method, 0, status);
        EXPECT_EQ(status, c.status) << c.name;
        // -99 stands for a real search result, whose exact value is not fixed here. The exact
        // comparisons below must then be skipped.
        if (c.out_x == -99) { // found somewhere near, inside the surface
            EXPECT_TRUE(x >= 0 && x <= 11 && y >= 0 && y <= 10) << c.name;
            continue;
        }
        EXPECT_EQ(x, c.out_x) << c.name;
        EXPECT_EQ(y, c.out_y) << c.name;
    }
}

TEST(Algorithms_FindSubpixelPeak, bicubic_fit_recovers_a_bicubic_maximum) {
    const double x0 = 10.3, y0 = 8.7;
    float_store s(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Both slopes, -2a + 0.1ab and -4b + 0.05a * a, vanish at a = b = 0, so the mixed term
            // leaves the maximum at (x0, y0). No power exceeds 3 in either variable, which a
            // bicubic can represent. The search starts at (10, 9), the nearest grid point.
            const double a = x - x0, b = y - y0;
            s(x, y) = float(5.0 - a * a - 2.0 * b * b + 0.05 * a * a * b);
        }
    float x = 0, y = 0;
    int status = -1;
    peak_by_bicubic_fit(s, 10, 9, x, y, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x, x0, 0.01);
    EXPECT_NEAR(y, y0, 0.01);
}

TEST(Algorithms_FindSubpixelPeak, smoothing_runs_the_gaussian_filter_first) {
    float_store s = gaussian(24, 22, 11.2, 10.7);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::uint64_t k = 0; k < s.count; ++k)
        s.data[k] += noise(rng);
    const float_store before = samples::copy_of(s);
    float_store smoothed = samples::copy_of(s);
    // The built-in smoothing of 3 must equal this filter run with 3.001 beforehand, with no pixel
    // marked as background and all inside the region. The later calls on smoothed pass 0 so that
    // it is not filtered twice.
    gauss_filter(smoothed, samples::filled(24, 22, false), samples::filled(24, 22, true), 1,
                 3.001f);
    for (int method : {1, 2, 3, 4}) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int st1 = -1, st2 = -1;
        find_subpixel_peak(s, 11, 11, x1, y1, method, 3, st1);
        find_subpixel_peak(smoothed, 11, 11, x2, y2, method, 0, st2);
        EXPECT_EQ(x1, x2) << method;
        EXPECT_EQ(y1, y2) << method;
        EXPECT_EQ(st1, st2) << method;
    }
    EXPECT_TRUE(samples::same_bits(s, before)) << "the surface is read only";
}

TEST(Algorithms_FindSubpixelPeak, tiny_surfaces_stay_inside) {
    for (const auto &[nx, ny] :
         {std::pair{1, 1}, std::pair{2, 3}, std::pair{5, 5}, std::pair{0, 0}})
        for (int method : {1, 2, 3, 4})
            for (int smoothing : {0, 3}) {
                const float_store s = samples::filled(nx, ny, 1.0f);
                // The start positions include the last pixel, which is (-1, -1) for the empty
                // surface, and one that lies outside all four surfaces.
                for (const auto &[x, y] : {std::pair{0, 0}, std::pair{nx - 1, ny - 1},
                                           std::pair{2, 2}, std::pair{-3, 9}}) {
                    float ox = 0, oy = 0;
                    int status = 0;
                    // No result is compared. The test asks that each call returns for every mix of
                    // size, start, method and smoothing.
                    find_subpixel_peak(s, x, y, ox, oy, method, smoothing, status);
                }
            }
}
