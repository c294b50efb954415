/*
 * Checks a peak search that lays a grid of sub-pixel points around a start pixel and returns the
 * point with the highest 5 x 5 spline value. The searches listed in family differ in grid density
 * and run through shared cases, so a new row is picked up by the tests that loop over the table.
 * plain_peak is the slow reference: it rebuilds the spline block for each grid point, and the last
 * test compares its answer with the searches bit for bit.
 */
#include "algorithms/core/subpixel_peak.h"

#include "image_samples.h"
#include "message_recorder.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using storef = qor::arrayStore<float, 1>;
using peak_finder = void (*)(const float_store &, int, int, float &, float &);

// points and step have to describe the grid that find uses, because plain_peak rebuilds the same
// grid from them.
struct member {
    const char *name;
    peak_finder find;
    int points;
    float step;
    const char *texts; // the name in its messages
};
// In each row (points - 1) * step is 2, so the grid spans one pixel either side of the start: 40 *
// 0.05, 100 * 0.02 and 1000 * 0.002. The last row expects its messages under the second row's
// name.
const member family[] = {
    {"BiCubic40", BiCubic40, 41, 0.05f, "BiCubic40"},
    {"BiCubic100", BiCubic100, 101, 0.02f, "BiCubic100"},
    {"BiCubic1000", BiCubic1000, 1001, 0.002f, "BiCubic100"},
};

// The grid as it reads: every point builds its block (moved inside the image near
// the border) and calls spline_value_5x5.
void plain_peak(const float_store &image, int x0, int y0, int points, float step, float &xo,
                float &yo) {
    const int nx = image.size[0], ny = image.size[1];
    storef xk(5), yk(5);
    float_store block(5, 5);
    // If no value exceeds this, for instance when all are NaN, xo and yo keep what the caller put
    // in.
    float best = -1e30f;
    for (int a = 0; a < points; ++a) {
        // The coordinate is computed from the index, not from a running sum, so rounding does not
        // build up. Reordering these float operations could change the last bit and break the
        // memcmp test.
        const float y = (float(y0) - 1) + float(a) * step;
        const int E = int(y);
        for (int j = 0; j < points; ++j) {
            const float x = (float(x0) - 1) + float(j) * step;
            const int I = int(x);
            // For nx = 13 and x = 12.4 the wanted left edge 10 is cut to 8, giving columns 8 to
            // 12. Both sides of the image must be at least 5, or the upper bound falls below the
            // lower one, which std::clamp does not allow.
            const int top = std::clamp(E - 2, 0, ny - 5), left = std::clamp(I - 2, 0, nx - 5);
            for (int r = 0; r < 5; ++r) {
                // The knots are image coordinates, so x and y go to the spline unshifted even when
                // the block was moved.
                yk(r) = float(top + r);
                for (int c = 0; c < 5; ++c) {
                    xk(c) = float(left + c);
                    block(c, r) = image(left + c, top + r);
                }
            }
            float v1, v2;
            spline_value_5x5(x, y, xk, yk, block, v1, v2);
            const float v = (v1 + v2) * 0.5f;
            // Strictly greater, so the earliest of equal values stays: lowest y first, then lowest
            // x.
            if (v > best)
                best = v, xo = x, yo = y;
        }
    }
}

// The maximum is 1 at (cx, cy), which may lie between pixels, so the true peak position is known.
float_store gaussian(int nx, int ny, float cx, float cy, float sigma) {
    float_store s(nx, ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            s(x, y) = std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma));
    return s;
}

TEST(Algorithms_SplineValue5x5, a_plane_is_reproduced_both_ways) {
    const float_store plane = samples::plane(5, 5, 2.0f, 0.75f, -1.5f);
    // The knots start at 10 and 3, not 0, so the spline has to use them: at (11.3, 4.6) the plane
    // gives 2 + 0.75 * 1.3 - 1.5 * 1.6 = 0.575.
    const storef xk = store_of<float>({10, 11, 12, 13, 14}), yk = store_of<float>({3, 4, 5, 6, 7});
    for (auto [x, y] : {std::pair{11.3f, 4.6f}, {12.0f, 5.0f}, {10.5f, 6.9f}, {13.99f, 3.01f}}) {
        float v1 = 0, v2 = 0;
        spline_value_5x5(x, y, xk, yk, plane, v1, v2);
        const float want = 2.0f + 0.75f * (x - 10) - 1.5f * (y - 3);
        EXPECT_NEAR(v1, want, 1e-5) << x << "," << y;
        EXPECT_NEAR(v2, want, 1e-5) << x << "," << y;
    }
    float v1, v2;
    float_store small(4, 5);
    // A block or a knot list with 4 entries where 5 are needed must throw.
    EXPECT_THROW(spline_value_5x5(11, 4, xk, yk, small, v1, v2), qor::IndexError);
    EXPECT_THROW(spline_value_5x5(11, 4, storef(4), yk, plane, v1, v2), qor::IndexError);
}

TEST(Algorithms_BiCubic, grid_centre_and_last_point_are_exact) {
    message_recorder rec;
    // A sharp peak on the pixel: the centre point. A rising plane: the last point.
    float_store spike = samples::filled(20, 16, 0.0f);
    // The centre is index 20 of 41, 8 + 20 * 0.05 = 9, and the last point is 8 + 40 * 0.05 = 10.
    // Exact comparison holds the searches to landing on whole pixels.
    spike(9, 7) = 1.0f;
    const float_store rising = samples::plane(20, 16, 0.0f, 1.0f, 1.0f);
    for (const member &m : family) {
        float x = -1, y = -1;
        m.find(spike, 9, 7, x, y);
        EXPECT_EQ(x, 9.0f) << m.name;
        EXPECT_EQ(y, 7.0f) << m.name;
        m.find(rising, 9, 7, x, y);
        EXPECT_EQ(x, 10.0f) << m.name;
        EXPECT_EQ(y, 8.0f) << m.name;
    }
    EXPECT_TRUE(rec.texts.empty());
}

TEST(Algorithms_BiCubic, finds_a_gaussian_peak_between_pixels) {
    const float_store g = gaussian(24, 21, 11.3f, 9.8f, 2.0f);
    for (const member &m : family) {
        float x = 0, y = 0;
        m.find(g, 11, 10, x, y);
        // The tolerance is one step of the coarsest grid.
        EXPECT_NEAR(x, 11.3f, 0.05f) << m.name;
        EXPECT_NEAR(y, 9.8f, 0.05f) << m.name;
    }
}

TEST(Algorithms_BiCubic, equal_values_give_the_first_point_in_scan_order) {
    const float_store flat = samples::filled(12, 12, 4.0f);
    for (const member &m : family) {
        float x = 0, y = 0;
        m.find(flat, 5, 6, x, y);
        EXPECT_EQ(x, 4.0f) << m.name;
        EXPECT_EQ(y, 5.0f) << m.name;
    }
}

TEST(Algorithms_BiCubic, border_positions_show_one_message) {
    const float_store g = gaussian(14, 12, 6.0f, 5.0f, 2.0f);
    struct Case {
        int x0, y0;
        std::vector<std::string> texts; // with the member's name in front
    };
    // On this 14 x 12 image the silent range is 3 to 10 in x and 3 to 8 in y; the single-axis
    // cases sit one pixel beyond each end.
    const Case cases[] = {
        {3, 3, {}},
        {10, 8, {}}, // nx - 4, ny - 4
        {2, 5, {" : index ii out of range"}},
        {11, 5, {" : index ii out of range"}},
        {5, 2, {" : index jj out of range"}},
        {5, 9, {" : index jj out of range"}},
        {0, 0, {" : index jj out of range"}}, // the first shows, the second goes to the log
        {-3, 13, {" : index jj out of range"}},
    };
    for (const member &m : family)
        for (const Case &c : cases) {
            // A new recorder for each call keeps the messages of one case out of the next.
            message_recorder rec;
            // -100 is outside the accepted range of all the cases, so an output left unwritten
            // fails the checks below.
            float x = -100, y = -100;
            m.find(g, c.x0, c.y0, x, y);
            std::vector<std::string> want;
            for (const std::string &t : c.texts)
                want.push_back(m.texts + t);
            EXPECT_EQ(rec.texts, want) << m.name << " at " << c.x0 << "," << c.y0;
            // A grid point, finite.
            EXPECT_GE(x, c.x0 - 1.0f);
            EXPECT_LE(x, c.x0 + 1.0f);
            EXPECT_GE(y, c.y0 - 1.0f);
            EXPECT_LE(y, c.y0 + 1.0f);
        }
}

// The start pixel comes back unchanged with one message, even where the image does not contain it,
// as with 1 x 1 and 0 x 0.
TEST(Algorithms_BiCubicMend, images_below_five_pixels_give_the_pixel) {
    for (auto [nx, ny] : {std::pair{4, 9}, {9, 4}, {1, 1}, {0, 0}}) {
        message_recorder rec;
        const float_store s = samples::filled(nx, ny, 1.0f);
        float x = -1, y = -1;
        BiCubic100(s, 2, 1, x, y);
        EXPECT_EQ(x, 2.0f);
        EXPECT_EQ(y, 1.0f);
        EXPECT_EQ(rec.texts.size(), 1u);
    }
}

TEST(Algorithms_BiCubic, block_reuse_gives_the_plain_grid_point_bit_for_bit) {
    message_recorder rec;
    // The fixed seed repeats the same generator sequence on each run.
    std::mt19937 rng(5);
    // Noise on a broad hill, so that the grid maximum is a close race.
    float_store image = gaussian(13, 11, 6.4f, 4.7f, 3.0f);
    for (std::uint64_t k = 0; k < image.count; ++k)
        image.data[k] += std::uniform_real_distribution<float>(0, 0.05f)(rng);
    struct Case {
        int x0, y0;
    };
    // (3, 3) and (9, 7) are the ends of the silent range for 13 x 11; the later positions need
    // moved blocks, and the last two lie outside the image.
    const Case everywhere[] = {{6, 5}, {3, 3}, {9, 7}, {2, 4}, {0, 0}, {12, 10}, {-2, 5}, {7, 14}};
    for (const member &m : family)
        for (const Case &c : everywhere) {
            // For the finest grid this leaves (6, 5) and (0, 0), one inner and one border
            // position.
            if (m.points > 101 && c.x0 != 6 && c.x0 != 0)
                continue; // the plain grid of 1001² points is slow
            float x = 0, y = 0, px = 0, py = 0;
            m.find(image, c.x0, c.y0, x, y);
            plain_peak(image, c.x0, c.y0, m.points, m.step, px, py);
            // Comparing bytes is stricter than ==, which would accept -0 for +0.
            EXPECT_EQ(std::memcmp(&x, &px, sizeof x), 0) << m.name << " " << c.x0 << "," << c.y0;
            EXPECT_EQ(std::memcmp(&y, &py, sizeof y), 0) << m.name << " " << c.x0 << "," << c.y0;
        }
}

} // namespace
