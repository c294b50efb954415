/*
 * Checks subtract_ring_mean, which replaces each pixel in place by its excess over the mean of a
 * surrounding ring, cut off at 0. Hand-computed values cover the interior, borders and a masked
 * pixel, and a slow reference form covers random stores and radii. The remaining tests cover rings
 * with no pixel inside and a mask of the wrong size.
 */
#include "algorithms/core/ring_mean.h"

#include "algorithms/core/circle_offsets.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

using int_store = qor::arrayStore<int, 2>;

std::vector<int> values(const int_store &s) {
    return std::vector<int>(s.data, s.data + s.count);
}

// Pixel by pixel with a bounds test on every ring pixel.
std::vector<int> plain_ring_mean(const int_store &s, const bool_store &mask, int r) {
    // The offsets come from the library's own circle_outline_offsets, so this form checks the
    // summing and the border handling, not the shape of the ring.
    std::vector<int> dx, dy;
    circle_outline_offsets(r, dx, dy);
    const int w = s.size[0], h = s.size[1];
    std::vector<int> out(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            // The mask decides only whether this pixel is computed; masked pixels still count in
            // the rings of others.
            if (!mask(x, y)) {
                long long sum = 0, n = 0;
                for (std::size_t k = 0; k < dx.size(); ++k)
                    if (s.inside(x + dx[k], y + dy[k])) {
                        sum += s(x + dx[k], y + dy[k]);
                        ++n;
                    }
                // The mean is cut to a whole number before the subtraction, as in 70 / 4 = 17.
                // With no ring pixel inside, nothing is subtracted.
                v = std::max<long long>(s(x, y) - (n ? sum / n : 0), 0);
            }
            out[std::size_t(x + y * w)] = v;
        }
    return out;
}

TEST(Algorithms_SubtractRingMean, hand_computed_7x7) {
    // 10 everywhere, 40 in column 0, 100 at the centre; (5, 5) masked.
    int_store s(7, 7);
    s.fill(10);
    for (int y = 0; y < 7; ++y)
        s(0, y) = 40;
    s(3, 3) = 100;
    bool_store mask(7, 7);
    mask.fill(false);
    mask(5, 5) = true;
    subtract_ring_mean(s, mask, 2);
    struct Case {
        int x, y, value;
        const char *why;
    } const cases[] = {
        {3, 3, 90, "interior: twelve ring pixels of 10"},
        {2, 2, 0, "interior: (90 + 120) / 12 = 17 above 10"},
        {0, 0, 23, "corner: 4 ring pixels inside, (40 + 30) / 4 = 17"},
        {0, 3, 22, "left border: 7 inside, 130 / 7 = 18"},
        {1, 3, 0, "9 inside, 240 / 9 = 26 above 10"},
        {6, 6, 0, "corner: 4 inside, all 10"},
        {5, 5, 0, "masked"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(c.x, c.y), c.value) << c.x << "," << c.y << ": " << c.why;
}

TEST(Algorithms_SubtractRingMean, equals_the_plain_form_on_random_stores) {
    std::mt19937 rng(17);
    const int sizes[][2] = {{1, 1}, {3, 2}, {2, 9}, {7, 7}, {13, 5}, {31, 17}, {40, 41}};
    for (auto [w, h] : sizes)
        for (int r : {-1, 0, 1, 2, 3, 5, 8, 25}) {
            int_store s(w, h);
            bool_store mask(w, h);
            for (std::uint64_t i = 0; i < s.count; ++i) {
                // Values run from -1000 to 1000, so negative sums and their rounding towards zero
                // are met too.
                s.data[i] = int(rng() % 2001) - 1000;
                mask.data[i] = rng() % 5 == 0;
            }
            // The reference has to be computed first, since the next call overwrites the store.
            const std::vector<int> want = plain_ring_mean(s, mask, r);
            subtract_ring_mean(s, mask, r);
            ASSERT_EQ(values(s), want) << w << "x" << h << " r " << r;
        }
}

TEST(Algorithms_SubtractRingMean, no_ring_inside_keeps_the_positive_part) {
    // Radius 0 has no offsets; a radius far beyond the store has none inside.
    for (int r : {0, 1000000, INT_MAX}) {
        int_store s(3, 1);
        s(0, 0) = -5, s(1, 0) = 0, s(2, 0) = 7;
        bool_store mask(3, 1);
        mask.fill(false);
        subtract_ring_mean(s, mask, r);
        EXPECT_EQ(values(s), (std::vector<int>{0, 0, 7})) << r;
    }
}

// Both shapes hold 12 pixels, so only a comparison of the sides can tell them apart.
TEST(Algorithms_SubtractRingMean, refuses_a_mask_of_another_size) {
    message_recorder rec;
    int_store s(4, 3), empty;
    // A processed pixel would become -3 - (-3) = 0, so a store still full of -3 proves that
    // nothing was written.
    s.fill(-3);
    bool_store mask(3, 4);
    mask.fill(false);
    subtract_ring_mean(s, mask, 1);
    EXPECT_EQ(values(s), std::vector<int>(12, -3));
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"subtract_ring_mean: Error in Dimensions"}));
    subtract_ring_mean(empty, mask, 1); // no store: nothing to do
}

} // namespace
