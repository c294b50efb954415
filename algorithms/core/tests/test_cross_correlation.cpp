/*
 * Tests CrossCorrelation, which compares two images of equal size, writes a surface scaled by its
 * largest magnitude and reports the displacement of its peak. The helper correlate wraps the call
 * and returns flag, shifts and surface together. Known answers come from shifted copies and flat
 * images; direct_surface recomputes the plain surface as a slow sum in double, and the plain
 * namespace supplies a reference that has to match bit for bit under several worker counts. Other
 * tests cover refused sizes, surfaces without magnitude and sides of one pixel.
 */
#include "algorithms/core/cross_correlation.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "plain_spectra.h"

#include "algorithms/core/row_workers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct result {
    bool ok;
    int sx, sy;
    float_store surface;
};

result correlate(const float_store &a, const float_store &b, bool phase, bool average = false,
                 bool window = false, bool smooth = false) {
    // The shifts start at 99, so one that the routine left unset is not mistaken for a 0.
    result r{false, 99, 99, float_store(a.size[0], a.size[1])};
    r.ok = CrossCorrelation(a, b, r.surface, phase, average, window, smooth, r.sx, r.sy);
    return r;
}

// b(x, y) = a(x - dx, y - dy), indices modulo the size.
float_store cyclic_shift(const float_store &a, int dx, int dy) {
    const int nx = a.size[0], ny = a.size[1];
    float_store b(nx, ny);
    // The remainder is taken twice because % keeps the sign of a negative left side: for x = 0, dx
    // = 3 and nx = 16 it gives -3, then (-3 + 16) % 16 = 13.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            b(x, y) = a(((x - dx) % nx + nx) % nx, ((y - dy) % ny + ny) % ny);
    return b;
}

TEST(Algorithms_CrossCorrelation, identical_images_peak_at_zero_shift) {
    std::mt19937 rng(1);
    for (auto [nx, ny] : {std::pair{16, 16}, {12, 12}, {15, 13}, {2, 9}})
        for (bool phase : {false, true})
            for (bool smooth : {false, true}) {
                const float_store a = samples::random_image(nx, ny, rng);
                const result r = correlate(a, a, phase, false, false, smooth);
                const std::string what = std::to_string(nx) + "x" + std::to_string(ny) +
                                         (phase ? " phase" : " plain") + (smooth ? " smooth" : "");
                EXPECT_TRUE(r.ok) << what;
                // Zero displacement lies at column nx / 2 - 1 and row ny / 2 - 1: (7, 7) for 16 x
                // 16, (0, 3) for 2 x 9.
                EXPECT_EQ(r.sx, 0) << what;
                EXPECT_EQ(r.sy, 0) << what;
                // x·(1/x) in single precision.
                EXPECT_NEAR(r.surface(nx / 2 - 1, ny / 2 - 1), 1.0f, 1e-7) << what;
            }
}

TEST(Algorithms_CrossCorrelation, cyclic_shifts_are_found) {
    std::mt19937 rng(2);
    const float_store a = samples::random_image(16, 16, rng);
    // A 16 x 16 image already fills a power-of-two square, so no padding disturbs the wrap-around:
    // the shift (-2, 4) puts the peak at column 5, row 11.
    for (auto [dx, dy] : {std::pair{3, 1}, {-2, 4}, {0, -5}})
        for (bool phase : {false, true})
            for (bool average : {false, true}) {
                const result r = correlate(a, cyclic_shift(a, dx, dy), phase, average);
                EXPECT_TRUE(r.ok);
                EXPECT_EQ(r.sx, dx) << dx << "," << dy << " phase " << phase;
                EXPECT_EQ(r.sy, dy) << dx << "," << dy << " phase " << phase;
                EXPECT_NEAR(r.surface(7 + dx, 7 + dy), 1.0f, 1e-7);
            }
}

TEST(Algorithms_CrossCorrelation, equal_maxima_go_to_the_first_in_row_order) {
    // Constant images give a flat surface: every pixel is a maximum.
    for (bool phase : {false, true}) {
        const float_store a = samples::filled(16, 12, 3.0f);
        const result r = correlate(a, a, phase);
        EXPECT_TRUE(r.ok);
        // The first pixel wins the tie, and its shift is column - nx / 2 + 1 = -7 and row - ny / 2
        // + 1 = -5.
        EXPECT_EQ(r.sx, 0 - 8 + 1);
        EXPECT_EQ(r.sy, 0 - 6 + 1);
        EXPECT_NEAR(r.surface(0, 0), 1.0f, 1e-7);
    }
}

// The plain surface: the cyclic sum over the padded square in double, turned and
// scaled as the routine does.
std::vector<double> direct_surface(const float_store &a, const float_store &b, bool average) {
    const int nx = a.size[0], ny = a.size[1];
    // The square's side is the smallest power of two that covers the longer side. For 12 x 10 it
    // is 16, with 2 columns and 3 rows ahead of the image; 5 x 7 goes into 8 with 1 and 0.
    int n = 1;
    while (n < std::max(nx, ny))
        n *= 2;
    const int left = (n - nx) / 2, top = (n - ny) / 2;
    auto mean = [&](const float_store &s) {
        double m = 0;
        for (std::uint64_t k = 0; k < s.count; ++k)
            m += s.data[k];
        return average ? m / double(s.count) : 0.0;
    };
    const double ma = mean(a), mb = mean(b);
    // The margin repeats the nearest edge pixel: at width 12, square columns 0 and 1 read image
    // column 0, and 14 and 15 read column 11. The mean comes off after clamping, so the margin
    // loses it too.
    auto padded = [&](const float_store &s, double m, int c, int r) {
        return s(std::clamp(c - left, 0, nx - 1), std::clamp(r - top, 0, ny - 1)) - m;
    };
    std::vector<double> out(std::size_t(nx) * ny);
    double largest = 0;
    // The turn lets a shift of b be read directly off the surface. At width 12 the displacement zx
    // is 5 - col: column 5 gives 0, and column 8 gives -3, where a(c - 3) meets b(c), the match
    // for a b shifted by +3.
    for (int row = 0; row < ny; ++row)
        for (int col = 0; col < nx; ++col) {
            // Position in the square before the turn, then its displacement from n/2.
            const int zx = nx - 1 - col + left - n / 2, zy = ny - 1 - row + top - n / 2;
            double sum = 0;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    sum += padded(a, ma, ((c + zx) % n + n) % n, ((r + zy) % n + n) % n) *
                           padded(b, mb, c, r);
            out[std::size_t(row) * nx + col] = sum;
            largest = std::max(largest, std::fabs(sum));
        }
    for (double &v : out)
        v /= largest;
    return out;
}

TEST(Algorithms_CrossCorrelation, plain_surface_equals_the_direct_cyclic_sum) {
    std::mt19937 rng(3);
    for (auto [nx, ny] : {std::pair{8, 8}, {12, 10}, {5, 7}})
        for (bool average : {false, true}) {
            const float_store a = samples::random_image(nx, ny, rng, 0.0f, 1.0f);
            const float_store b = samples::random_image(nx, ny, rng, 0.0f, 1.0f);
            // Only the plain mode is compared, since the direct sum has no counterpart of the
            // phase division.
            const result r = correlate(a, b, false, average);
            const std::vector<double> want = direct_surface(a, b, average);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    EXPECT_NEAR(r.surface(x, y), want[std::size_t(y) * nx + x], 1e-4)
                        << nx << "x" << ny << " at " << x << "," << y;
        }
}

TEST(Algorithms_CrossCorrelation, other_sizes_are_refused_untouched) {
    message_recorder rec;
    std::mt19937 rng(4);
    const float_store a = samples::random_image(8, 6, rng);
    struct Case {
        int bx, by, sx, sy;
    };
    // The first two cases give b a wrong height or width. The third swaps the surface's sides,
    // which keeps its pixel count at 48, so comparing counts would not catch it; the last passes
    // an empty surface.
    const Case cases[] = {{8, 7, 8, 6}, {7, 6, 8, 6}, {8, 6, 6, 8}, {8, 6, 0, 0}};
    for (const Case &c : cases) {
        const float_store b = samples::random_image(c.bx, c.by, rng);
        float_store surface = samples::filled(c.sx, c.sy, 5.0f);
        const float_store before = samples::copy_of(surface);
        int sx = 7, sy = 7;
        EXPECT_FALSE(CrossCorrelation(a, b, surface, true, true, true, true, sx, sy));
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
        EXPECT_TRUE(samples::same_bits(surface, before));
    }
    EXPECT_EQ(rec.texts,
              std::vector<std::string>(
                  4, "CrossCorrelation: Different Images Dimensions. Operation is Canceled"));
}

TEST(Algorithms_CrossCorrelationMend, a_surface_without_magnitude_is_zero_and_refused) {
    message_recorder rec;
    std::mt19937 rng(5);
    struct Case {
        const char *what;
        float_store a, b;
        bool average, window;
    };
    // Taking the average off a constant image leaves only zeros, and the window does the same to
    // an image with a side of 1 or 2 pixels, so there is no magnitude to divide by.
    Case cases[] = {
        {"constant images less their averages", samples::filled(12, 10, 4.0f),
         samples::filled(12, 10, -2.5f), true, false},
        {"window with a smaller side of 2", samples::random_image(9, 2, rng),
         samples::random_image(9, 2, rng), false, true},
        {"window with a smaller side of 1", samples::random_image(1, 5, rng),
         samples::random_image(1, 5, rng), true, true},
    };
    for (Case &c : cases)
        for (bool phase : {false, true}) {
            const result r = correlate(c.a, c.b, phase, c.average, c.window, true);
            EXPECT_FALSE(r.ok) << c.what;
            EXPECT_EQ(r.sx, 0) << c.what;
            EXPECT_EQ(r.sy, 0) << c.what;
            for (std::uint64_t k = 0; k < r.surface.count; ++k)
                ASSERT_EQ(r.surface.data[k], 0.0f) << c.what;
        }
    // Unlike differing sizes, this refusal gives no message; the caller has only the false result
    // to go by.
    EXPECT_TRUE(rec.texts.empty());
}

TEST(Algorithms_CrossCorrelationMend, a_side_of_one_pixel_reports_no_shift_along_it) {
    // Zero displacement would lie at column nx/2 - 1 = -1.
    std::mt19937 rng(6);
    // On a side of 1 the usual formula would turn the only column into 0 - 0 + 1 = 1, a shift the
    // image cannot have, so that axis has to report 0.
    for (auto [nx, ny] : {std::pair{1, 1}, {1, 8}, {9, 1}}) {
        const float_store a = samples::random_image(nx, ny, rng);
        const result r = correlate(a, a, true);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.sx, 0) << nx << "x" << ny;
        EXPECT_EQ(r.sy, 0) << nx << "x" << ny;
    }
}

TEST(Algorithms_CrossCorrelation, odd_and_tiny_sizes_stay_inside_the_stores) {
    std::mt19937 rng(7);
    // The four bits of options are the switches: 1 phase, 2 average, 4 window, 8 smooth. So 5
    // means phase with window.
    for (const auto &s : samples::odd_shapes)
        for (int options = 0; options < 16; ++options) {
            const float_store a = samples::random_image(s.nx, s.ny, rng);
            const float_store b = samples::random_image(s.nx, s.ny, rng);
            const result r = correlate(a, b, options & 1, options & 2, options & 4, options & 8);
            // A refusal is a valid outcome here, as for a windowed image with a side of 1 or 2,
            // and it leaves no peak to check.
            if (!r.ok)
                continue;
            // A peak inside the surface; no displacement along a side of one pixel.
            auto in_range = [](int shift, int n) {
                // Columns 0 .. n - 1 less n / 2 - 1 give the bounds: for n = 9 the shifts run from
                // -3 to 5.
                return n > 1 ? shift >= 1 - n / 2 && shift <= n - n / 2 : shift == 0;
            };
            EXPECT_TRUE(in_range(r.sx, s.nx)) << r.sx;
            EXPECT_TRUE(in_range(r.sy, s.ny)) << r.sy;
            for (std::uint64_t k = 0; k < r.surface.count; ++k)
                ASSERT_LE(std::fabs(r.surface.data[k]), 1.0f);
        }
}

// The fused row passes on the row workers against the passes one after another,
// also with the surface being the first image; 300 x 257 works on reused
// buffers of the large kind.
TEST(Algorithms_CrossCorrelation, equals_the_plain_passes_on_random_odd_sizes) {
    const int sizes[][2] = {{1, 1},  {1, 7},   {5, 1},    {3, 5},
                            {17, 9}, {33, 65}, {127, 65}, {300, 257}};
    std::mt19937 rng(102);
    for (int workers : {1, 3, 0})
        for (const auto &size : sizes)
            for (int options = 0; options < 16; ++options) {
                const bool phase = options & 1, average = options & 2, window = options & 4,
                           smooth = options & 8;
                const int nx = size[0], ny = size[1];
                const float_store a = samples::random_image(nx, ny, rng);
                const float_store b = samples::random_image(nx, ny, rng);
                float_store plain_surface(nx, ny);
                const plain::correlation want =
                    plain::cross_correlation(a, b, plain_surface, phase, average, window, smooth);
                // The reference is computed before the worker count is forced, and the count is
                // put back to 0 before the checks, so only the two calls under test run with it.
                algo::detail::force_row_workers(workers);
                const result got = correlate(a, b, phase, average, window, smooth);
                // Input and output share one store here, so the call gets its own copy of a; a
                // pixel of a read after the surface was written would change the result.
                float_store in_place = samples::copy_of(a);
                int sx = 99, sy = 99;
                const bool in_place_ok =
                    CrossCorrelation(in_place, b, in_place, phase, average, window, smooth, sx, sy);
                algo::detail::force_row_workers(0);
                const std::string where = std::to_string(nx) + " x " + std::to_string(ny) +
                                          " options " + std::to_string(options) + " workers " +
                                          std::to_string(workers);
                EXPECT_EQ(got.ok, want.ok) << where;
                EXPECT_EQ(got.sx, want.sx) << where;
                EXPECT_EQ(got.sy, want.sy) << where;
                // Matching bit for bit means that the result depends neither on the number of
                // workers nor on running in place.
                EXPECT_TRUE(samples::same_bits(got.surface, plain_surface)) << where;
                EXPECT_EQ(in_place_ok, want.ok) << where;
                EXPECT_EQ(sx, want.sx) << where;
                EXPECT_EQ(sy, want.sy) << where;
                EXPECT_TRUE(samples::same_bits(in_place, plain_surface)) << where;
            }
}

// Zero and constant images give products of magnitude 0, kept undivided; a
// spike, an infinity and a NaN pass through the products and the peak search.
TEST(Algorithms_CrossCorrelation, equals_the_plain_passes_on_special_images) {
    const int nx = 19, ny = 13;
    std::mt19937 rng(7);
    const auto special = [&](int kind) { return samples::special_image(nx, ny, kind, rng); };
    for (int workers : {1, 3})
        for (int first = 0; first < samples::special_kinds; ++first)
            for (int second = 0; second < samples::special_kinds; ++second)
                for (bool phase : {true, false}) {
                    // Each kind meets each other kind in both orders, since the two images play
                    // different parts and swapping them reverses the shift.
                    const float_store a = special(first), b = special(second);
                    float_store plain_surface(nx, ny);
                    // Average, window and smooth stay off, so none of those steps alters the
                    // special values before they are multiplied.
                    const plain::correlation want =
                        plain::cross_correlation(a, b, plain_surface, phase, false, false, false);
                    algo::detail::force_row_workers(workers);
                    const result got = correlate(a, b, phase);
                    algo::detail::force_row_workers(0);
                    const std::string where = std::to_string(first) + " with " +
                                              std::to_string(second) + (phase ? " phase" : "") +
                                              " workers " + std::to_string(workers);
                    EXPECT_EQ(got.ok, want.ok) << where;
                    EXPECT_EQ(got.sx, want.sx) << where;
                    EXPECT_EQ(got.sy, want.sy) << where;
                    EXPECT_TRUE(samples::same_bits(got.surface, plain_surface)) << where;
                }
}

} // namespace
