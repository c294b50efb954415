#include "fenwa/pyramid_levels.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

using fenwa_test::blank_bitmap;
using vec2 = qor::idx<2, float>;

namespace {

masked_vector_map uniform_field(int nx, int ny, vec2 v, bool valid) {
    masked_vector_map f(nx, ny);
    f.values.fill(v);
    f.background.fill(!valid);
    return f;
}

} // namespace

TEST(Fenwa_BitmapHalve, drops_odd_edges_and_averages_valid_pixels) {
    auto src = blank_bitmap(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.values(x, y) = float(10 * y + x);
    src.background(1, 0) = true; // block (0, 0): three valid
    src.background(2, 0) = src.background(3, 0) = src.background(2, 1) = src.background(3, 1) =
        true; // block (1, 0): none
    masked_map<float> dst;
    fenwa::bitmap_halve(dst, src);
    ASSERT_EQ(dst.nx(), 2);
    ASSERT_EQ(dst.ny(), 1);
    EXPECT_FLOAT_EQ(dst.values(0, 0), (0.0f + 10.0f + 11.0f) / 3.0f);
    EXPECT_FALSE(dst.background(0, 0));
    EXPECT_EQ(dst.values(1, 0), 0.0f);
    EXPECT_TRUE(dst.background(1, 0));
}

TEST(Fenwa_PyramidAccumulate, adds_scaled_coarser_levels_to_valid_cells) {
    // Level 0 target with zeros; levels 1 and 2 uniform: the sum is 2 v1 + 4 v2
    // wherever the coarse cells are valid, and an invalid target cell is left.
    std::vector<masked_vector_map> acc;
    acc.push_back(uniform_field(9, 7, vec2(0.0f), true));
    acc.push_back(uniform_field(5, 4, vec2(0.5f, -0.25f), true));
    acc.push_back(uniform_field(3, 2, vec2(1.0f, 2.0f), true));
    acc[2].background(1, 1) = true; // covers level-0 cells with k/4 = 1, j/4 = 1
    masked_vector_map target = uniform_field(9, 7, vec2(0.0f), true);
    target.background(0, 0) = true;
    fenwa::pyramid_accumulate(target, acc, 0, 8);
    for (int j = 0; j < 7; ++j)
        for (int k = 0; k < 9; ++k) {
            if (k == 0 && j == 0) {
                EXPECT_EQ(target.values(k, j), vec2(0.0f));
                continue;
            }
            const bool level2 = !(k / 4 == 1 && j / 4 == 1);
            EXPECT_NEAR(target.values(k, j)[0], 1.0f + (level2 ? 4.0f : 0.0f), 1e-5) << k << j;
            EXPECT_NEAR(target.values(k, j)[1], -0.5f + (level2 ? 8.0f : 0.0f), 1e-5) << k << j;
        }
}

// Coarse fields that are linear in their own pixel position: a level-0 cell
// (pixel k * step) gets d times their value where that pixel lies on level c,
// (k * step - (d - 1) / 2) / d, as halving takes the mean of d x d blocks (the
// spline's mirrored ends bend a ramp by a few thousandths three cells in).
TEST(Fenwa_PyramidAccumulate, samples_the_coarse_fields_where_the_cell_lies_on_them) {
    const int step = 8;
    const auto ramp = [](double x, double y) {
        return vec2(float(0.1 * x - 0.04 * y), float(0.05 * y + 1));
    };
    for (int c = 1; c <= 2; ++c) {
        // Only level c contributes; the other coarse level is invalid.
        std::vector<masked_vector_map> one;
        for (int l = 0; l <= 2; ++l)
            one.push_back(uniform_field(41 >> l, 33 >> l, vec2(0.0f), l == c || l == 0));
        masked_vector_map &f = one[std::size_t(c)];
        for (int j = 0; j < f.ny(); ++j)
            for (int k = 0; k < f.nx(); ++k)
                f.values(k, j) = ramp(k * step, j * step);
        masked_vector_map target = uniform_field(41, 33, vec2(0.0f), true);
        fenwa::pyramid_accumulate(target, one, 0, step);
        const double d = 1 << c;
        for (int j = 3 * (1 << c); j < 33 - 3 * (1 << c); ++j)
            for (int k = 3 * (1 << c); k < 41 - 3 * (1 << c); ++k) {
                const double x = (k * step - (d - 1) / 2) / d, y = (j * step - (d - 1) / 2) / d;
                const vec2 want = ramp(x, y);
                EXPECT_NEAR(target.values(k, j)[0], d * want[0], 0.02) << c << ":" << k << "," << j;
                EXPECT_NEAR(target.values(k, j)[1], d * want[1], 0.02) << c << ":" << k << "," << j;
            }
    }
}

TEST(Fenwa_MultiscaleAccumulate, valid_where_any_level_is_and_sums_them) {
    // The output is valid wherever a level's governing cell is valid, with the
    // sum of those levels (an all-invalid field before).
    std::vector<masked_vector_map> levels;
    levels.push_back(uniform_field(8, 6, vec2(0.25f, 0.5f), false));
    levels[0].background(1, 1) = false;
    levels.push_back(uniform_field(8, 6, vec2(1.0f, -1.0f), false));
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 4; ++i)
            levels[1].background(i, j) = false; // level-1 cells cover columns 0 ... 7
    levels[1].background(0, 0) = true;          // output cells (0..1, 0..1) only from level 0
    masked_vector_map out;
    fenwa::multiscale_accumulate(out, levels);
    ASSERT_EQ(out.nx(), 8);
    ASSERT_EQ(out.ny(), 6);
    int valid = 0;
    for (int k = 0; k < 6; ++k)
        for (int l = 0; l < 8; ++l) {
            const bool v0 = l == 1 && k == 1;
            const bool v1 = !(l / 2 == 0 && k / 2 == 0);
            EXPECT_EQ(!out.background(l, k), v0 || v1) << l << "," << k;
            valid += !out.background(l, k);
        }
    EXPECT_GT(valid, 40);
    EXPECT_TRUE(out.background(1, 0));
    EXPECT_FALSE(out.background(1, 1));
}

TEST(Fenwa_MarkBackgroundOutsideRoi, marks_only_outside_and_refuses_other_sizes) {
    qor::image im(4, 3);
    im.fill_background(false);
    qor::arrayStore<bool, 2> roi;
    roi.resize(4, 3);
    roi.fill(true);
    roi(2, 1) = false;
    fenwa::mark_background_outside_roi(im, roi);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(im.bkgr()(i, j), i == 2 && j == 1);
    roi.resize(3, 3);
    EXPECT_THROW(fenwa::mark_background_outside_roi(im, roi), qor::IndexError);
}

TEST(Fenwa_FieldDoubleBspline, doubles_the_grid_and_the_vectors) {
    const masked_vector_map f = uniform_field(3, 2, vec2(1.5f, -0.5f), true);
    masked_vector_map g;
    fenwa::field_double_bspline(f, g);
    ASSERT_EQ(g.nx(), 6);
    ASSERT_EQ(g.ny(), 4);
    EXPECT_NEAR(g.values(5, 3)[0], 3.0f, 1e-5);
    EXPECT_NEAR(g.values(2, 1)[1], -1.0f, 1e-5);
}
