/*
 * Checks the integer offsets that circle_outline_offsets and disc_offsets write into a pair of
 * vectors, one for x and one for y. Results go through as_set, which turns the parallel lists into
 * a set of pairs, so the order of the offsets does not matter but a repeated one fails. Small
 * radii are compared with written-out sets and counts, larger ones by symmetry, distance from the
 * circle and the shape of their rows. The vectors are reused from call to call, so a call has to
 * replace what the previous one left.
 */
#include "algorithms/core/circle_offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace {

using offsets = std::set<std::pair<int, int>>;

// The list as a set, failing on an offset listed twice.
offsets as_set(const std::vector<int> &dx, const std::vector<int> &dy) {
    EXPECT_EQ(dx.size(), dy.size());
    offsets s;
    for (std::size_t i = 0; i < dx.size(); ++i)
        EXPECT_TRUE(s.insert({dx[i], dy[i]}).second) << "twice: " << dx[i] << "," << dy[i];
    return s;
}

TEST(Algorithms_CircleOutlineOffsets, small_radii) {
    struct Case {
        int r;
        offsets want;
    } const cases[] = {
        {-3, {}},
        {0, {}},
        {1, {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}},
        {2,
         {{0, 2},
          {0, -2},
          {2, 0},
          {-2, 0},
          {1, 2},
          {1, -2},
          {-1, 2},
          {-1, -2},
          {2, 1},
          {2, -1},
          {-2, 1},
          {-2, -1}}},
        {3,
         {{0, 3},
          {0, -3},
          {3, 0},
          {-3, 0},
          {1, 3},
          {1, -3},
          {-1, 3},
          {-1, -3},
          {3, 1},
          {3, -1},
          {-3, 1},
          {-3, -1},
          {2, 2},
          {2, -2},
          {-2, 2},
          {-2, -2}}},
    };
    std::vector<int> dx = {7}, dy = {7}; // stale contents are replaced
    for (const Case &c : cases) {
        circle_outline_offsets(c.r, dx, dy);
        EXPECT_EQ(as_set(dx, dy), c.want) << "r " << c.r;
    }
}

TEST(Algorithms_CircleOutlineOffsets, large_radii_are_symmetric_rings_without_repeats) {
    std::vector<int> dx, dy;
    for (int r : {4, 7, 50, 1024, 3000}) {
        circle_outline_offsets(r, dx, dy);
        offsets s = as_set(dx, dy);
        for (auto [x, y] : s) {
            // Mirroring in x, mirroring in y and swapping the axes together generate all eight
            // symmetries of the circle, so three lookups per offset are enough.
            ASSERT_TRUE(s.count({-x, y}) && s.count({x, -y}) && s.count({y, x})) << r;
            const double d = std::sqrt(double(x * x + y * y));
            ASSERT_LT(std::abs(d - r), 1.0) << r;
        }
    }
}

TEST(Algorithms_DiscOffsets, counts_and_rows) {
    std::vector<int> dx, dy;
    const int counts[] = {5, 21, 37, 57, 97, 129, 177, 221};
    for (int r = 1; r <= 8; ++r) {
        disc_offsets(r, dx, dy);
        EXPECT_EQ(int(as_set(dx, dy).size()), counts[r - 1]) << "r " << r;
    }
    // Rows of 3, 5, 7, 7, 7, 5 and 3 offsets add up to the 37 counted for radius 3 above.
    disc_offsets(3, dx, dy);
    std::map<int, int> row;
    for (int y : dy)
        ++row[y];
    EXPECT_EQ(row, (std::map<int, int>{{-3, 3}, {-2, 5}, {-1, 7}, {0, 7}, {1, 7}, {2, 5}, {3, 3}}));
    // Radius 0 must empty the lists, which still hold the offsets of radius 3.
    disc_offsets(0, dx, dy);
    EXPECT_TRUE(dx.empty() && dy.empty());
}

TEST(Algorithms_DiscOffsets, fills_its_outline_without_gaps) {
    // Every row is one run centred on 0.
    std::vector<int> dx, dy;
    for (int r = 1; r <= 120; ++r) {
        disc_offsets(r, dx, dy);
        offsets disc = as_set(dx, dy);
        std::map<int, std::pair<int, int>> run; // row: (lowest x, count)
        // The set is sorted by x first, so the first offset met in a row has its lowest x; later
        // ones only raise the count.
        for (auto [x, y] : disc) {
            auto it = run.find(y);
            if (it == run.end())
                run[y] = {x, 1};
            else
                ++it->second.second;
        }
        ASSERT_EQ(int(run.size()), 2 * r + 1);
        // A row whose lowest x is -3 must hold 1 + 2 * 3 = 7 offsets, as -3 .. 3 does.
        for (auto [y, lc] : run)
            ASSERT_EQ(lc.second, 1 - 2 * lc.first) << "r " << r << " row " << y;
    }
    // Radius 4 is the disc x^2 + y^2 <= 17 (the outline's diagonal (3, 3) stays out).
    disc_offsets(4, dx, dy);
    offsets want;
    for (int y = -4; y <= 4; ++y)
        for (int x = -4; x <= 4; ++x)
            if (x * x + y * y <= 17)
                want.insert({x, y});
    EXPECT_EQ(as_set(dx, dy), want);
}

} // namespace
