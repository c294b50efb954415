#include "algorithms/core/median_filter.h"

#include "../src/square_median.h"
#include "image_samples.h"
#include "lane_width_limit.h"
#include "plain_filters.h"
#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using samples::copy_of;
using samples::filled;
using samples::same_bits;

TEST(Algorithms_MedianFilter, circular_windows_take_their_offsets) {
    // Only the centre (value 1) and one other pixel (value 0) are processed:
    // the centre becomes 0 exactly when that offset belongs to the window.
    struct Case {
        int size, offsets;
    } const cases[] = {{3, 9}, {4, 21}, {5, 21}, {7, 37}, {1, 1}, {0, 1}, {-1, 1}};
    const int n = 11, c = 5;
    for (const Case &k : cases) {
        int count = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                float_store d = filled(n, n, 0.0f);
                bool_store r = filled(n, n, false);
                d(c, c) = 1;
                r(c, c) = r(c + dx, c + dy) = true;
                median_filter(d, filled(n, n, false), r, 1, k.size);
                count += d(c, c) == 0 || (dx == 0 && dy == 0);
            }
        EXPECT_EQ(count, k.offsets) << "size " << k.size;
    }
}

TEST(Algorithms_MedianFilter, takes_the_lower_middle_of_an_even_count) {
    float_store d = filled(6, 5, 9.0f);
    d(2, 2) = 4, d(3, 2) = 2, d(2, 3) = 1, d(3, 3) = 3;
    const bool_store r = samples::drawn({"......", "......", "..##..", "..##..", "......"});
    median_filter(d, filled(6, 5, false), r, 1, 3);
    EXPECT_EQ(d(2, 2), 2);
    EXPECT_EQ(d(3, 2), 2);
    EXPECT_EQ(d(2, 3), 2);
    EXPECT_EQ(d(3, 3), 2);
    EXPECT_EQ(d(1, 1), 9);
}

TEST(Algorithms_MedianFilter, nothing_to_do_leaves_the_data_bit_for_bit) {
    std::mt19937 rng(4);
    const float_store d0 = samples::random_image(9, 8, rng);
    const bool_store b = filled(9, 8, false), r = filled(9, 8, true), none = filled(9, 8, false);
    struct Case {
        int iterations, size;
        bool whole;
        const bool_store &roi;
    } const cases[] = {{1, -2, false, r}, {3, -7, false, r},   {0, 5, false, r},
                       {-1, 5, false, r}, {2, 5, false, none}, {1, 1, true, r},
                       {2, 0, true, r},   {0, 3, true, r},     {1, -2, true, r}};
    for (const Case &k : cases) {
        float_store d = copy_of(d0);
        if (k.whole)
            median_filter_whole(d, b, k.roi, k.iterations, k.size);
        else
            median_filter(d, b, k.roi, k.iterations, k.size);
        EXPECT_TRUE(same_bits(d, d0)) << k.iterations << " " << k.size << " " << k.whole;
    }
}

TEST(Algorithms_MedianFilterWhole, clears_the_border_band) {
    // Size 3 on a constant 7 x 7 image: one pass zeroes the outer ring; in the
    // second the ring's zeros outnumber the ones in the next ring's corners.
    float_store d = filled(7, 7, 1.0f);
    const bool_store b = filled(7, 7, true), r = filled(7, 7, false); // not consulted
    median_filter_whole(d, b, r, 1, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            EXPECT_EQ(d(x, y), ring ? 0.0f : 1.0f) << x << "," << y;
        }
    median_filter_whole(d, b, r, 1, 3);
    EXPECT_EQ(d(1, 1), 0);
    EXPECT_EQ(d(5, 1), 0);
    EXPECT_EQ(d(1, 5), 0);
    EXPECT_EQ(d(5, 5), 0);
    EXPECT_EQ(d(3, 1), 1);
    EXPECT_EQ(d(1, 3), 1);
    EXPECT_EQ(d(3, 3), 1);

    // Fewer rows or columns than the window: everything becomes 0.
    for (auto [nx, ny] : {std::pair{4, 9}, std::pair{9, 4}, std::pair{1, 1}}) {
        float_store s = filled(nx, ny, 3.0f);
        median_filter_whole(s, filled(nx, ny, false), filled(nx, ny, true), 1, 5);
        EXPECT_TRUE(same_bits(s, filled(nx, ny, 0.0f))) << nx << "x" << ny;
    }
}

// Values with ties, both zeros and NaN, where the heap sort's own order shows.
float_store tied_image(int nx, int ny, std::mt19937 &rng) {
    const float pool[] = {-1.0f, -0.0f, 0.0f, 1.0f,
                          2.0f,  2.0f,  7.5f, std::numeric_limits<float>::quiet_NaN()};
    float_store d(nx, ny);
    for (std::uint64_t k = 0; k < d.count; ++k)
        d.data[k] = pool[rng() % (rng() % 5 ? 7 : 8)];
    return d;
}

TEST(Algorithms_MedianFilter, equals_the_plain_filters_on_random_images) {
    // Every lane width; random values and values full of ties, zeros of both
    // signs and NaN; masks that leave every pixel processed, most or about half.
    std::mt19937 rng(21);
    const std::vector<samples::shape> shapes = samples::shapes_with_long_rows();
    for (int width : {4, 8, 16}) {
        const lane_width_limit limit(width);
        for (auto [nx, ny] : shapes)
            for (int size : {-3, 0, 2, 3, 4, 5, 6, 7, 9, 13})
                for (int kind = 0; kind < 5; ++kind) {
                    const float_store d0 =
                        kind % 2 ? tied_image(nx, ny, rng) : samples::random_image(nx, ny, rng);
                    const double p = kind < 2 ? 1.0 : kind < 4 ? 0.97 : 0.5;
                    const bool_store b = samples::random_mask(nx, ny, rng, 1 - p);
                    const bool_store r = samples::random_mask(nx, ny, rng, p);
                    const int iterations = 1 + int(rng() % 3);
                    float_store fast = copy_of(d0), ref = copy_of(d0);
                    median_filter(fast, b, r, iterations, size);
                    plain::median(ref, b, r, iterations, size);
                    ASSERT_TRUE(same_bits(fast, ref))
                        << nx << "x" << ny << " size " << size << " lanes " << width;
                    if (size < 0)
                        continue;
                    fast = copy_of(d0), ref = copy_of(d0);
                    median_filter_whole(fast, b, r, iterations, size);
                    plain::median_whole(ref, iterations, size);
                    ASSERT_TRUE(same_bits(fast, ref))
                        << nx << "x" << ny << " whole " << size << " lanes " << width;
                }
    }
}

TEST(Algorithms_MedianFilterWhole, large_squares_equal_the_plain_filter_over_several_tiles) {
    // Images wider and taller than one ranked tile, random values (with a few
    // ties and NaN) and values full of ties; one and three workers.
    std::mt19937 rng(5);
    struct Case {
        int nx, ny, size;
    } const cases[] = {{301, 157, 11}, {263, 131, 9}, {130, 255, 13}, {200, 61, 41}, {12, 11, 11}};
    for (const Case &c : cases)
        for (int kind = 0; kind < 2; ++kind) {
            float_store d0 = kind ? tied_image(c.nx, c.ny, rng)
                                  : samples::random_image(c.nx, c.ny, rng, -50.0f, 50.0f);
            if (!kind)
                for (int i = 0; i < 40; ++i)
                    d0.data[rng() % d0.count] =
                        i % 4 ? float(int(rng() % 5)) : std::numeric_limits<float>::quiet_NaN();
            float_store ref = copy_of(d0);
            plain::median_whole(ref, 1, c.size);
            const bool_store b = filled(c.nx, c.ny, false), r = filled(c.nx, c.ny, true);
            for (int workers : {1, 3}) {
                const row_workers_force force(workers);
                float_store fast = copy_of(d0);
                median_filter_whole(fast, b, r, 1, c.size);
                ASSERT_TRUE(same_bits(fast, ref)) << c.nx << "x" << c.ny << " size " << c.size
                                                  << " kind " << kind << " workers " << workers;
            }
        }
}

TEST(Algorithms_MedianFilterWhole, into_another_store_equals_the_whole_pass) {
    // Everywhere, and at sparse and dense masks of wanted pixels; windows with
    // and without a selection network, windows wider than the image, one and
    // three workers.
    std::mt19937 rng(9);
    struct Case {
        int nx, ny, size;
        double p;
    } const cases[] = {{301, 157, 11, 0.05}, {263, 131, 9, 0.6}, {130, 255, 13, 0.01},
                       {90, 61, 41, 0.3},    {67, 41, 3, 0.4},   {12, 11, 11, 1.0},
                       {9, 9, 13, 0.5},      {1, 1, 5, 1.0},     {7, 30, 9, 0.5},
                       {20, 20, 1, 0.5},     {20, 20, -3, 0.5}};
    for (const Case &c : cases) {
        const float_store d0 = tied_image(c.nx, c.ny, rng);
        const bool_store wanted = samples::random_mask(c.nx, c.ny, rng, c.p);
        float_store whole = copy_of(d0);
        median_filter_whole(whole, wanted, wanted, 1, c.size);
        for (int workers : {1, 3}) {
            const row_workers_force force(workers);
            float_store within = copy_of(d0), all;
            algo::detail::median_whole_into(d0, within, &wanted, c.size);
            algo::detail::median_whole_into(d0, all, nullptr, c.size);
            ASSERT_TRUE(same_bits(all, whole)) << c.nx << "x" << c.ny << " size " << c.size;
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    if (!wanted(x, y))
                        continue;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(within(x, y)),
                              std::bit_cast<std::uint32_t>(whole(x, y)))
                        << c.nx << "x" << c.ny << " size " << c.size << " at " << x << "," << y
                        << " workers " << workers;
                }
        }
    }
}

TEST(Algorithms_MedianFilterWhole, ranked_squares_of_every_half_size_equal_the_plain_filter) {
    // The ranked tiles straight, half-sizes 1 to 7 (the widest the vector
    // lanes' byte counts take) and 8 (past them): a single output, one tile
    // and several, every lane width, one and three workers, everywhere and at
    // wanted pixels. Random values with ties, zeros of both signs and NaN, or
    // values full of them. Pixels without a wanted whole window keep what
    // they had.
    std::mt19937 rng(17);
    struct Case {
        int hw, nx, ny;
        double p; // wanted pixels; 1: all, without a mask
    } const cases[] = {{1, 23, 9, 1.0},     {2, 70, 41, 0.5},  {3, 67, 64, 1.0}, {4, 77, 130, 0.3},
                       {5, 11, 11, 1.0},    {6, 13, 200, 0.6}, {7, 15, 15, 1.0}, {7, 121, 64, 0.5},
                       {7, 114, 131, 0.02}, {7, 51, 50, 1.0},  {8, 99, 40, 0.5}};
    const float kept = 12345.0f;
    for (const Case &c : cases)
        for (int kind = 0; kind < 2; ++kind) {
            float_store d0 = kind ? tied_image(c.nx, c.ny, rng)
                                  : samples::random_image(c.nx, c.ny, rng, -20.0f, 20.0f);
            if (!kind)
                for (int i = 0; i < c.nx * c.ny / 40; ++i) {
                    const float special[] = {0.0f, -0.0f, 3.0f,
                                             std::numeric_limits<float>::quiet_NaN()};
                    d0.data[rng() % d0.count] = special[rng() % (i % 9 ? 3 : 4)];
                }
            const bool_store wanted = samples::random_mask(c.nx, c.ny, rng, c.p);
            const bool_store *mask = c.p < 1 ? &wanted : nullptr;
            float_store ref = copy_of(d0);
            plain::median_whole(ref, 1, 2 * c.hw + 1);
            for (int width : {4, 8, 16})
                for (int workers : {1, 3}) {
                    const lane_width_limit limit(width);
                    const row_workers_force force(workers);
                    float_store out = filled(c.nx, c.ny, kept);
                    algo::detail::square_medians(d0, out, c.hw, mask);
                    for (int y = 0; y < c.ny; ++y)
                        for (int x = 0; x < c.nx; ++x) {
                            const bool inside = x >= c.hw && x < c.nx - c.hw && y >= c.hw &&
                                                y < c.ny - c.hw && (!mask || wanted(x, y));
                            ASSERT_EQ(std::bit_cast<std::uint32_t>(out(x, y)),
                                      std::bit_cast<std::uint32_t>(inside ? ref(x, y) : kept))
                                << c.nx << "x" << c.ny << " hw " << c.hw << " kind " << kind
                                << " lanes " << width << " workers " << workers << " at " << x
                                << "," << y;
                        }
                }
        }
}

// A region of interest of scattered discs covering about a seventh of the image.
bool_store disc_mask(int nx, int ny, std::mt19937 &rng) {
    bool_store m = filled(nx, ny, false);
    std::int64_t covered = 0;
    while (covered * 7 < std::int64_t(nx) * ny) {
        const int cx = int(rng() % unsigned(nx)), cy = int(rng() % unsigned(ny));
        const int r = 1 + int(rng() % 9);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, ny - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, nx - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && !m(x, y)) {
                    m(x, y) = true;
                    ++covered;
                }
    }
    return m;
}

TEST(Algorithms_MedianFilter, bands_of_rows_on_the_workers_equal_the_plain_filters) {
    // Images tall enough for several bands of rows per worker count, and tiny
    // ones split however thin; every pixel processed, scattered discs of them,
    // or most of them at random. Whole squares of 3, 5 and 7 take selection
    // networks, the largest the sorted window (the ranked tiles have their own
    // test).
    std::mt19937 rng(13);
    struct Case {
        int nx, ny, size;
        bool masked, whole;
    };
    std::vector<Case> cases;
    for (auto [nx, ny] : {std::pair{301, 157}, std::pair{67, 410}, std::pair{1, 1}, std::pair{1, 9},
                          std::pair{2, 3}, std::pair{9, 1}})
        for (int size : {3, 5, 7, 13})
            cases.push_back({nx, ny, size, true, size < 9});
    cases.push_back({140, 135, 129, false, true});
    for (const Case &c : cases)
        for (int kind = 0; kind < 3; ++kind) {
            const float_store d0 =
                kind == 2 ? tied_image(c.nx, c.ny, rng) : samples::random_image(c.nx, c.ny, rng);
            const bool_store b =
                kind == 0 ? filled(c.nx, c.ny, false) : samples::random_mask(c.nx, c.ny, rng, 0.03);
            const bool_store r = kind == 0   ? filled(c.nx, c.ny, true)
                                 : kind == 1 ? disc_mask(c.nx, c.ny, rng)
                                             : samples::random_mask(c.nx, c.ny, rng, 0.9);
            const int iterations = 1 + int(rng() % 3);
            float_store ref = copy_of(d0), ref_whole = copy_of(d0);
            if (c.masked)
                plain::median(ref, b, r, iterations, c.size);
            if (c.whole)
                plain::median_whole(ref_whole, iterations, c.size);
            for (int workers : {1, 3, 8}) {
                const row_workers_force force(workers);
                float_store fast = copy_of(d0);
                if (c.masked) {
                    median_filter(fast, b, r, iterations, c.size);
                    ASSERT_TRUE(same_bits(fast, ref))
                        << c.nx << "x" << c.ny << " size " << c.size << " kind " << kind
                        << " iterations " << iterations << " workers " << workers;
                }
                if (!c.whole)
                    continue;
                fast = copy_of(d0);
                median_filter_whole(fast, b, r, iterations, c.size);
                ASSERT_TRUE(same_bits(fast, ref_whole))
                    << c.nx << "x" << c.ny << " whole " << c.size << " kind " << kind
                    << " iterations " << iterations << " workers " << workers;
            }
        }
}

} // namespace
