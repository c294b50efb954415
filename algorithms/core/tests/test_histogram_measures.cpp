/*
 * Checks four measures of an image: the range of values in sliding windows, thresholds, the means
 * of a rare and a frequent class of levels, and a texture figure. The first and the last have
 * plain counterparts here that the library must match exactly on random input; the other two are
 * held to small images whose answers can be reasoned out by hand. Results come back through
 * reference arguments, so several tests preset them to -1 to show which were written.
 */
#include "algorithms/core/histogram_measures.h"

#include "api/generic_error.h"
#include "image_samples.h"
#include "lane_width_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using samples::filled;

// Window ranges as written: every centre, every window pixel.
void plain_overfall(const float_store &d, const bool_store *b, const bool_store *r, int a,
                    float &greatest, float &mean) {
    // a / 2 drops the remainder, so 4 and 5 both give half = 2 and m = 5. Centres keep m pixels
    // from the edges, more than the window needs: with a = 3, a 9 × 9 image has centres 3 to 5
    // each way and a 6 × 6 image has none.
    const int nx = d.size[0], ny = d.size[1], half = a / 2, m = 2 * half + 1;
    // With b null every pixel counts; otherwise r is read as well, so the masks are passed both or
    // not at all.
    auto used = [&](int x, int y) { return !b || (!(*b)(x, y) && (*r)(x, y)); };
    double top = -1e30;
    float sum = 0;
    int counted = 0;
    for (int Y = m; Y < ny - m; ++Y)
        for (int X = m; X < nx - m; ++X) {
            if (!used(X, Y))
                continue;
            // NaN fails both comparisons below and is passed over. A window with nothing else
            // keeps these start values, and its range of -2e30 still enters the sum and the count.
            double mn = 1e30, mx = -1e30;
            for (int y = Y - half; y <= Y + half; ++y)
                for (int x = X - half; x <= X + half; ++x)
                    if (used(x, y)) {
                        if (d(x, y) > mx)
                            mx = d(x, y);
                        if (d(x, y) < mn)
                            mn = d(x, y);
                    }
            // The sum is cut to single precision after each window, so the order of the windows is
            // part of the result.
            sum = float(double(sum) + (mx - mn));
            top = std::max(top, mx - mn);
            ++counted;
        }
    greatest = counted ? float(top) : 0.0f;
    // Without masks the divisor is the whole image, with them only the used centres. Nine centres
    // of range 22 in 9 × 9 give 198 / 81 in the first case and 198 / 9 = 22 in the second.
    mean = !counted ? 0.0f : b ? sum / float(counted) : sum / float(nx * ny);
}

TEST(Algorithms_Overfall, table) {
    auto ramp = [](int n) { // x + 10 y: every 3 x 3 range is 22
        float_store d(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                d(x, y) = float(x + 10 * y);
        return d;
    };
    struct Case {
        const char *name;
        float_store data;
        int a;
        float greatest, mean, active_mean;
    } const cases[] = {
        {"no centre in 6 x 6", ramp(6), 3, 0, 0, 0},
        {"9 x 9 divides by 81", ramp(9), 3, 22, 198.0f / 81.0f, 22},
        {"flat", filled(12, 11, 4.5f), 5, 0, 0, 0},
        {"negative size", ramp(9), -3, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const int nx = c.data.size[0], ny = c.data.size[1];
        float g = -1, m = -1;
        overfall_whole(c.data, c.a, g, m);
        EXPECT_EQ(g, c.greatest) << c.name;
        EXPECT_EQ(m, c.mean) << c.name;
        overfall_active(c.data, filled(nx, ny, false), filled(nx, ny, true), c.a, g, m);
        EXPECT_EQ(g, c.greatest) << c.name;
        EXPECT_EQ(m, c.active_mean) << c.name;
    }
    float g, m;
    EXPECT_THROW(overfall_active(ramp(9), bool_store(), filled(9, 9, true), 3, g, m),
                 qor::DimError);
}

TEST(Algorithms_Overfall, equals_the_plain_windows) {
    std::mt19937 rng(12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [nx, ny] : samples::odd_shapes)
        for (int a : {0, 1, 3, 4, 5, 7})
            for (int kind = 0; kind < 2; ++kind) {
                float_store d = samples::random_image(nx, ny, rng);
                if (kind) // zeros of both signs and NaN
                    for (std::uint64_t k = 0; k < d.count; ++k)
                        d.data[k] = k % 4 == 0 ? -0.0f : k % 7 == 0 ? nan : d.data[k] * 0.0f;
                const bool_store b = samples::random_mask(nx, ny, rng, 0.2);
                const bool_store r = samples::random_mask(nx, ny, rng, 0.8);
                float g1, m1, g2, m2;
                overfall_whole(d, a, g1, m1);
                plain_overfall(d, nullptr, nullptr, a, g2, m2);
                // Comparing bits tells 0 from -0, which == would treat as equal.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(g1), std::bit_cast<std::uint32_t>(g2));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(m1), std::bit_cast<std::uint32_t>(m2));
                overfall_active(d, b, r, a, g1, m1);
                plain_overfall(d, &b, &r, a, g2, m2);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(g1), std::bit_cast<std::uint32_t>(g2));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(m1), std::bit_cast<std::uint32_t>(m2));
            }
}

int_store levels_of(int nx, int ny, const std::function<int(int, int)> &f) {
    int_store q(nx, ny);
    // f is called row by row with x fastest, so an f that draws from a generator fills the image
    // in this order.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            q(x, y) = f(x, y);
    return q;
}

// Two equally frequent levels put t halfway, (0 + 200) / 2 = 100, and z1 at the upper one. The
// levels -7 and 900 count as 0 and 255, which makes t 127.5.
TEST(Algorithms_MomentThresholds, table) {
    struct Case {
        const char *name;
        int_store levels;
        float t, z1;
    } const cases[] = {
        {"all level 0", filled(5, 4, 0), 0, 0},
        {"no pixel", int_store(), 0, 0},
        {"0 and 200 alike", levels_of(6, 4, [](int x, int) { return x % 2 ? 200 : 0; }), 100, 200},
        {"clamped: -7 and 900", levels_of(6, 4, [](int x, int) { return x % 2 ? 900 : -7; }),
         127.5f, 255},
    };
    for (const Case &c : cases) {
        float t = -1, z1 = -1;
        moment_thresholds(c.levels, t, z1);
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        EXPECT_FLOAT_EQ(z1, c.z1) << c.name;
    }
}

// A single level gives no two classes, so the three class results stay as the caller left them.
// The empty image then turns the 77 in mean into 0, so mean is written even without pixels.
TEST(Algorithms_GreyClassMeans, one_level_writes_only_the_mean) {
    float mean = -1, rare = -1, frequent = -1, share = -1;
    grey_class_means(filled(12, 10, 77), 3, 10, mean, rare, frequent, share);
    EXPECT_EQ(mean, 77);
    EXPECT_EQ(rare, -1);
    EXPECT_EQ(frequent, -1);
    EXPECT_EQ(share, -1);
    grey_class_means(int_store(), 3, 10, mean, rare, frequent, share);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(rare, -1);
}

TEST(Algorithms_GreyClassMeans, a_rare_block_is_the_rare_class) {
    // A 9 x 9 block of level 200 in a field of level 50: the block's inner
    // pixels, whose whole window is rare, form the rare class.
    const int_store q = levels_of(
        40, 40, [](int x, int y) { return x >= 15 && x < 24 && y >= 15 && y < 24 ? 200 : 50; });
    float mean, rare, frequent, share;
    grey_class_means(q, 3, 10, mean, rare, frequent, share);
    EXPECT_FLOAT_EQ(mean, (81 * 200.0f + (1600 - 81) * 50.0f) / 1600);
    EXPECT_EQ(rare, 200);
    // The block's rim has level 200 but is not in the rare class, so it lifts the frequent mean
    // above 50 and keeps the share below 81 / 1600.
    EXPECT_GT(frequent, 50);
    EXPECT_LT(frequent, 60);
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 81.0f / 1600);
}

// The gradient and rank written out with the 5 x 5 kernels.
float plain_texture(const int_store &q) {
    const int kx[5][5] = {{-1, -2, 0, 2, 1},
                          {-4, -8, 0, 8, 4},
                          {-6, -12, 0, 12, 6},
                          {-4, -8, 0, 8, 4},
                          {-1, -2, 0, 2, 1}};
    const int nx = q.size[0], ny = q.size[1];
    std::vector<long long> g(std::size_t(nx * ny), 0);
    for (int y = 2; y < ny - 2; ++y)
        for (int x = 2; x < nx - 2; ++x) {
            // Large levels need the wider sums: the positive weights of a kernel add up to 48, and
            // 48 · 1e8 passes a 32-bit int, while a single product of 12 · 1e8 still fits.
            long long gx = 0, gy = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    gx += kx[i][j] * q(x - 2 + j, y - 2 + i);
                    gy += kx[j][i] * q(x - 2 + j, y - 2 + i); // Ky is Kx transposed
                }
            // Each part becomes a float before its magnitude is rounded, which can lose digits
            // above 2^24. Levels below 256 stay within 48 · 255 = 12,240 and are exact; those up
            // to 1e8 are not, so the conversion belongs to the expected result.
            g[std::size_t(x + y * nx)] =
                (long long)(std::fabs(float(gy)) + 0.5f) + (long long)(std::fabs(float(gx)) + 0.5f);
        }
    double total = 0;
    for (int y = 2; y < ny - 2; ++y)
        for (int x = 2; x < nx - 2; ++x) {
            std::vector<long long> w;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    w.push_back(g[std::size_t(x + dx + (y + dy) * nx)]);
            // In falling order, index 13 is the fourteenth greatest of 25, one place past the
            // median. A 5 × 5 image has a gradient only at its centre, so the value taken there is
            // 0.
            std::sort(w.begin(), w.end(), std::greater<long long>());
            total += double(w[13]);
        }
    // The total covers inner pixels only but is divided by the whole image; an empty image gives 0
    // and not 0 / 0.
    return nx * ny > 0 ? float(total / double(nx * ny)) : 0.0f;
}

TEST(Algorithms_TextureCoefficient, equals_the_plain_kernels) {
    std::mt19937 rng(17);
    const samples::shape shapes[] = {{4, 4}, {5, 5}, {3, 9}, {9, 5}, {17, 11}, {33, 31}, {67, 9}};
    for (int width : {4, 8, 16}) {
        const lane_width_limit limit(width);
        for (auto [nx, ny] : shapes)
            for (unsigned top : {256u, 100000000u}) { // levels; gradients too large for floats
                const int_store q = levels_of(nx, ny, [&](int, int) { return int(rng() % top); });
                float c = -1;
                texture_coefficient(q, c);
                EXPECT_EQ(c, plain_texture(q)) << nx << "x" << ny << " lanes " << width;
                // With a side under 5 no kernel fits inside, so nothing is added to the total.
                if (nx < 5 || ny < 5) {
                    EXPECT_EQ(c, 0) << nx << "x" << ny;
                }
            }
    }
    float c = -1;
    texture_coefficient(filled(9, 9, 30), c);
    EXPECT_EQ(c, 0);
}

} // namespace
