/*
 * Checks the corner ring and its cursor, the point arithmetic, the triangulation built on both,
 * and two small helpers for surface blocks and facet colours. A ring holds indices into a separate
 * list of points, and the triangulator appends index triples that `text_of` turns into text for
 * comparison. The failure tests also pin the source name, line, message and code that an error
 * carries, so moving a throwing line in the tested sources means changing the numbers here.
 */
#include "api_convert/polygon_triangulation.h"
#include "api_convert/surface_blocks.h"
#include "api_convert/surface_facets.h"

#include "varnok_test/expect_error.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using varnok_test::throws;

// Writes the triangles without a separator between them, so {0,1,2} followed by {0,2,3} gives "(0
// 1 2)(0 2 3)". Order and starting corner both count in the comparison.
std::string text_of(const std::vector<zTriangle> &triangles) {
    std::string out;
    for (const zTriangle &t : triangles)
        for (std::size_t k = 0; k < 3; ++k) {
            out += k ? ' ' : '(';
            out += std::to_string(t.corners[k]);
            out += k == 2 ? ")" : "";
        }
    return out;
}

TEST(ZPolygon_Operations, index_errors_at_their_lines) {
    struct Case {
        const char *name;
        std::function<void()> call;
        int line;
    };
    const Case cases[] = {
        {"construct a reversed range", [] { zPolygon(5, 4); }, 18},
        {"append a reversed range", [] { zPolygon().append_range(3, 2); }, 33},
        {"reset an empty ring", [] { zPolygon().reset(); }, 50},
        {"seek a value the ring lacks", [] { zPolygon(0, 3).seek(7); }, 59},
        {"next on an empty ring", [] { zPolygon().next(); }, 66},
        {"previous on an empty ring", [] { zPolygon().previous(); }, 77},
        {"current on an empty ring", [] { zPolygon().current(); }, 86},
        {"advance on an empty ring", [] { zPolygon().advance(); }, 95},
        {"step back on an empty ring", [] { zPolygon().step_back(); }, 107},
        {"current after clear",
         [] {
             // Clearing must drop the cursor along with the entries: `current` then fails at the
             // same line as on a ring that was never filled.
             zPolygon p(0, 3);
             p.clear();
             p.current();
         },
         86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(throws<qor::IndexError>(c.call, "zSTLReader", c.line, "Index error!", 1));
    }
}

TEST(ZPolygon_Operations, the_cursor_walks_the_closed_ring) {
    EXPECT_EQ(zPolygon().cursor(), zPolygon::none);
    // A range is half open, so 4 to 4 is empty and valid, while a reversed one throws.
    EXPECT_EQ(zPolygon(4, 4).cursor(), zPolygon::none);
    zPolygon p(10, 13); // 10 11 12
    EXPECT_EQ(p.cursor(), 0u);
    // `previous` and `next` only look: the cursor stays at 0, so `step_back` below still wraps to
    // 12 at position 2.
    EXPECT_EQ(p.previous(), 12u);
    EXPECT_EQ(p.next(), 11u);
    EXPECT_EQ(p.step_back(), 12u);
    EXPECT_EQ(p.cursor(), 2u);
    EXPECT_EQ(p.advance(), 10u);
    p.seek(11);
    EXPECT_EQ(p.current(), 11u);
    // Appending also puts the cursor back at the first entry; `seek(11)` had left it at 1.
    p.push_back(10); // 10 11 12 10: seek takes the first
    EXPECT_EQ(p.cursor(), 0u);
    p.seek(10);
    EXPECT_EQ(p.cursor(), 0u);
    p.shift(5);
    EXPECT_EQ(p.entries(), (std::vector<std::uint64_t>{15, 16, 17, 15}));
    // With the flag set the offset is subtracted: 15 16 17 15 becomes 0 1 2 0.
    p.shift(15, true);
    EXPECT_EQ(p.entries(), (std::vector<std::uint64_t>{0, 1, 2, 0}));
    p.clear();
    EXPECT_EQ(p.cursor(), zPolygon::none);
    // Appending nothing to an empty ring must not create a cursor; the first real entries place it
    // at 0.
    p.append_range(2, 2);
    EXPECT_EQ(p.cursor(), zPolygon::none);
    p.append_range(2, 4);
    EXPECT_EQ(p.cursor(), 0u);
    EXPECT_EQ(p.size(), 2u);
}

TEST(ZPoint_Scaled, a_factor_that_is_not_finite_fails) {
    const zPoint p{1, -2, 3};
    const zPoint q = p.scaled(2);
    EXPECT_EQ(q.x, 2);
    EXPECT_EQ(q.z, 6);
    EXPECT_TRUE(throws<qor::InfinityError>([&] { p.scaled(INFINITY); }, "zTriangulator", 31,
                                           "Infinity Error", 6));
    EXPECT_TRUE(throws<qor::InfinityError>([&] { p.scaled(NAN); }, "zTriangulator", 31,
                                           "Infinity Error", 6));
    // The cross product is (0, 0, 6), which scaled by 1/6 gives (0, 0, 1).
    const zPoint n = zPoint::unit_normal({2, 0, 0}, {0, 3, 0});
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, 1);
    // Parallel vectors have a zero cross product that no finite factor brings to length one, so
    // the error comes from the same line as in `scaled`.
    EXPECT_TRUE(throws<qor::InfinityError>(
        [] {
            zPoint::unit_normal({1, 1, 1}, {2, 2, 2});
        },
        "zTriangulator", 31, "Infinity Error", 6));
}

TEST(ZTriangulator_Triangulate, rings_of_points) {
    struct Case {
        const char *name;
        std::vector<zPoint> points;
        const char *triangles;
    };
    // A ring of n corners gives n - 2 triangles, fanned from its widest corner. In the five-corner
    // case corner 2 has about 127 degrees, corners 1 and 3 about 117 and the others 90, so each
    // triangle starts with 2.
    const Case cases[] = {
        {"triangle in ring order", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "(0 1 2)"},
        // The third corner lies almost on the line between its neighbours.
        {"nearly triangular four corners",
         {{0, 0, 0}, {2, 0, 0}, {1.0, 1.0 - 1e-6, 0}, {0, 2, 0}},
         "(2 3 0)(2 0 1)"},
        {"square: the first of equal corners",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         "(0 1 2)(0 2 3)"},
        {"five corners from the widest",
         {{0, 0, 0}, {2, 0, 0}, {2.5, 1, 0}, {2, 2, 0}, {0, 2, 0}},
         "(2 3 4)(2 4 0)(2 0 1)"},
        // A zero edge at the first corner: its choice stands.
        {"first corner at a zero edge",
         {{0, 0, 0}, {0, 0, 0}, {2, 1, 0}, {1, 3, 0}},
         "(0 1 2)(0 2 3)"},
        // A zero edge elsewhere: those corners are never taken.
        {"zero edge later", {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {2, 0.1, 0}}, "(3 0 1)(3 1 2)"},
    };
    const zTriangulator cut;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zPolygon ring(0, c.points.size());
        std::vector<zTriangle> out;
        cut.triangulate(ring, c.points, out);
        EXPECT_EQ(text_of(out), c.triangles);
    }
}

TEST(ZTriangulator_Triangulate, short_rings_fail) {
    // Three points are enough for either ring below, so only the ring's length can cause the
    // failure.
    const std::vector<zPoint> points(3);
    const zTriangulator cut;
    std::vector<zTriangle> out;
    for (std::uint64_t n : {1, 2}) {
        zPolygon ring(0, n);
        EXPECT_TRUE(throws<qor::AlgoError>([&] { cut.triangulate(ring, points, out); },
                                           "zSTLReader", 170, "Algorithm error!", 9));
    }
    // An empty ring fails earlier and differently, with the error that `reset` gives in the first
    // test.
    zPolygon empty;
    EXPECT_TRUE(throws<qor::IndexError>([&] { cut.triangulate(empty, points, out); }, "zSTLReader",
                                        50, "Index error!", 1));
    EXPECT_TRUE(out.empty());
}

TEST(ZTriangulator_Fan, lists_of_rings) {
    const std::vector<zPoint> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}};
    // The second ring is 1 2 3 4; its corner 2 has a right angle and the others less than 40
    // degrees, so the fan starts there.
    std::vector<zPolygon> rings = {zPolygon(0, 3), zPolygon(1, 5)};
    const zTriangulator cut;
    std::vector<zTriangle> out;
    cut.triangulate(rings, points, out);
    EXPECT_EQ(text_of(out), "(0 1 2)(2 3 4)(2 4 1)");
    out.clear();
    // `fan_all` starts at the given corner even in a three-corner ring, which `triangulate` leaves
    // in ring order.
    cut.fan_all(rings, 2, out);
    EXPECT_EQ(text_of(out), "(2 0 1)(2 3 4)(2 4 1)");
}

TEST(SurfaceBlocks_FitsBlock, counts_up_to_int) {
    // The largest int still fits; one more fails in either argument.
    EXPECT_TRUE(fits_block(2147483647u, 2147483647u));
    EXPECT_FALSE(fits_block(2147483648u, 1));
    EXPECT_FALSE(fits_block(3, 2147483648u));
}

TEST(SurfaceFacets_CycleColour, eight_entries_from_the_block_after) {
    // Entry b shows the bits of (b + 1) mod 8 as red, green and blue, with a set red bit giving
    // the 9 passed in. For b = 4 the code is 5, binary 101, hence "9 0 1"; b = 7 wraps to 0.
    const char *expected[] = {"0 0 1", "0 1 0", "0 1 1", "9 0 0", "9 0 1",
                              "9 1 0", "9 1 1", "0 0 0", "0 0 1"};
    for (int b = 0; b < 9; ++b) {
        const surface_colour c = cycle_colour(b, 9);
        EXPECT_EQ(std::to_string(int(c.red)) + " " + std::to_string(int(c.green)) + " " +
                      std::to_string(int(c.blue)),
                  expected[b])
            << b;
    }
}

} // namespace
