/*
 * Checks that clear_markers_stats zeroes every byte of the struct and returns the same object, and
 * pins the offsets of two fields.
 */
#include "algorithms/markers_stats.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

TEST(Algorithms_MarkersStats, clearing_zeroes_every_field) {
    markers_stats s{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(s.min_intensity, 1.0f);
    EXPECT_EQ(&clear_markers_stats(s), &s);
    unsigned char bytes[sizeof s];
    std::memcpy(bytes, &s, sizeof s);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0);
    // The offsets are 52 and 76 bytes, counted in four-byte fields.
    EXPECT_EQ(offsetof(markers_stats, positive), std::size_t(4 * 13));
    EXPECT_EQ(offsetof(markers_stats, min_intensity), std::size_t(4 * 19));
}

} // namespace
