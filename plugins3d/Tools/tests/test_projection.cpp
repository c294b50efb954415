// Markers moved onto the surface: both modes, the hits that are never taken,
// hidden blocks, and the markers that are dropped instead of reading outside a
// store or looping.
#include "tools/marker_projection.h"
#include "tools_fixtures.h"

#include "daxo/messages.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

using namespace tools_test;
using tools::FieldOnMarker;

// Which marker coordinates count as known in a case. x is among them in all four, so the names
// differ in whether y and z are given too.
enum class axes { xyz, xy, xz, x };

// One row of the edge case table: `what` to `normalVisible` describe the input, `result` to
// `message` what must come back. `place` is the marker after the call, so a dropped marker repeats
// its starting point there. A null `message` means that no message may appear.
struct projection_case {
    const char *what;
    int surface; // 0 cube, 1 flat z = 0, 2 flats at z = 0 and 1 facing up, 3 hidden + shown
    marker m;
    axes known;
    double deflection;
    bool normalVisible;
    bool result;
    bool active;
    V place;
    double value;
    const char *message;
};

// The expected values rely on how `flat` fills "Cp": node k of block b holds 10 * b + k. Node 4 at
// (1, 1) therefore has 4 in block 0 and 14 in block 1.
master_t surface(int kind) {
    master_t m;
    switch (kind) {
    case 0:
        m = cube_with_normals(3, 0);
        // "Cp" = 100 on the bottom face, 200 on the top one
        fill(m, "Cp", 0, 100);
        fill(m, "Cp", 1, 200);
        break;
    case 1:
        flat(m, 0, 3, 0, V(0, 0, 1));
        break;
    case 2:
        flat(m, 0, 3, 0, V(0, 0, 1));
        flat(m, 1, 3, 1, V(0, 0, 1));
        break;
    case 3:
        // The hidden plane has the upright normal and the shown one a sideways normal. From (1, 1,
        // 0.1) a line along (1, 0, 0) would never reach z = 1, so the expected hit there needs the
        // direction of the hidden nearest node.
        flat(m, 0, 3, 0, V(0, 0, 1), "off");
        flat(m, 1, 3, 1, V(1, 0, 0));
        break;
    }
    return m;
}

TEST(Projection_FieldOnMarker, edge_cases) {
    shown_families shown;
    // The two "2 above" rows differ in the limit: distance 2 is dropped at deflection 1 and taken
    // at 2, so the limit itself is allowed. In "highest facing face" the point (0.5, 0.5) is
    // equally far from corners 0, 4 and 1, and the value is their mean, 10 + 5 / 3 = 11.67; linear
    // interpolation along the edge from 0 to 4 would give 12.
    const projection_case cases[] = {
        {"inactive stays",
         1,
         {0.3, 0.4, 5, 1, false, 1},
         axes::xyz,
         1,
         true,
         true,
         false,
         V(0.3, 0.4, 5),
         0,
         nullptr},
        {"on a node of the closed body",
         0,
         {0.5, 0.5, 1, 1, true, 1},
         axes::xyz,
         0,
         true,
         true,
         true,
         V(0.5, 0.5, 1),
         200,
         nullptr},
        {"2 above, deflection 1",
         1,
         {1, 1, 2, 1, true, 1},
         axes::xyz,
         1,
         true,
         true,
         false,
         V(1, 1, 2),
         0,
         "Deflextion has small value"},
        {"2 above, deflection 2",
         1,
         {1, 1, 2, 1, true, 1},
         axes::xyz,
         2,
         true,
         true,
         true,
         V(1, 1, 0),
         4,
         nullptr},
        {"x y, from below",
         0,
         {0.5, 0.5, 7, 1, true, 1},
         axes::xy,
         0,
         false,
         true,
         true,
         V(0.5, 0.5, 0),
         100,
         nullptr},
        {"x y, from above",
         0,
         {0.5, 0.5, 7, 1, true, 1},
         axes::xy,
         0,
         true,
         true,
         true,
         V(0.5, 0.5, 1),
         200,
         nullptr},
        {"highest facing face",
         2,
         {0.5, 0.5, 0, 1, true, 1},
         axes::xy,
         0,
         true,
         true,
         true,
         V(0.5, 0.5, 1),
         10 + (0 + 4 + 1) / 3.0,
         nullptr},
        {"faces turned away",
         2,
         {0.5, 0.5, 0, 1, true, 1},
         axes::xy,
         0,
         false,
         true,
         false,
         V(0.5, 0.5, 0),
         0,
         nullptr},
        {"x z from the side",
         0,
         {0.25, 9, 0.5, 1, true, 1},
         axes::xz,
         0,
         true,
         true,
         true,
         V(0.25, 1, 0.5),
         0,
         nullptr},
        {"hidden block counts for the nearest node only",
         3,
         {1, 1, 0.1, 1, true, 1},
         axes::xyz,
         5,
         true,
         true,
         true,
         V(1, 1, 1),
         14,
         nullptr},
        {"one coordinate",
         1,
         {1, 1, 0, 1, true, 1},
         axes::x,
         0,
         true,
         false,
         true,
         V(1, 1, 0),
         0,
         "You have one or less marker coordinates only"},
    };
    for (const projection_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The surface is built anew for every row, so no row depends on the ones before it.
        master_t m = surface(c.surface);
        shown_messages shown_texts;
        marker mk = c.m;
        // Starts at a value that no row expects, so a 0 in the table proves that the call wrote
        // it.
        double value = -1;
        // With axes::x both y and z are unknown, which is the one row where the call returns false
        // and leaves the marker active.
        const bool x = c.known != axes::x || true, y = c.known == axes::xyz || c.known == axes::xy,
                   z = c.known == axes::xyz || c.known == axes::xz;
        EXPECT_EQ(FieldOnMarker(m, "Cp", mk, x, y, z, c.deflection, c.normalVisible, value, true),
                  c.result);
        EXPECT_EQ(mk.active, c.active);
        // Checked for dropped markers as well: they must keep the coordinates they came with,
        // including a z that was passed as unknown.
        EXPECT_EQ(V(mk.x, mk.y, mk.z), c.place) << mk.x << " " << mk.y << " " << mk.z;
        EXPECT_NEAR(value, c.value, 1e-12);
        // The whole list is compared, so a marker dropped because the faces are turned away must
        // be dropped without a message.
        EXPECT_EQ(shown_texts.texts,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST(Projection_next_surface_hit, repeated_points_and_absent_values_are_never_taken) {
    shown_families shown;
    master_t m;
    flat(m, 0, 3, 0, V(0, 0, 1));
    auto &f = *tools::find_scalar(m, "Cp");
    auto &n = *tools::find_vector(m, "$_N");
    // Through node 4, the corner of six triangles: one hit.
    std::vector<V> hits;
    V hit;
    double value;
    // Each call returns one point that is not yet in `hits`. The point has to be added before the
    // next call, otherwise the same one would be found again and the loop would not end.
    while (tools::next_surface_hit(m, f, n, hits, V(1, 1, 3), V(0, 0, -1), hit, value, false))
        hits.push_back(hit);
    EXPECT_EQ(hits, std::vector<V>{V(1, 1, 0)});

    // Every triangle touching node 0 holds an absent value.
    at(m, "Cp", 0, 0) = -1e10;
    // Starts a new search, since points left in the list would be passed over.
    hits.clear();
    // (0.2, 0.1) lies in the triangle of nodes 0, 4 and 1, and one absent corner is enough to rule
    // the triangle out.
    EXPECT_FALSE(
        tools::next_surface_hit(m, f, n, hits, V(0.2, 0.1, 3), V(0, 0, -1), hit, value, false));
    // (1.5, 1.2) lies in the square of nodes 4, 5, 8 and 7, away from node 0, so the absent value
    // does not matter here.
    EXPECT_TRUE(
        tools::next_surface_hit(m, f, n, hits, V(1.5, 1.2, 3), V(0, 0, -1), hit, value, false));
}

// A shown block whose normals or function hold no data (or too little) is
// skipped; the other block is hit.
TEST(Projection_FieldOnMarker, blocks_without_data_are_skipped) {
    shown_families shown;
    master_t m;
    flat(m, 0, 3, 0, V(0, 0, 1));
    flat(m, 1, 3, 1, V(0, 0, 1));
    flat(m, 2, 3, 2, V(0, 0, 1));
    // Leaves block 2 with two normals for its nine nodes, so a check for a missing store alone
    // would not catch it.
    static_cast<vector_field *>(m.find_field("$_N"))->set_block(2, 2);
    // Block 1 keeps its normals but loses its "Cp" data, the other way a block can be unusable.
    static_cast<scalar_field *>(m.find_field("Cp"))->free_block(1);
    marker mk{0.5, 0.5, 0, 1, true, 1};
    double value = 0;
    EXPECT_TRUE(FieldOnMarker(m, "Cp", mk, true, true, false, 0, true, value, true));
    EXPECT_TRUE(mk.active);
    // Seen from above, the planes at z = 2 and z = 1 would come first; landing on z = 0 shows that
    // both were skipped.
    EXPECT_EQ(mk.z, 0);

    // A "$_N" of flags counts as absent.
    master_t wrong;
    flat(wrong, 0, 3, 0, V(0, 0, 1));
    // The real normals give up their name first, so that the flag field is the one that answers to
    // "$_N".
    wrong.find_field("$_N")->set_name("normals");
    wrong.add_bool_field()->set_name("$_N");
    shown_messages texts;
    EXPECT_FALSE(FieldOnMarker(wrong, "Cp", mk, true, true, true, 1, true, value, true));
    EXPECT_EQ(texts.texts, std::vector<std::string>{"Specified field is absent"});
}

TEST(Projection_FieldOnMarker, zero_normal_and_nan_coordinates_drop_the_marker) {
    shown_families shown;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    master_t m;
    // A zero normal on the lower plane: the marker at z = 0.5 is 0.5 from it and 4.5 from the
    // upper one, so its nearest node offers no direction to move along.
    flat(m, 0, 3, 0, V(0, 0, 0));
    flat(m, 1, 3, 5, V(0, 0, 1));
    // `z` tells whether the third coordinate is known, so a NaN is tried in both the three and the
    // two coordinate mode.
    const struct {
        marker m;
        bool z;
    } cases[] = {{{1, 1, 0.5, 1, true, 1}, true},
                 {{nan, 1, 4, 1, true, 1}, true},
                 {{1, nan, 0, 1, true, 1}, false}};
    for (const auto &c : cases) {
        marker mk = c.m;
        shown_messages texts;
        double value = 1;
        // The deflection of 100 is far above the distances here, so it cannot be the reason for
        // the drop. A dropped marker still gives true; false is for a call that cannot work at
        // all.
        EXPECT_TRUE(FieldOnMarker(m, "Cp", mk, true, true, c.z, 100, true, value, true));
        EXPECT_FALSE(mk.active);
        // `value` went in as 1, so the call has to clear it for a dropped marker.
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(texts.texts.empty());
    }
}

} // namespace

namespace {

// Random "Cp" on blocks 0 and 1, every `gap`-th node absent, and one normal
// per block tilted up to `tilt`.
void random_data(master_t &m, std::mt19937 &random, int gap, double tilt) {
    std::uniform_real_distribution<double> u(-1, 1);
    // Blocks beyond the first two keep what the caller gave them. "Cp" is looked up by name below,
    // so the callers add their `flat` block, which brings that function, before they come here.
    for (int b = 0; b < 2; ++b) {
        std::vector<double> values;
        // With gap 7 the absent nodes are 3, 10, 17 and so on; with gap 11 they are 5, 16, 27.
        for (int k = 0; k < m.nodes_number(b); ++k)
            values.push_back(k % gap == gap / 2 ? -1e10 : u(random));
        set_values(m, m.field_index("Cp"), b, values);
        set_normals(m, b, V(tilt * u(random), tilt * u(random), 1));
    }
}

// The indexed search against the plain one on random bumpy surfaces of odd
// sizes, lines through nodes, edges and open points, from every side.
TEST(Projection_collect_surface_hits, equals_the_plain_scan) {
    shown_families shown;
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-1, 1);
    int total = 0;
    for (int round = 0; round < 6; ++round) {
        master_t m;
        // From 5 by 4 nodes in the first round to 10 by 14 in the last.
        const int ni = 5 + round, nj = 4 + 2 * round;
        plane(m, 0, ni, nj, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
        for (int k = 0; k < ni * nj; ++k)
            m.nodes[0].data[k].z = 0.3 * u(random);
        // A single large quadrilateral above the bumpy plane. Its corner heights 1, 1.2, 0.8 and 1
        // do not lie in one plane, so its triangles are tilted differently.
        elements<4>(m, 1, {V(0, 0, 1), V(3, 0, 1.2), V(3, 3, 0.8), V(0, 3, 1)}, {{0, 1, 2, 3}});
        // The lower plane is hidden in odd rounds, so both searches must agree on which blocks to
        // leave out.
        flat(m, 2, 4, -1, V(0, 0, 1), round % 2 ? "off" : "");
        random_data(m, random, 7, 1);
        auto &f = *tools::find_scalar(m, "Cp");
        auto &n = *tools::find_vector(m, "$_N");
        for (int line = 0; line < 40; ++line) {
            V point(u(random) * 3 + 2, u(random) * 3 + 2, u(random));
            // Every fourth line starts on a node, where several triangles share the hit, and the
            // next one on the middle of the edge between nodes 0 and 1. These are the places where
            // repeated points arise.
            if (line % 4 == 0)
                point = m.nodes[0].data[line % (ni * nj)];
            if (line % 4 == 1)
                point = (m.nodes[0].data[0] + m.nodes[0].data[1]) * 0.5;
            // Every third line is vertical, by turns downwards and upwards; the others take a
            // random direction that is not of unit length in general.
            const V direction =
                line % 3 == 0 ? V(0, 0, line % 2 ? 1 : -1) : V(u(random), u(random), u(random));
            for (bool facing : {false, true}) {
                std::vector<V> plain, indexed;
                std::vector<double> plain_values, indexed_values;
                V hit;
                double value;
                while (
                    tools::next_surface_hit(m, f, n, plain, point, direction, hit, value, facing)) {
                    plain.push_back(hit);
                    plain_values.push_back(value);
                }
                tools::collect_surface_hits(m, f, n, point, direction, facing, indexed,
                                            indexed_values);
                // The lists are compared in order, so the indexed search must return the hits in
                // the sequence of the plain one, not just the same set.
                EXPECT_EQ(indexed, plain);
                EXPECT_EQ(indexed_values, plain_values);
                total += int(plain.size());
            }
        }
    }
    std::printf("hits compared: %d\n", total);
    // Keeps the test from passing on empty lists alone.
    EXPECT_GT(total, 100);
}

} // namespace

namespace {

// Markers projected through the run's surface index and one by one through
// the plain scans: the same places, values and flags, on random surfaces with
// hidden blocks, absent values and markers of both modes.
TEST(Projection_surface_index, gives_what_the_plain_scans_give) {
    shown_families shown;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(-1, 1);
    int taken = 0;
    for (int round = 0; round < 4; ++round) {
        master_t m;
        const int ni = 37 + round, nj = 29 + 3 * round;
        plane(m, 0, ni, nj, V(0, 0, 0), V(0.1, 0, 0), V(0, 0.1, 0));
        for (int k = 0; k < ni * nj; ++k)
            m.nodes[0].data[k].z = 0.2 * std::sin(0.3 * k) + 0.05 * u(random);
        std::vector<V> nodes;
        std::vector<std::array<int, 3>> tris;
        // A strip of 58 triangles over 60 random points. Neighbours share two nodes and the pieces
        // lie across each other, so one line can meet many of them.
        for (int k = 0; k < 60; ++k)
            nodes.push_back(V(2 * u(random) + 2, 2 * u(random) + 1.5, 1 + 0.2 * u(random)));
        for (int k = 0; k + 2 < 60; ++k)
            tris.push_back({k, k + 1, k + 2});
        elements<3>(m, 1, nodes, tris);
        flat(m, 2, 9, -0.5, V(0, 0, 1), "off");
        random_data(m, random, 11, 0.2);
        auto &f = *tools::find_scalar(m, "Cp");
        auto &n = *tools::find_vector(m, "$_N");
        // Built after the nodes, values and normals are complete, then used for all 120 markers of
        // the round.
        const tools::surface_index index(m, f, n);
        for (int k = 0; k < 120; ++k) {
            marker plain{2 * u(random) + 2, 2 * u(random) + 1.5, u(random), 1, true, k};
            // Every fifth marker sits exactly on a node, by turns of the bumpy plane and of the
            // hidden block, so the nearest node is also tested at distance zero and on a block
            // that cannot be hit.
            if (k % 5 == 0) {
                const V &p = m.nodes[k % 2 ? 0 : 2].data[k % 50];
                plain.x = p.x, plain.y = p.y, plain.z = p.z;
            }
            const bool three = k % 3 != 0, visible = k % 2 == 0;
            // Copied before the first call, because that call moves `plain`.
            marker indexed = plain;
            double a = 0, b = 0;
            const bool ra =
                FieldOnMarker(m, "Cp", plain, true, true, three, 0.3, visible, a, false);
            const bool rb =
                FieldOnMarker(m, "Cp", indexed, true, true, three, 0.3, visible, b, false, &index);
            EXPECT_EQ(ra, rb);
            EXPECT_EQ(plain.active, indexed.active) << k;
            EXPECT_EQ(V(plain.x, plain.y, plain.z), V(indexed.x, indexed.y, indexed.z)) << k;
            // Compared without a tolerance: both ways must end on the same triangle with the same
            // arithmetic.
            EXPECT_EQ(a, b) << k;
            taken += plain.active;
        }
    }
    std::printf("markers taken: %d of 480\n", taken);
    // Most of the checks would also hold if every marker were dropped, so a fair number must be
    // taken.
    EXPECT_GT(taken, 100);
}

} // namespace
