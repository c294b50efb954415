#include "fenwa/field_ops.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "algorithms/core/spline_image.h"

using fenwa::vec2;
using namespace fenwa_test;

namespace {

masked_vector_map invalid_field(int nx, int ny) {
    masked_vector_map f(nx, ny);
    f.values.fill(vec2(0.0f));
    f.background.fill(true);
    return f;
}

void set(masked_vector_map &f, int i, int j, float dx, float dy) {
    f.values(i, j) = vec2(dx, dy);
    f.background(i, j) = false;
}

} // namespace

TEST(Fenwa_FieldOps, outliers_smoothing_and_filling) {
    const fenwa::cell_aligner al(64, 64, 16, 8); // limit 8
    {
        // A spread within 3 sigma keeps every cell.
        masked_vector_map f = invalid_field(3, 3);
        const float xs[9] = {-1, -1, -1, -1, 1, 1, 1, 1, 0};
        for (int k = 0; k < 9; ++k)
            set(f, k % 3, k / 3, xs[k], 0.0f);
        masked_vector_map g;
        g = f;
        fenwa::reject_field_outliers(al, g);
        for (int k = 0; k < 9; ++k)
            EXPECT_FALSE(g.background(k % 3, k / 3));
        // Nine zeros and one 10: mean 1, sigma 3, and 10 lies exactly 3 sigma away.
        masked_vector_map h = invalid_field(10, 1);
        for (int k = 0; k < 10; ++k)
            set(h, k, 0, k == 9 ? 10.0f : 0.0f, 0.0f);
        fenwa::reject_field_outliers(al, h);
        EXPECT_FALSE(h.background(9, 0));
        // 99 zeros and one 10 is beyond 3 sigma: invalid and zeroed.
        masked_vector_map r = invalid_field(100, 1);
        for (int k = 0; k < 100; ++k)
            set(r, k, 0, 0.0f, k == 50 ? 10.0f : 0.0f);
        fenwa::reject_field_outliers(al, r);
        EXPECT_TRUE(r.background(50, 0));
        EXPECT_EQ(r.values(50, 0), vec2(0.0f));
    }
    {
        // One valid vector spreads over the 5 x 5 around it; the rest stays invalid.
        masked_vector_map f = invalid_field(9, 8), t;
        set(f, 4, 3, 1.5f, -2.0f);
        fenwa::fill_field_5x5(al, f, t);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 9; ++i) {
                const bool near = std::abs(i - 4) <= 2 && std::abs(j - 3) <= 2;
                EXPECT_EQ(!t.background(i, j), near) << i << "," << j;
                EXPECT_EQ(t.values(i, j), near ? vec2(1.5f, -2.0f) : vec2(0.0f));
            }
        masked_vector_map none = invalid_field(4, 4);
        fenwa::fill_field_5x5(al, none, t);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(t.background(i, j));
    }
    {
        // Limited smoothing: a lone vector is its own mean; a large one among
        // zeros is divided by the neighbours; beyond the limit, and NaN, invalidate.
        struct smooth_case {
            float centre_x;
            bool zeros_around, centre_valid;
        };
        const smooth_case cases[] = {{3.0f, false, true},
                                     {20.0f, true, true},  // 20 / 25 < 8
                                     {9.0f, false, false}, // 9 > 8
                                     {NAN, true, false}};
        for (const auto &k : cases) {
            masked_vector_map s = invalid_field(7, 7);
            if (k.zeros_around)
                for (int j = 1; j <= 5; ++j)
                    for (int i = 1; i <= 5; ++i)
                        set(s, i, j, 0.0f, 0.0f);
            set(s, 3, 3, k.centre_x, 0.5f);
            masked_vector_map t;
            t = s;
            t.values.fill(vec2(0.0f));
            fenwa::smooth_field_limited(al, s, t);
            EXPECT_EQ(!t.background(3, 3), k.centre_valid) << k.centre_x;
            if (k.centre_valid) {
                const float n = k.zeros_around ? 25.0f : 1.0f;
                EXPECT_FLOAT_EQ(t.values(3, 3)[0], k.centre_x / n);
            }
            if (std::isnan(k.centre_x)) {
                // Every cell visited up to the NaN's own turn sees it; after
                // that it is invalid and no longer a neighbour.
                for (int j = 1; j <= 5; ++j)
                    for (int i = 1; i <= 5; ++i)
                        EXPECT_EQ(t.background(i, j), i < 3 || (i == 3 && j <= 3)) << i << "," << j;
            }
        }
        // Columns first: cell (0, 1) fails (mean 10) before (1, 0) is visited,
        // so (1, 0) then averages only itself and (0, 0).
        masked_vector_map s = invalid_field(2, 2);
        set(s, 0, 0, 0.0f, 0.0f);
        set(s, 0, 1, 30.0f, 0.0f);
        set(s, 1, 0, 0.0f, 0.0f);
        masked_vector_map t;
        t = s;
        t.values.fill(vec2(0.0f));
        fenwa::smooth_field_limited(al, s, t);
        EXPECT_TRUE(t.background(0, 0)); // mean 10 of the three
        EXPECT_TRUE(t.background(0, 1));
        EXPECT_FALSE(t.background(1, 0)); // both earlier cells invalid: its own 0
        EXPECT_EQ(t.values(1, 0), vec2(0.0f));
    }
}

TEST(Fenwa_FieldBilinear, exact_at_integers_and_outside_corners) {
    masked_vector_map f = invalid_field(3, 2); // the mask is not consulted
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            f.values(i, j) = vec2(float(i) + 10 * j, float(i * j) - 1);
    const fenwa::field_with_outside fo{f, vec2(100.0f, -100.0f)};
    vec2 v(0.0f);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            fenwa::field_bilinear(fo, v, float(i), float(j));
            if (i < 2 && j < 1)
                EXPECT_EQ(v, f.values(i, j)) << i << "," << j;
        }
    fenwa::field_bilinear(fo, v, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(v[0], 0.5f * 0.75f + (10.5f) * 0.25f);
    // Right corners outside: they contribute the outside vector.
    fenwa::field_bilinear(fo, v, 2.5f, 0.0f);
    EXPECT_FLOAT_EQ(v[0], 2.0f + (100.0f - 2.0f) * 0.5f);
    fenwa::field_bilinear(fo, v, -0.5f, 0.0f);
    EXPECT_FLOAT_EQ(v[1], -100.0f + (-1.0f + 100.0f) * 0.5f);
}

TEST(Fenwa_Warp, invalid_fields_copy_and_outside_positions_are_background) {
    const texture t(7, 1.5, 100);
    auto src = sample_bitmap(37, 29, t);
    src.background(5, 6) = true;
    const fenwa::cell_aligner al(37, 29, 16, 8);
    masked_vector_map none = invalid_field(37 / 8 + 1, 29 / 8 + 1);
    for (auto warp : {&fenwa::warp_bspline, &fenwa::warp_bilinear}) {
        auto dst = blank_bitmap(37, 29);
        warp(al, src, none, dst);
        EXPECT_EQ(0, std::memcmp(dst.values.data, src.values.data, src.values.count * 4));
        EXPECT_EQ(0, std::memcmp(dst.background.data, src.background.data, src.values.count));
        // A shift of 40 pixels leaves the source: background. (Bilinearly, the
        // field fades to the outside vector 0 beyond the last node, at pixel
        // 32 across and 24 down.)
        masked_vector_map far;
        far = none;
        far.values.fill(vec2(40.0f, 0.0f));
        far.background.fill(false);
        warp(al, src, far, dst);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
                if (warp == &fenwa::warp_bspline || (x <= 32 && y <= 24))
                    EXPECT_TRUE(dst.background(x, y)) << x << "," << y;
    }
}

// Mended: pixel x samples the field at x / step, where its node lies, and the
// nearest node governs it; sampling at x / step - 0.5 moved every warp's field
// half a cell.
TEST(Fenwa_Warp, a_pixel_samples_the_field_at_its_own_position_on_the_grid) {
    const auto src = sample_bitmap(24, 9, [](double x, double) { return 3 * x; });
    const fenwa::cell_aligner al(24, 9, 16, 8);
    masked_vector_map f = invalid_field(4, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            set(f, i, j, i == 0 ? 1.0f : 0.0f, 0.0f);
    auto dst = blank_bitmap(24, 9);
    fenwa::warp_bspline(al, src, f, dst);
    spline_image s;
    s.assign_channel(f.values, 2, 0);
    spline_image sv;
    sv.assign(src.values, 2);
    // At node 0 the field is its own value.
    EXPECT_NEAR(s.interpolated_value(0.0, 0.0), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(dst.values(0, 0), float(sv.interpolated_value(s.interpolated_value(0, 0), 0)));
    EXPECT_FLOAT_EQ(dst.values(8, 0),
                    float(sv.interpolated_value(8 + s.interpolated_value(1, 0), 0)));
    const double at12 = s.interpolated_value(1.5, 0.0);
    EXPECT_FLOAT_EQ(dst.values(12, 0), float(sv.interpolated_value(12 + at12, 0.0)));
    // Pixel 11 is governed by node 1: invalid there, it is copied.
    f.background(1, 0) = true;
    fenwa::warp_bspline(al, src, f, dst);
    EXPECT_EQ(dst.values(11, 0), src.values(11, 0));
    EXPECT_NE(dst.values(3, 0), src.values(3, 0));
}

TEST(Fenwa_Warp, aligns_a_texture_moved_by_a_smooth_field) {
    // The warp by the true field brings the distorted image back onto the
    // reference; compare away from the border.
    for (unsigned seed : {3u, 4u}) {
        const int nx = 131, ny = 117, step = 4;
        const texture t(seed, 2.0, 120);
        const motion u = wavy(2.0, 150.0);
        const auto ref = sample_bitmap(nx, ny, t);
        const auto dis = distorted_bitmap(nx, ny, t, u, 0.0, 1);
        const fenwa::cell_aligner al(nx, ny, 16, step);
        masked_vector_map f = invalid_field(nx / step + 1, ny / step + 1);
        for (int j = 0; j < f.ny(); ++j)
            for (int i = 0; i < f.nx(); ++i) {
                double dx, dy;
                true_displacement(u, i * step, j * step, dx, dy);
                set(f, i, j, float(dx), float(dy));
            }
        for (auto warp : {&fenwa::warp_bspline, &fenwa::warp_bilinear}) {
            auto out = blank_bitmap(nx, ny);
            warp(al, dis, f, out);
            double s = 0, s0 = 0;
            int n = 0;
            for (int y = 12; y < ny - 12; ++y)
                for (int x = 12; x < nx - 12; ++x) {
                    const double e = out.values(x, y) - ref.values(x, y);
                    const double e0 = dis.values(x, y) - ref.values(x, y);
                    s += e * e;
                    s0 += e0 * e0;
                    ++n;
                }
            std::printf(
                "seed %u %s: rms difference %.3f after the warp, %.3f before (range ~200)\n", seed,
                warp == &fenwa::warp_bspline ? "B-spline" : "bilinear", std::sqrt(s / n),
                std::sqrt(s0 / n));
            // The field sampled where its nodes lie: the B-spline warp is exact
            // but for interpolation (half a cell off it left 10 % of the error).
            const double bound = warp == &fenwa::warp_bspline ? 0.05 : 0.25;
            EXPECT_LT(std::sqrt(s / n), bound * std::sqrt(s0 / n));
        }
    }
}

TEST(Fenwa_Filters, gauss_and_laplace_on_small_stores) {
    fenwa::float_store in, out;
    in.resize(7, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            in(x, y) = float(2 * x - y);
    fenwa::gauss_smooth_5x5(in, out, 0.7);
    EXPECT_EQ(out(1, 3), in(1, 3));         // border copied
    EXPECT_NEAR(out(3, 3), in(3, 3), 1e-5); // a plane is kept
    fenwa::laplace_3x3(in, out);
    EXPECT_NEAR(out(3, 3), 0.0f, 1e-5); // zero sum
    EXPECT_NEAR(out(0, 0), 0.0f - 0.2f * (2 - 1) - 0.05f * 1, 1e-5);
}
