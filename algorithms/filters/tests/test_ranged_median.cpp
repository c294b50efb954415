/*
 * Compares RangedMedian with a slow reference that writes every pixel of the window out as often
 * as its weight, sorts the list and takes the upper middle. The weight table is rebuilt here from
 * the window size and scale, and its totals are checked on their own before the reference relies
 * on it. Further tests pin down windows that change nothing, inputs that are refused with a
 * message, and the unweighted case.
 */
#include "algorithms/filters/ranged_median.h"

#include "image_samples.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

// The weight table as the filter builds it (tests only).
std::vector<int> weights(int nl, float s) {
    // Halving rounds down, so an even nl gets the window of the next odd size: 4 and 5 both give h
    // = 2 and 25 weights.
    const int h = nl / 2;
    std::vector<float> r;
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            const float a = float(j) * 0.5f * s, b = float(i) * 0.5f * s;
            const float v = float(std::exp(double(-(a * a) - (b * b))));
            // v falls from 1 at the centre towards 0, which maps to values from 1.01 down to 0.01.
            // The added 0.01 keeps the minimum, a divisor below, above zero.
            r.push_back(((v + 1) * (v + 1) - 1) * 0.33333334f + 0.01f);
        }
    // Dividing by the smallest entry makes the lightest weight 1. For nl 3 and s 1 the entries are
    // about 1.01 at the centre, 0.73 at a side and 0.54 at a corner, which round to 2, 1 and 1: a
    // total of 10.
    const float inv = 1.0f / *std::min_element(r.begin(), r.end());
    std::vector<int> w;
    for (float x : r)
        w.push_back(int(x * inv + 0.5f));
    return w;
}

// Every sample written out and sorted, as the filter is described.
void plain_ranged(float_store &d, const bool_store &b, const bool_store &r, int nl, int it,
                  float s) {
    const int h = nl / 2, n = 2 * h + 1, nx = d.size[0], ny = d.size[1];
    const std::vector<int> w = weights(nl, s);
    auto on = [&](int x, int y) { return !b(x, y) && r(x, y); };
    for (int p = 0; p < it; ++p) {
        // Each pass reads from a snapshot, so pixels already replaced in this pass do not
        // influence later ones.
        const float_store V = copy_of(d);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!on(x, y))
                    continue;
                std::vector<float> v;
                // Weights are stored row by row, hence the index (i + h) * n + j + h. Positions
                // beyond the border or not processed add no samples, so the list is shorter there.
                for (int i = -h; i <= h; ++i)
                    for (int j = -h; j <= h; ++j)
                        if (x + j >= 0 && x + j < nx && y + i >= 0 && y + i < ny &&
                            on(x + j, y + i))
                            v.insert(v.end(), std::size_t(w[std::size_t((i + h) * n + j + h)]),
                                     V(x + j, y + i));
                // A single sample leaves the pixel as it is. With an even count, size / 2 selects
                // the upper of the two middle samples.
                if (v.size() >= 2) {
                    std::sort(v.begin(), v.end());
                    d(x, y) = v[v.size() / 2];
                }
            }
    }
}

TEST(RangedMedian_Weights, fall_off_with_the_scale) {
    // A centre of -1 means that only the total is checked.
    struct Case {
        int nl;
        float scale;
        int centre, side, total;
    } const cases[] = {{3, 1.0f, 2, 1, 10},
                       {3, 0.0f, 1, 1, 9},
                       {5, 10.0f, 101, 1, 125},
                       {7, 1.0f, -1, -1, 618},
                       {9, 1.0f, -1, -1, 1103}};
    for (const Case &c : cases) {
        const std::vector<int> w = weights(c.nl, c.scale);
        int total = 0;
        for (int x : w)
            total += x;
        EXPECT_EQ(total, c.total) << c.nl;
        if (c.centre > 0) {
            EXPECT_EQ(w[w.size() / 2], c.centre) << c.nl;
            EXPECT_EQ(w[w.size() / 2 + 1], c.side) << c.nl;
        }
    }
}

TEST(RangedMedian_Results, equal_the_plain_filter_on_random_images) {
    std::mt19937 rng(31);
    struct Case {
        int nl, it;
        float s;
    } const cases[] = {{3, 1, 1.0f}, {4, 2, 1.0f}, {7, 1, 1.0f}, {5, 1, 0.5f}, {1, 1, 1.0f}};
    for (auto [nx, ny] : samples::odd_shapes)
        for (const Case &c : cases)
            for (bool ties : {false, true}) {
                float_store d0 = samples::random_image(nx, ny, rng, 0, 50);
                // Rounding down to whole tens, divided by ten, leaves few distinct values, so many
                // samples in a window are equal.
                if (ties)
                    for (std::uint64_t k = 0; k < d0.count; ++k)
                        d0.data[k] = std::floor(d0.data[k] / 10.0f);
                const bool_store b = samples::random_mask(nx, ny, rng, 0.15);
                const bool_store r = samples::random_mask(nx, ny, rng, 0.85);
                float_store d = copy_of(d0), e = copy_of(d0);
                RangedMedian(d, b, r, c.nl, c.it, c.s);
                plain_ranged(e, b, r, c.nl, c.it, c.s);
                EXPECT_TRUE(same_bits(d, e)) << nx << "x" << ny << " NL " << c.nl;
            }
}

TEST(RangedMedian_Results, special_windows_and_refusals) {
    std::mt19937 rng(32);
    const float_store d0 = samples::random_image(15, 13, rng);
    const bool_store b = samples::random_mask(15, 13, rng, 0.1), r = filled(15, 13, true);
    auto run = [&](int nl, int it, float s) {
        float_store d = copy_of(d0);
        RangedMedian(d, b, r, nl, it, s);
        return d;
    };
    // The centre is entered 101 times and at most 24 others join it. In a full window the middle
    // index is 125 / 2 = 62, and the centre's run starts at index 24 or earlier, so it covers the
    // middle.
    EXPECT_TRUE(same_bits(run(5, 1, 10.0f), d0)); // the centre outweighs the rest
    EXPECT_TRUE(same_bits(run(4, 1, 1.0f), run(5, 1, 1.0f)));
    EXPECT_TRUE(same_bits(run(1, 1, 1.0f), d0));
    EXPECT_TRUE(same_bits(run(3, 0, 1.0f), d0));
    // At scale 1 the weights for nl 9 add up to 1103, over the limit of 1000, while nl 7 reaches
    // 618 and runs without a message. A refused call must also leave the data untouched.
    struct Case {
        int nl;
        const char *text;
    } const cases[] = {
        {9, "RangedMedian: FilterPixels > 1000 , Change Input Parameters, Procedure is canceled"},
        {34, "RangedMedian: NL > 33 , Too Big Value, Procedure is Canceled"},
        {7, nullptr}};
    for (const Case &c : cases) {
        message_recorder rec;
        const float_store d = run(c.nl, 1, 1.0f);
        EXPECT_EQ(rec.texts,
                  c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        if (c.text) {
            EXPECT_TRUE(same_bits(d, d0)) << c.nl;
        }
    }
}

TEST(RangedMedian_Results, scale_zero_is_the_plain_median_of_the_square) {
    // Every weight 1: the upper middle of the processed pixels of the 3 x 3 square.
    float_store d = filled(3, 3, 0.0f);
    const float v[9] = {9, 1, 8, 2, 7, 3, 6, 4, 5};
    std::copy(v, v + 9, d.data);
    bool_store r = filled(3, 3, true);
    r(2, 2) = false; // 8 samples left at the centre: 1 2 3 4 | 6 7 8 9
    RangedMedian(d, filled(3, 3, false), r, 3, 1, 0.0f);
    // Sorted, the samples are 1 2 3 4 6 7 8 9, and index 8 / 2 = 4 holds 6.
    EXPECT_EQ(d(1, 1), 6.0f);
}

} // namespace
