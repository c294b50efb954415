#include "../src/close_pairs.h"

#include "api/generic_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using algo::detail::close_pair_counts;
using algo::detail::close_pair_counts_plain;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The walk over the sorted values against every pair: odd sizes, values on a
// grid whose differences fall exactly on the limits, ties, one value
// throughout, differences that overflow, and values or limits that are not
// finite.
TEST(Algorithms_ClosePairs, counts_equal_every_pair_visited) {
    struct Case {
        const char *name;
        double step;    // values on a grid of this step; 0: uniform in [0, 1000)
        double first;   // limits[1]
        double special; // put at a few places when not 0
    };
    const Case cases[] = {
        {"uniform values", 0, 1000.0 / 81, 0},
        {"grid, differences on the limits", 1, 1, 0},
        {"grid of 1/4, limits of 1/3", 0.25, 1.0 / 3, 0},
        {"every value the same", -1, 0, 0},
        {"limits 0", 0, 0, 0},
        {"a NaN among them", 1, 1, nan},
        {"an infinity among them", 0, 10, inf},
        {"differences that overflow", 0, 1e300, 1.7e308},
        {"NaN limits", 1, nan, 0},
        {"infinite limits", 1, inf, 0},
    };
    std::mt19937 rng(3);
    for (const Case &c : cases)
        for (int count : {0, 1, 2, 3, 17, 101, 333, 1001}) {
            std::uniform_real_distribution<double> u(0, 1000);
            std::vector<double> v(std::size_t(count) + 2, -7.0); // beyond count: not read
            for (int i = 0; i < count; ++i)
                v[std::size_t(i)] = c.step > 0   ? c.step * std::floor(u(rng) / 20)
                                    : c.step < 0 ? 42.5
                                                 : u(rng);
            if (c.special != 0)
                for (int i = 1; i < count; i += 7)
                    v[std::size_t(i)] = (i / 7) % 2 ? c.special : -c.special;
            double limits[6] = {0, c.first};
            for (int k = 2; k < 6; ++k)
                limits[k] = 3 * limits[k - 1];
            long fast[6], plain[6];
            close_pair_counts(v, count, limits, fast);
            close_pair_counts_plain(v, count, limits, plain);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(fast[k], plain[k]) << c.name << ", " << count << " values, scale " << k;
        }
}

TEST(Algorithms_ClosePairs, short_values_raise) {
    const std::vector<double> v(3, 1.0);
    const double limits[6] = {0, 1, 3, 9, 27, 81};
    long counts[6];
    EXPECT_THROW(close_pair_counts(v, 4, limits, counts), qor::IndexError);
    EXPECT_THROW(close_pair_counts_plain(v, 4, limits, counts), qor::IndexError);
}

} // namespace
