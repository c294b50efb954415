#include "algorithms/core/ring_probes.h"

#include "image_samples.h"

#include <gtest/gtest.h>

namespace {

using samples::filled;

// Writes the value on the ring pixels that lie inside the store.
template <class T>
void set_ring(qor::arrayStore<T, 2>& s, int x, int y, int r, T value) {
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            if ((j == y - r || j == y + r || i == x - r || i == x + r) && s.inside(i, j))
                s(i, j) = value;
}

struct max_min_case {
    int r1, r2;
    float expected;
};

// Around (5, 5) of 11 x 11: ring 1 holds at most 9, ring 3 at most 7, ring 5 at most 8.
const max_min_case max_min_cases[] = {
    {3, 4, 7},     {1, 2, 9},     {1, 4, 7},        {1, 6, 7},       {5, 6, 8},
    {3, 3, 1e30f}, {4, 3, 1e30f}, {20, 21, -1e30f}, {3, 30, -1e30f}, // the last rings lie outside
};

TEST(Algorithms_RingMaxMin, smallest_ring_maximum_over_every_second_ring) {
    float_store d = filled(11, 11, 0.0f);
    d(4, 4) = 9;   // ring 1
    d(8, 3) = 7;   // ring 3, right column
    d(2, 2) = 6;   // ring 3, top-left corner
    d(10, 0) = 8;  // ring 5, corner
    d(5, 5) = 100; // ring 0
    d(5, 7) = 50;  // ring 2, never probed with odd r1
    for (const auto& c : max_min_cases) {
        float v = 0;
        ring_max_min(d, 5, 5, c.r1, c.r2, v);
        EXPECT_EQ(v, c.expected) << c.r1 << " .. " << c.r2;
    }
}

TEST(Algorithms_RingIsEmpty, ring_value_sums) {
    int_store d = filled(9, 9, 0);
    set_ring(d, 4, 4, 2, 1);
    int v = 0;
    ring_is_empty(d, 4, 4, 2, v);
    EXPECT_EQ(v, 1000);
    ring_is_empty(d, 4, 4, 3, v);
    EXPECT_EQ(v, 3);
    d(4, 4) = -1;
    ring_is_empty(d, 4, 4, 0, v);
    EXPECT_EQ(v, 1000);

    // The masked form skips background pixels and pixels outside the ROI.
    bool_store b = filled(9, 9, false), r = filled(9, 9, true);
    set_ring(b, 4, 4, 2, true);
    ring_is_empty_masked(d, b, r, 4, 4, 2, v);
    EXPECT_EQ(v, 2);
    b(2, 2) = false;
    ring_is_empty_masked(d, b, r, 4, 4, 2, v);
    EXPECT_EQ(v, 1000);
    r(2, 2) = false;
    ring_is_empty_masked(d, b, r, 4, 4, 2, v);
    EXPECT_EQ(v, 2);
}

TEST(Algorithms_EmptyRingRadius, first_empty_ring_from_start_to_limit_plus_one) {
    int_store d = filled(15, 15, 1);
    int v = 0;
    empty_ring_radius(d, 7, 7, 5, 2, v);
    EXPECT_EQ(v, 1000);
    set_ring(d, 7, 7, 7, 0); // beyond limit + 1
    set_ring(d, 7, 7, 1, 0); // below the start
    empty_ring_radius(d, 7, 7, 5, 2, v);
    EXPECT_EQ(v, 1000);
    set_ring(d, 7, 7, 6, 0);
    empty_ring_radius(d, 7, 7, 5, 2, v);
    EXPECT_EQ(v, 6);
    set_ring(d, 7, 7, 4, 0);
    empty_ring_radius(d, 7, 7, 5, 2, v);
    EXPECT_EQ(v, 4);
    empty_ring_radius(d, 7, 7, 5, 9, v); // start past limit + 1: ring 6 only
    EXPECT_EQ(v, 6);
    empty_ring_radius(d, 7, 7, 5, 0, v);
    EXPECT_EQ(v, 1);

    bool_store b = filled(15, 15, false), r = filled(15, 15, true);
    set_ring(b, 7, 7, 2, true);
    empty_ring_radius_masked(d, b, r, 7, 7, 5, 2, v);
    EXPECT_EQ(v, 2);
}

// Rings that reach past the border count only the ring pixels inside the image,
// like the masked forms, and read nothing outside the store.
TEST(Algorithms_RingProbes, mended_rings_past_the_border_read_only_pixels_inside) {
    struct case_ {
        int nx, ny, x, y, r, expected;
        bool any_inside;
    };
    // The store is 0 but for a 1 in its last pixel.
    const case_ cases[] = {
        {2, 2, 0, 0, 1, 1000, true}, // (1, 0), (0, 1), (1, 1) inside
        {2, 2, 1, 1, 2, 2, false},   {1, 1, 0, 0, 1, 1, false}, {1, 1, 0, 0, 0, 1000, true},
        {0, 0, 0, 0, 3, 3, false},   {1, 5, 0, 2, 1, 1, true},  {1, 5, 0, 2, 2, 1000, true},
        {1, 5, 0, 0, 4, 1000, true}, {1, 5, 0, 0, 5, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.nx << " x " << c.ny << " at " << c.x << ", " << c.y << " r " << c.r);
        int_store d = filled(c.nx, c.ny, 0);
        if (c.nx > 0)
            d(c.nx - 1, c.ny - 1) = 1;
        const bool_store b = filled(c.nx, c.ny, false), r = filled(c.nx, c.ny, true);
        int v = 0, v_masked = 0, radius = 0, radius_masked = 0;
        ring_is_empty(d, c.x, c.y, c.r, v);
        ring_is_empty_masked(d, b, r, c.x, c.y, c.r, v_masked);
        empty_ring_radius(d, c.x, c.y, c.r - 1, c.r, radius); // ring r only
        empty_ring_radius_masked(d, b, r, c.x, c.y, c.r - 1, c.r, radius_masked);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(v_masked, c.expected);
        EXPECT_EQ(radius, c.expected);
        EXPECT_EQ(radius_masked, c.expected);
        const float_store f = filled(c.nx, c.ny, 2.0f);
        float m = 0;
        ring_max_min(f, c.x, c.y, c.r, c.r + 1, m);
        EXPECT_EQ(m, c.any_inside ? 2.0f : -1e30f);
    }
}

} // namespace
