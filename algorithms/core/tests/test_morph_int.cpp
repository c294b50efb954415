/*
 * Checks MorphInt, which enlarges a float image to nearly twice its size, against a slow reference
 * and against results known in advance. The reference puts the source pixels on the even cells of
 * a doubled grid, fills the odd-odd cells from them, then the cells of mixed parity from both, and
 * copies the grid out without a border of three cells on each side. A source of nx by ny therefore
 * needs a destination of 2*nx-6 by 2*ny-6, which the caller allocates beforehand. Results are
 * mostly compared bit for bit, so the order of the float operations in the reference matters.
 */
#include "algorithms/core/morph_int.h"

#include "algorithms/core/quiet_mode.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::filled;

// The double-size interpolation written out with its three grids, full
// loops and the restarting exchange sort. An estimate without weight takes
// the mean of the four neighbours.
struct plain_grid {
    // Width and height are kept as int so that bounds tests with negative coordinates work; cells
    // start at 0, which plain_estimate treats as a present value.
    int w, h;
    std::vector<float> v;
    plain_grid(int w_, int h_) : w(w_), h(h_), v(std::size_t(w_) * std::size_t(h_), 0.0f) {}
    float &operator()(int u, int r) { return v[std::size_t(r) * std::size_t(w) + std::size_t(u)]; }
};

// One weighted neighbour, given as row offset first and column offset second, the reverse of the
// (u, r) order in which plain_grid is indexed.
struct plain_tap {
    int dr, dc;
    float w;
};

// Weighted mean of the taps that lie inside the grid and are not negative. Dividing by the weights
// actually used makes up for the skipped taps.
float plain_estimate(plain_grid &g, const std::vector<plain_tap> &taps, int u, int v,
                     float fallback) {
    float num = 0, den = 0;
    for (const plain_tap &t : taps) {
        const int c = u + t.dc, r = v + t.dr;
        if (c < 0 || c > g.w - 1 || r < 0 || r > g.h - 1 || g(c, r) < 0)
            continue;
        num += t.w * g(c, r);
        den += t.w;
    }
    // The weights are exact binary fractions, so a sum that cancels is exactly 0 and the
    // comparison is reliable. It is also 0 when all taps were skipped.
    return den == 0 ? fallback : num / den;
}

// Sorts in descending order, going back to the start after each exchange, and returns the fourth
// value. That is the median for the seven values both callers pass; fewer than four would read
// past the end.
float plain_median(std::vector<float> c) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i + 1 < c.size(); ++i)
            if (c[i + 1] > c[i]) {
                std::swap(c[i], c[i + 1]);
                again = true;
                break;
            }
    }
    return c[3];
}

void plain_morph_int(const float_store &s, float_store &d) {
    // Each of the four tap lists adds up to 1 when complete, for example 4 * 0.5 - 8 * 0.125 here.
    // These taps have odd offsets both ways, so from an odd-odd cell they reach source cells
    // alone.
    const std::vector<plain_tap> s1 = {{-3, -1, -0.125f}, {-3, 1, -0.125f}, {-1, -3, -0.125f},
                                       {-1, -1, 0.5f},    {-1, 1, 0.5f},    {-1, 3, -0.125f},
                                       {1, -3, -0.125f},  {1, -1, 0.5f},    {1, 1, 0.5f},
                                       {1, 3, -0.125f},   {3, -1, -0.125f}, {3, 1, -0.125f}};
    // The row and column offsets add up to an odd number, so from a cell of mixed parity these
    // taps reach source cells and the odd-odd cells of the first pass.
    const std::vector<plain_tap> s2 = {{-2, -1, -0.125f}, {-2, 1, -0.125f}, {-1, -2, -0.125f},
                                       {-1, 0, 0.5f},     {-1, 2, -0.125f}, {0, -1, 0.5f},
                                       {0, 1, 0.5f},      {1, -2, -0.125f}, {1, 0, 0.5f},
                                       {1, 2, -0.125f},   {2, -1, -0.125f}, {2, 1, -0.125f}};
    const std::vector<plain_tap> hor = {{0, -3, -0.5f}, {0, -1, 1}, {0, 1, 1}, {0, 3, -0.5f}};
    const std::vector<plain_tap> ver = {{-3, 0, -0.5f}, {-1, 0, 1}, {1, 0, 1}, {3, 0, -0.5f}};
    const int W = 2 * s.size[0], H = 2 * s.size[1];
    plain_grid A(W, H), B(W, H), C(W, H);
    for (int r = 0; r < s.size[1]; ++r)
        for (int c = 0; c < s.size[0]; ++c)
            A(2 * c, 2 * r) = B(2 * c, 2 * r) = C(2 * c, 2 * r) = s(c, r);
    // Stopping at H - 3 and W - 3 keeps the four diagonal neighbours on source cells, the last of
    // which are at H - 2 and W - 2.
    for (int v = 1; v <= H - 3; v += 2)
        for (int u = 1; u <= W - 3; u += 2) {
            const float ul = A(u - 1, v - 1), ur = A(u + 1, v - 1), ll = A(u - 1, v + 1),
                        lr = A(u + 1, v + 1);
            const float four = (ul + ur + ll + lr) * 0.25f;
            B(u, v) = plain_median({ul, ur, ll, lr, (lr + ul) * 0.5f, (ur + ll) * 0.5f,
                                    plain_estimate(A, s1, u, v, four)});
        }
    // C takes over the source and first-pass cells. The second pass reads B and writes C, so no
    // result depends on cells filled earlier in the same pass.
    C = B;
    for (int v = 1; v <= H - 2; ++v)
        for (int u = v % 2 == 0 ? 1 : 2; u <= W - 2; u += 2) { // column 0 is discarded
            const float l = B(u - 1, v), r = B(u + 1, v), up = B(u, v - 1), dn = B(u, v + 1);
            const float four = (l + r + up + dn) * 0.25f;
            C(u, v) = plain_median({l, r, up, dn, plain_estimate(B, hor, u, v, four),
                                    plain_estimate(B, ver, u, v, four),
                                    plain_estimate(B, s2, u, v, four)});
        }
    // Destination (0, 0) is grid cell (3, 3), so odd x and y fall on source pixels: x = 1 is cell
    // 4, source column 2.
    for (int y = 0; y < d.size[1]; ++y)
        for (int x = 0; x < d.size[0]; ++x)
            d(x, y) = C(x + 3, y + 3);
}

TEST(Algorithms_MorphInt, sizes_are_checked_first) {
    struct Case {
        int nx0, ny0, nx1, ny1;
        std::vector<std::string> texts;
    };
    // The width is tested before the height and one message ends the call, so the 15 x 11 case,
    // wrong in both, expects this text alone.
    const std::string nx_text = "MorphInt: NX1 != 2*NX0-6 , Procedure is Canceled";
    const std::string ny_text = "MorphInt: NY1 != 2*NY0-6 , Procedure is Canceled";
    const Case cases[] = {
        {10, 8, 14, 10, {}},        {10, 8, 15, 10, {nx_text}}, {10, 8, 14, 11, {ny_text}},
        {10, 8, 15, 11, {nx_text}}, {3, 3, 0, 0, {}},           {4, 3, 2, 0, {}},
        {3, 5, 0, 4, {}},           {1, 1, 1, 1, {nx_text}},    {0, 0, 0, 0, {nx_text}},
    };
    std::mt19937 rng(5);
    for (const Case &c : cases) {
        message_recorder rec;
        algo::quiet_guard quiet; // does not silence these texts
        const float_store s = samples::random_image(c.nx0, c.ny0, rng, 0.0f, 50.0f);
        float_store d = filled(c.nx1, c.ny1, -7.0f);
        MorphInt(s, d);
        EXPECT_EQ(rec.texts, c.texts)
            << c.nx0 << " x " << c.ny0 << " into " << c.nx1 << " x " << c.ny1;
        if (!c.texts.empty()) {
            // A refused call must leave the destination as it was, which the fill value -7 shows.
            EXPECT_TRUE(samples::same_bits(d, filled(c.nx1, c.ny1, -7.0f)));
        }
    }
}

TEST(Algorithms_MorphInt, source_pixels_constants_and_ramps) {
    std::mt19937 rng(11);
    const float_store s = samples::random_image(10, 8, rng, 0.0f, 100.0f);
    float_store d(14, 10);
    MorphInt(s, d);
    EXPECT_EQ(d(1, 1), s(2, 2));
    EXPECT_EQ(d(3, 1), s(3, 2));
    // Where x and y are both odd the source pixel must come through exactly, without any
    // filtering.
    for (int y = 1; y < 10; y += 2)
        for (int x = 1; x < 14; x += 2)
            ASSERT_EQ(d(x, y), s((x + 3) / 2, (y + 3) / 2)) << x << "," << y;

    float_store flat(40, 20);
    MorphInt(filled(23, 13, 6.25f), flat);
    EXPECT_TRUE(samples::same_bits(flat, filled(40, 20, 6.25f)));

    const float_store ramp = samples::plane(15, 12, 40.0f, 1.5f, 0.75f);
    float_store r(24, 18);
    MorphInt(ramp, r);
    // A linear ramp must be continued at half-pixel steps: x = 0 lies at source column 1.5, hence
    // (x + 3) / 2. The tolerance allows for float rounding.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_NEAR(r(x, y), 40.0f + 1.5f * (x + 3) / 2.0f + 0.75f * (y + 3) / 2.0f, 1e-4)
                << x << "," << y;
}

// Mended: an estimate whose taps are all negative divided 0 by 0, and one
// whose weights cancel divided by 0.
TEST(Algorithms_MorphIntMend, estimates_without_weight_take_the_mean_of_four) {
    float_store s = samples::plane(12, 10, 10.0f, 1.0f, 0.0f);
    for (int x = 0; x < 12; ++x)
        s(x, 5) = -2.0f; // a negative source row
    float_store d(18, 14);
    // For the midpoint checked below, the vertical estimate of the reference is 6.5 + 6.5 - 0.5 *
    // (14.5 + 14.5) = -1.5. The seven values in order are 6.5, 6.5, 2.25, 2.25, -1.5, -2 and -2,
    // with 2.25 in the middle.
    MorphInt(s, d);
    for (std::uint64_t k = 0; k < d.count; ++k)
        ASSERT_TRUE(std::isfinite(d.data[k])) << k;
    // The midpoint between source (4, 5) and (5, 5): left and right -2, up
    // and down 6.5; the horizontal taps are all negative and the weights of
    // the twelve-tap estimate cancel, so both take (-2 - 2 + 6.5 + 6.5) / 4.
    EXPECT_EQ(d(6, 7), 2.25f);
}

TEST(Algorithms_MorphInt, one_grid_equals_the_three_grid_form_on_random_images) {
    std::mt19937 rng(17);
    // A 3 x 3 source gives an empty destination, and 4 x 5 gives 2 x 4, where the taps run over
    // the grid edge.
    const samples::shape shapes[] = {{3, 3}, {4, 5}, {7, 4}, {10, 8}, {13, 11}, {21, 16}};
    for (auto [nx, ny] : shapes)
        for (int round = 0; round < 3; ++round) {
            // Negative pixels (absent to the estimates) in round 1, negative blocks in round 2.
            float_store s = samples::random_image(nx, ny, rng, round == 0 ? 0.0f : -30.0f, 100.0f);
            if (round == 2)
                for (int y = 0; y < ny / 2; ++y)
                    for (int x = 0; x < nx / 2; ++x)
                        s(x, y) = -1.0f - float(x);
            float_store fast(2 * nx - 6, 2 * ny - 6), plain(2 * nx - 6, 2 * ny - 6);
            MorphInt(s, fast);
            plain_morph_int(s, plain);
            ASSERT_TRUE(samples::same_bits(fast, plain)) << nx << " x " << ny << " round " << round;
        }
}

} // namespace
