/*
 * Checks the square frame that an image is centred in, the filling of its margins, and the window
 * weights computed one row at a time. The frame supplies the side and margins that the filling
 * uses to place pixels, so its numbers are tested first. Expected margins and weights are worked
 * out again in the tests from simple formulas.
 */
#include "algorithms/core/spectral_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(Algorithms_SquareFrame, side_and_margins) {
    struct Case {
        int nx, ny, n, left, top;
    };
    // The side is the smallest power of two that holds the longer dimension, and the margins are
    // half the excess, rounded down: 13 in 16 leaves 3, so 1 goes before and 2 after.
    const Case cases[] = {
        {10, 6, 16, 3, 5}, {12, 10, 16, 2, 3}, {13, 13, 16, 1, 1},     {16, 16, 16, 0, 0},
        {1, 1, 1, 0, 0},   {1, 7, 8, 3, 0},    {100, 60, 128, 14, 34}, {3, 5, 8, 2, 1},
    };
    for (const Case &c : cases) {
        const algo::square_frame f(c.nx, c.ny);
        EXPECT_EQ(f.n, c.n) << c.nx << "x" << c.ny;
        EXPECT_EQ(f.left, c.left) << c.nx << "x" << c.ny;
        EXPECT_EQ(f.top, c.top) << c.nx << "x" << c.ny;
    }
}

TEST(Algorithms_SquareFrame, margins_repeat_the_nearest_edge_pixel) {
    for (auto [nx, ny] : {std::pair{10, 6}, {1, 1}, {1, 7}, {9, 1}, {3, 5}}) {
        float_store image(nx, ny);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                image(x, y) = float(100 * y + x);
        const algo::square_frame f(nx, ny);
        float_store P(f.n, f.n);
        algo::fill_square(P, f, image);
        for (int r = 0; r < f.n; ++r)
            for (int c = 0; c < f.n; ++c) {
                // With nx = 10 and left = 3, column 0 maps to -3 and is held at 0, and column 15
                // maps to 12 and is held at 9.
                const int x = std::clamp(c - f.left, 0, nx - 1);
                const int y = std::clamp(r - f.top, 0, ny - 1);
                ASSERT_EQ(P(c, r), image(x, y)) << nx << "x" << ny << " at " << c << "," << r;
            }
    }
}

TEST(Algorithms_BlackmanRow, only_the_centre_survives_a_smaller_side_of_3) {
    for (auto [nx, ny] : {std::pair{3, 3}, {3, 7}, {8, 3}}) {
        std::vector<float> w(nx);
        for (int r = 0; r < ny; ++r) {
            // The buffer is reused for each row, so a weight left over from the centre row would
            // show in the next one.
            algo::blackman_row(nx, ny, r, w.data());
            for (int c = 0; c < nx; ++c)
                EXPECT_EQ(w[c], c == nx / 2 && r == ny / 2 ? 1.0f : 0.0f)
                    << nx << "x" << ny << " at " << c << "," << r;
        }
    }
}

TEST(Algorithms_BlackmanRow, weights_fall_from_the_centre_to_the_cut_radius) {
    // 21 × 31: K = 20, R = 9; on the centre row w(rho) = 0.42 + 0.5 cos + 0.08 cos 2.
    std::vector<float> w(21);
    algo::blackman_row(21, 31, 15, w.data());
    for (int c = 0; c < 21; ++c) {
        // Row 15 is the centre row of 31, so the distance is purely horizontal. At d = 5 the
        // weight is 0.42 + 0 - 0.08 = 0.34.
        const int d = std::abs(c - 10);
        const double t = 2 * 3.14159265358979 / 20 * d;
        const double want =
            d > 9 ? 0.0 : std::max(0.0, 0.42 + 0.5 * std::cos(t) + 0.08 * std::cos(2 * t));
        EXPECT_NEAR(w[c], want, 1e-6) << c;
    }
    algo::blackman_row(21, 31, 0, w.data()); // 15 rows off the centre: beyond R
    for (float v : w)
        EXPECT_EQ(v, 0.0f);
}

} // namespace
