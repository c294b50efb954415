/*
 * Checks the record of image statistics: its memory layout, which fields each mode fills in, and
 * the figures themselves. The record is treated as 90 four-byte words, and run starts from a
 * record filled with a fixed byte pattern, so fields the call left alone can be told from fields
 * it set. Figures come in two sets, one for the whole image and one for active pixels, and the
 * tests compare them with hand-worked values or with sums recomputed here. Scenes come from seeded
 * generators and are repeatable.
 */
#include "algorithms/core/image_stats.h"

#include "api/generic_error.h"
#include "image_samples.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <random>
#include <set>

namespace {

using samples::filled;

// This is the byte 0xA5 four times over, matching the memset in prefilled; with equal bytes the
// word reads the same in either byte order.
constexpr std::uint32_t sentinel = 0xA5A5A5A5u;

// Word n is the field at byte 4 * n, whether it holds an integer or a float. The record must not
// exceed 90 words, or the copy would run past the array.
std::array<std::uint32_t, 90> words(const image_stats &s) {
    std::array<std::uint32_t, 90> w;
    std::memcpy(w.data(), &s, sizeof s);
    return w;
}

image_stats prefilled() {
    image_stats s;
    std::memset(&s, 0xA5, sizeof s);
    return s;
}

// The record is taken by value and handed back, so fields the function skips still carry the fill
// pattern in the result.
image_stats run(const float_store &d, const bool_store &b, const bool_store &r, int mode,
                image_stats s = prefilled()) {
    image_summary_statistics(d, b, r, s, mode);
    return s;
}

TEST(Algorithms_ImageStats, record_layout_and_clearing) {
    struct Field {
        std::size_t offset;
        int number;
    } const fields[] = {
        {offsetof(image_stats, nx), 0},
        {offsetof(image_stats, min_x), 5},
        {offsetof(image_stats, pdf_gain), 13},
        {offsetof(image_stats, active_pdf_gain), 24},
        {offsetof(image_stats, detrended_min), 25},
        {offsetof(image_stats, detrended_active_deviation), 40},
        {offsetof(image_stats, pixel_count), 41},
        {offsetof(image_stats, zero_percent), 45},
        {offsetof(image_stats, moment_threshold), 52},
        {offsetof(image_stats, rare_percent), 61},
        {offsetof(image_stats, overfall_max), 62},
        {offsetof(image_stats, active_overfall_mean), 71},
        {offsetof(image_stats, texture), 78},
        {offsetof(image_stats, plane_exit), 83},
        {offsetof(image_stats, active_plane_exit), 88},
        {offsetof(image_stats, mode), 89},
    };
    // The field numbers used throughout these tests depend on this layout. Inserting or moving a
    // field in the record shifts the numbers after it.
    for (const Field &f : fields)
        EXPECT_EQ(f.offset, std::size_t(4 * f.number)) << f.number;
    image_stats s = prefilled();
    EXPECT_EQ(&clear_image_stats(s), &s);
    for (std::uint32_t w : words(s))
        EXPECT_EQ(w, 0u);
}

TEST(Algorithms_ImageStats, constant_image) {
    const float c = 3.5f;
    const image_stats s = run(filled(7, 5, c), filled(7, 5, false), filled(7, 5, true), 1);
    EXPECT_EQ(s.nx, 7);
    EXPECT_EQ(s.ny, 5);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.min, c);
    EXPECT_EQ(s.max, c);
    EXPECT_EQ(s.mean, c);
    // All pixels tie for both extremes, and the first one, at (0, 0), is reported.
    EXPECT_EQ(s.min_x + s.min_y + s.max_x + s.max_y, 0);
    EXPECT_EQ(s.active_min, c);
    EXPECT_EQ(s.active_max_x + s.active_max_y, 0);
    EXPECT_EQ(s.deviation, 0);
    EXPECT_EQ(s.active_deviation, 0);
    EXPECT_EQ(s.linear_gain, 0);
    EXPECT_EQ(s.active_linear_gain, 0);
    EXPECT_EQ(s.entropy, 0); // every pixel at level 255
    // One level holds all the pixels, so its share is 1 and the sum of squared shares is 1.
    EXPECT_EQ(s.energy, 1);
    EXPECT_EQ(s.pdf_gain, 256);
    EXPECT_EQ(s.sum, 35 * c);
    EXPECT_FLOAT_EQ(s.saturation, 100);
    EXPECT_EQ(s.pixel_count, 35);
    EXPECT_EQ(s.active_count, 35);
    EXPECT_EQ(s.active_percent, 100);
    EXPECT_EQ(s.active_share, 100);
    EXPECT_EQ(s.plane_exit, 7);
    EXPECT_EQ(s.active_plane_exit, 7);
    EXPECT_FLOAT_EQ(s.plane_ao, c);
}

TEST(Algorithms_ImageStats, zeros_ties_and_moments) {
    // Levels 0 and 255 alike; -5e-7 is a zero pixel, 1e-6 is not; the maxima
    // at (3, 0) and (1, 2) and the minima at (0, 1) and (2, 2) tie.
    float_store d(4, 3);
    const float v[12] = {1e-6f, 1, 2, 8, -5e-7f, 1, 2, 1, 3, 8, -5e-7f, 2};
    std::copy(v, v + 12, d.data);
    const image_stats s = run(d, filled(4, 3, false), filled(4, 3, true), 2);
    // The limit for a zero pixel lies between 5e-7 and 1e-6 in magnitude. Two of twelve pixels
    // qualify.
    EXPECT_EQ(s.zero_count, 2);
    EXPECT_FLOAT_EQ(s.zero_percent, 100.0f * 2 / 12);
    EXPECT_EQ(s.max_x, 3);
    EXPECT_EQ(s.max_y, 0);
    // Among ties the first in row order wins: (0, 1) comes before (2, 2), just as (3, 0) comes
    // before (1, 2) for the maximum.
    EXPECT_EQ(s.min_x, 0);
    EXPECT_EQ(s.min_y, 1);

    float_store h(4, 2);
    const float w[8] = {0, 10, 0, 10, 10, 0, 10, 0};
    std::copy(w, w + 8, h.data);
    // Half the pixels fall in level 0 and half in level 255, so the mean level is 127.5 and each
    // pixel deviates by 127.5. Symmetry makes the skewness 0, and the excess is 1 - 3 = -2. Two
    // shares of 0.5 give an entropy of 1 bit and an energy of 0.25 + 0.25.
    const image_stats m = run(h, filled(4, 2, false), filled(4, 2, true), 2);
    const float q = 10 / 255.99f;
    EXPECT_FLOAT_EQ(m.histogram_mean, 127.5f * q);
    EXPECT_FLOAT_EQ(m.histogram_rms, 127.5f * q);
    EXPECT_FLOAT_EQ(m.skewness, 0);
    EXPECT_FLOAT_EQ(m.excess, -2);
    EXPECT_FLOAT_EQ(m.entropy, 1);
    EXPECT_FLOAT_EQ(m.energy, 0.5f);
    EXPECT_FLOAT_EQ(m.entropy_threshold, 255 * 10 / 255.999f);
}

// A random image with masks that leave most pixels active.
struct scene {
    float_store d;
    bool_store b, r;
    explicit scene(int nx = 23, int ny = 17, unsigned seed = 1) {
        // One generator feeds the image and then both masks, so changing the order of these draws
        // changes the scene.
        std::mt19937 rng(seed);
        d = samples::random_image(nx, ny, rng, 1.0f, 100.0f);
        b = samples::random_mask(nx, ny, rng, 0.2);
        r = samples::random_mask(nx, ny, rng, 0.9);
    }
};

// Both ends are included, as the field lists below rely on.
std::set<int> range(int a, int b) {
    std::set<int> s;
    for (int i = a; i <= b; ++i)
        s.insert(i);
    return s;
}

TEST(Algorithms_ImageStats, each_mode_writes_its_fields_only) {
    const scene sc;
    struct Case {
        int mode;
        std::set<int> untouched;
    } cases[] = {{0, range(46, 88)}, {1, range(25, 40)}, {2, range(58, 88)}};
    // Mode 0 also leaves 25 to 32, 13 and 24 alone, and mode 2 also leaves 52 and 53.
    cases[0].untouched.merge(range(25, 32));
    cases[0].untouched.insert({13, 24});
    cases[2].untouched.insert({52, 53});
    for (const Case &c : cases) {
        const auto w = words(run(sc.d, sc.b, sc.r, c.mode));
        // The comparison works both ways: a listed field must keep the pattern, and an unlisted
        // one must have lost it.
        for (int f = 0; f < 90; ++f)
            EXPECT_EQ(w[std::size_t(f)] == sentinel, c.untouched.count(f) == 1)
                << "mode " << c.mode << " field " << f;
        EXPECT_EQ(w[89], std::uint32_t(c.mode));
    }
}

TEST(Algorithms_ImageStats, without_active_pixels) {
    const scene sc;
    // An empty ROI leaves no active pixel, whatever the background mask says.
    const bool_store none = filled(23, 17, false);
    for (int mode : {0, 1, 2}) {
        const image_stats s = run(sc.d, sc.b, none, mode);
        const auto w = words(s);
        for (int f : {15, 16, 17, 18, 19, 20, 21, 22, 23, 42})
            EXPECT_EQ(w[std::size_t(f)], 0u) << mode << " " << f;
        // Mode 1 does not write fields 33 to 40, so they would still hold the pattern there. The
        // next condition excludes mode 0 for the same reason.
        if (mode != 1) {
            for (int f = 33; f <= 40; ++f)
                EXPECT_EQ(w[std::size_t(f)], 0u) << mode << " " << f;
        }
        if (mode != 0) {
            for (int f : {24, 48, 49})
                EXPECT_EQ(w[std::size_t(f)], 0u) << mode << " " << f;
        }
        if (mode == 1) {
            for (int f = 68; f <= 77; ++f)
                EXPECT_EQ(w[std::size_t(f)], 0u) << f;
            // Unlike the other active figures, those of the active plane are not zeroed but left
            // unwritten when no pixel is active.
            for (int f = 84; f <= 88; ++f)
                EXPECT_EQ(w[std::size_t(f)], sentinel) << f;
        }
    }
}

TEST(Algorithms_ImageStats, scatter_needs_three_active_pixels_in_a_line) {
    const scene sc(6, 5);
    // Each row has exactly two active pixels, too few for a scatter, so both extremes are 0.
    const bool_store two = samples::drawn({"#..#..", ".#..#.", "..#..#", "#....#", ".##..."});
    image_stats s = run(sc.d, filled(6, 5, false), two, 1);
    EXPECT_EQ(s.row_scatter_min, 0);
    EXPECT_EQ(s.row_scatter_max, 0);
    const bool_store three = samples::drawn({"#.##..", ".#..#.", "..#..#", "#....#", ".##..."});
    s = run(sc.d, filled(6, 5, false), three, 1);
    const float a = sc.d(0, 0), b = sc.d(2, 0), c = sc.d(3, 0), m = (a + b + c) / 3;
    // The first row now has active pixels at columns 0, 2 and 3, and its deviation divides by n -
    // 1 = 2. As the remaining rows are skipped, minimum and maximum are both this value; counting
    // them as 0 would pull the minimum down.
    const float e = std::sqrt(((a - m) * (a - m) + (b - m) * (b - m) + (c - m) * (c - m)) / 2);
    EXPECT_EQ(s.row_scatter_min, e);
    EXPECT_EQ(s.row_scatter_max, e);
}

TEST(Algorithms_ImageStats, mended_a_plane_that_cannot_be_fitted_reports_no_exit_code) {
    const scene sc;
    bool_store one = filled(23, 17, false);
    // A single point cannot determine a slope. The offset then takes that pixel's value, the
    // slopes and the residual are 0, and the whole-image plane is still fitted.
    one(4, 6) = true;
    const bool_store b = filled(23, 17, false);
    const image_stats s = run(sc.d, b, one, 1);
    EXPECT_EQ(s.active_plane_exit, 0);
    EXPECT_EQ(s.active_plane_ao, sc.d(4, 6));
    EXPECT_EQ(s.active_plane_ax, 0);
    EXPECT_EQ(s.active_plane_ay, 0);
    EXPECT_EQ(s.active_plane_rms, 0);
    EXPECT_EQ(s.plane_exit, 7);
}

TEST(Algorithms_ImageStats, planes_and_their_removal) {
    const float_store d = samples::plane(31, 21, 40.0f, 0.5f, -0.75f);
    scene sc(31, 21);
    image_stats s = run(d, sc.b, sc.r, 1);
    EXPECT_NEAR(s.plane_ao, 40, 1e-3);
    EXPECT_NEAR(s.plane_ax, 0.5, 1e-5);
    EXPECT_NEAR(s.plane_ay, -0.75, 1e-5);
    EXPECT_LT(s.plane_rms, 1e-4);
    EXPECT_EQ(s.plane_exit, 7);
    EXPECT_NEAR(s.active_plane_ax, 0.5, 1e-5);
    EXPECT_EQ(s.active_plane_exit, 7);
    // A second run is needed because mode 1 does not write the detrended figures and mode 2 does
    // not write the plane. Subtracting the fitted plane from a pure plane leaves just rounding
    // errors.
    s = run(d, sc.b, sc.r, 2);
    EXPECT_LT(std::fabs(s.detrended_max), 1e-4);
    EXPECT_LT(std::fabs(s.detrended_min), 1e-4);
    EXPECT_LT(s.detrended_deviation, 1e-4);
    EXPECT_LT(s.detrended_active_deviation, 1e-4);
}

TEST(Algorithms_ImageStats, whole_and_active_figures) {
    const scene sc;
    const image_stats s = run(sc.d, sc.b, sc.r, 0);
    double sum = 0, asum = 0;
    int n = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            sum += sc.d(x, y);
            if (algo::processed(sc.b(x, y), sc.r(x, y))) {
                asum += sc.d(x, y);
                ++n;
            }
        }
    // The means are compared exactly, so the sums have to be accumulated in double and rounded to
    // float once at the end.
    EXPECT_EQ(s.mean, float(sum / (23 * 17)));
    EXPECT_EQ(s.active_mean, float(asum / n));
    EXPECT_EQ(s.active_count, n);
    EXPECT_FLOAT_EQ(s.active_percent, 100.0f * float(n) / (23 * 17));
    double dev = 0;
    // The squared deviations are divided by the full pixel count, unlike the row scatter, which
    // uses one less.
    for (std::uint64_t k = 0; k < sc.d.count; ++k)
        dev += double(sc.d.data[k] - s.mean) * double(sc.d.data[k] - s.mean);
    EXPECT_NEAR(s.deviation, std::sqrt(dev / (23 * 17)), 1e-4);
}

TEST(Algorithms_ImageStats, small_shapes_stay_inside_the_stores) {
    // Mode 3 lies beyond the three modes tested above, and the pixel count is expected there as
    // well.
    for (auto [nx, ny] : samples::odd_shapes)
        for (int mode : {0, 1, 2, 3}) {
            const scene sc(nx, ny, unsigned(nx + ny));
            const image_stats s = run(sc.d, sc.b, sc.r, mode);
            EXPECT_EQ(s.pixel_count, nx * ny);
        }
    const scene sc(5, 4);
    image_stats s;
    // A default-constructed ROI does not have the 5 by 4 size of the image, which raises DimError.
    EXPECT_THROW(image_summary_statistics(sc.d, sc.b, bool_store(), s, 1), qor::DimError);
}

} // namespace
