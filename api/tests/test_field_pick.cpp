/*
 * Checks picking along a line: which block boxes and blocks it meets, which blocks a pick selects,
 * which node is nearest within a tolerance, and what field value is interpolated at the nearest
 * hit. Hits are measured by t, which runs from 0 at the first point of the line to 1 at the
 * second, so the direction of the line decides which hit is nearest. A fixture sets up a visible
 * and a hidden family, and blocks of the hidden one are expected to be passed over. Many cases are
 * tables of small planes and triangles whose results can be worked out by hand.
 */
#include "api/field_pick.h"
#include "api/field_selection.h"
#include "field_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace field_fixture;
using qor::Line3;

// Unit steps, so the planes built from them have their nodes at whole coordinates and a position
// is easily turned into a node index.
const V ex(1, 0, 0), ey(0, 1, 0);

// A vertical ray from z = +2 down to z = -2 through (x, y).
Line3 down(double x, double y) { return Line3(V(x, y, 2), V(x, y, -2)); }

// GoogleTest builds a new fixture for each test, so the guard sets the two families anew before
// each body runs.
class Api_FieldPick : public ::testing::Test {
protected:
    families_guard families{{"*Base*", true}, {"hidden", false}};
};

struct box_case {
    const char* what;
    std::vector<V> nodes; // a structured n x 1 block
    Line3 line;
    bool hit;
};

TEST_F(Api_FieldPick, block_box_hit_through_the_faces) {
    // The first box has no thickness in z, the second extends along x only, and the third is the
    // unit cube, since its nodes reach 0 and 1 on each axis. A box with extent along one axis
    // alone is expected to be missed even by a line that crosses it.
    const std::vector<V> flat = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0), V(2, 2, 0)};
    const std::vector<V> straight = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)};
    const std::vector<V> twisted = {V(0, 0, 0), V(1, 0, 1), V(0, 1, 1), V(1, 1, 0)};
    const box_case cases[] = {
        {"flat block, through its z faces", flat, down(1, 1), true},
        {"flat block, segment far short of it: the line counts",
         flat, Line3(V(1, 1, 10), V(1, 1, 9)), true},
        {"flat block, beside it", flat, down(5, 5), false},
        {"nodes on a line, across it", straight, down(1, 0), false},
        {"nodes on a line, sideways", straight, Line3(V(1, -1, 0), V(1, 1, 0)), false},
        {"solid box, through its x faces", twisted, Line3(V(-1, 0.5, 0.5), V(2, 0.5, 0.5)), true},
        {"solid box, beside it", twisted, Line3(V(-1, 1.5, 0.5), V(2, 1.5, 0.5)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master_t m;
        // Only nodes are set and no topology, because the box test works from the coordinates
        // alone. The array must have its size before the copy below.
        m.set_nodes_number(0, int(c.nodes.size()));
        std::copy(c.nodes.begin(), c.nodes.end(), m.nodes[0].data);
        EXPECT_EQ(qor::block_box_hit(m, 0, c.line), c.hit);
    }
}

TEST_F(Api_FieldPick, intersect_ray_counts_hits_strictly_inside_the_segment) {
    master_t m;
    plane(m, 0, 3, 3, V(0, 0, 0), ex, ey);            // z = 0
    plane(m, 1, 3, 3, V(0, 0, 1), ex, ey);            // z = 1
    plane(m, 2, 3, 3, V(0, 0, 0.5), ex, ey, "hidden"); // never hit
    elements<4>(m, 3, {V(0, 0, -1), V(2, 0, -1), V(2, 2, -1), V(0, 2, -1)}, {{0, 1, 2, 3}});
    // The second triangle names node 9 in a block of three nodes. It must be passed over, so block
    // 4 appears once in the result.
    elements<3>(m, 4, {V(0, 0, -1.5), V(2, 0, -1.5), V(0, 2, -1.5)}, {{0, 1, 2}, {0, 1, 9}});

    std::vector<int> blocks = {7};
    std::vector<double> t = {0.9};
    ASSERT_TRUE(m.intersect_ray(down(0.5, 0.25), blocks, t));
    EXPECT_EQ(blocks, (std::vector<int>{7, 0, 1, 3, 4})); // appended, in block order
    ASSERT_EQ(t.size(), 5u);
    // The ray runs from z = 2 to z = -2, so t = (2 - z) / 4: z = 0 gives 0.5, z = 1 gives 0.25, z
    // = -1 gives 0.75 and z = -1.5 gives 0.875. The hits are not sorted by t, so a caller that
    // wants the nearest has to search.
    EXPECT_DOUBLE_EQ(t[1], 0.5);
    EXPECT_DOUBLE_EQ(t[2], 0.25);
    EXPECT_DOUBLE_EQ(t[3], 0.75);
    EXPECT_DOUBLE_EQ(t[4], 0.875);

    for (const Line3& ends : {Line3(V(0.5, 0.5, 0), V(0.5, 0.5, -1)),   // t = 0 on block 0
                              Line3(V(0.5, 0.5, 3), V(0.5, 0.5, 1))}) { // t = 1 on block 1
        std::vector<int> b;
        std::vector<double> p;
        m.intersect_ray(ends, b, p);
        // The first segment starts on block 0 and the second ends on block 1, so the z of the
        // first point tells which block must be absent from the hits.
        EXPECT_EQ(std::count(b.begin(), b.end(), ends.p0.z == 0 ? 0 : 1), 0);
    }
    std::vector<int> none;
    std::vector<double> p;
    EXPECT_FALSE(m.intersect_ray(down(7, 7), none, p));
    EXPECT_TRUE(none.empty());
}

TEST_F(Api_FieldPick, pick_blocks_nearest_or_every_hit) {
    master_t m;
    plane(m, 0, 2, 2, V(0, 0, 0), ex, ey);
    plane(m, 1, 2, 2, V(0, 0, 1), ex, ey);
    plane(m, 2, 2, 2, V(0, 0, 1), ex, ey); // the same place as block 1
    add_selection(m);

    // With the third argument true only the nearest hit is taken, with false each block hit; the
    // fourth is the selection state written to the blocks taken.
    qor::pick_blocks(m, down(5, 5), true, true); // no hit: nothing
    EXPECT_EQ(qor::selection_state(m), 0);

    qor::pick_blocks(m, down(0.3, 0.6), true, true); // blocks 1 and 2 at equal t: the later
    EXPECT_EQ(qor::block_selection_state(m, 0), 0);
    EXPECT_EQ(qor::block_selection_state(m, 1), 0);
    EXPECT_EQ(qor::block_selection_state(m, 2), 1);

    qor::pick_blocks(m, down(0.3, 0.6), false, true); // every block hit
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(qor::block_selection_state(m, b), 1);
    // Seen from below the order turns round: t is 0.5 at z = 0 and 0.75 at z = 1. Block 0 is now
    // nearest and is cleared, while the others stay selected.
    qor::pick_blocks(m, Line3(V(0.3, 0.6, -2), V(0.3, 0.6, 2)), true, false); // from below
    EXPECT_EQ(qor::block_selection_state(m, 0), 0);
    EXPECT_EQ(qor::block_selection_state(m, 1), 1);

    master_t bare; // without flags: only a hit reaches the selection
    plane(bare, 0, 2, 2, V(), ex, ey);
    qor::pick_blocks(bare, down(5, 5), false, true);
    expect_error<qor::IndexError>([&] { qor::pick_blocks(bare, down(0.5, 0.5), false, true); },
                                  "field_selection", 30);
}

TEST_F(Api_FieldPick, nearest_node_within_the_tolerance) {
    master_t m;
    plane(m, 0, 3, 3, V(0, 0, 0), ex, ey);
    plane(m, 1, 1, 1, V(1.1, 1, 0), ex, ey, "hidden"); // on the ray, hidden

    struct node_case {
        const char* what;
        Line3 line;
        double tolerance;
        bool facing;
        // Expected node index, or -1 if none is found; the block is then expected to be -1 as
        // well.
        int node;
    };
    // Runs along the default normal (0, 0, 1) and not against it, so the nodes count as facing
    // away from the viewer.
    const Line3 up(V(1.1, 1, -2), V(1.1, 1, 2));
    // Node 4 at (1, 1) is about 0.1 from the ray, which a tolerance of 0.5 admits and one of 0.1
    // does not. In the tie, nodes 0 and 1 are both 0.5 away. The last segment touches node 4 but
    // has no direction, so it finds nothing.
    const node_case cases[] = {
        {"nearest", down(1.1, 1), 0.5, false, 4},
        {"nothing close enough", down(1.1, 1), 0.1, false, -1},
        {"first node wins a tie", down(0.5, 0), 1, false, 0},
        {"facing, default normal toward the viewer", down(1.1, 1), 0.5, true, 4},
        {"facing, default normal away: every node rejected", up, 5, true, -1},
        {"facing, z of the direction 0", Line3(V(1.1, -5, 0), V(1.1, 5, 0)), 5, true, -1},
        {"zero-length segment", Line3(V(1, 1, 1), V(1, 1, 1)), 5, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start values that are no valid answer here, which shows that both outputs are set to -1
        // when nothing is found.
        int block = 9, node = 9;
        EXPECT_EQ(m.nearest_node(c.tolerance, c.line, block, node, c.facing), c.node >= 0);
        EXPECT_EQ(node, c.node);
        EXPECT_EQ(block, c.node >= 0 ? 0 : -1);
    }

    // With normals, a node facing away is passed over for the next nearest.
    m.compute_normals();
    auto* normals = static_cast<vector_field*>(m.find_field("$_N"));
    // Turns node 4 away from a downward ray. The next nearest is node 5 at (2, 1), 0.9 away, ahead
    // of nodes 1 and 7 at about 1.005; the tolerance of 1.2 admits them.
    normals->blocks[0].data[4] = V(0, 0, -1);
    int block = 9, node = 9;
    ASSERT_TRUE(m.nearest_node(1.2, down(1.1, 1), block, node, true));
    EXPECT_EQ(node, 5);
    ASSERT_TRUE(m.nearest_node(1.2, down(1.1, 1), block, node, false));
    EXPECT_EQ(node, 4);
    ASSERT_TRUE(m.nearest_node(1.2, up, block, node, true)); // (0, 0, -1) faces upward rays
    EXPECT_EQ(node, 4);
}

// The default normal (0, 0, 1) is used in two situations: there is no field $_N, or the field has
// no values on the block asked for.
TEST_F(Api_FieldPick, node_normal_falls_back_to_z) {
    master_t m;
    plane(m, 0, 2, 1, V(), ex, ey);
    plane(m, 1, 2, 1, V(), ex, ey);
    EXPECT_EQ(qor::node_normal(m, 0, 1), V(0, 0, 1));
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(0, 0);
    static_cast<vector_field*>(m.fields[0])->blocks[0].data[1] = V(1, 0, 0);
    EXPECT_EQ(qor::node_normal(m, 0, 1), V(1, 0, 0));
    EXPECT_EQ(qor::node_normal(m, 1, 1), V(0, 0, 1)); // no data on block 1
}

// A triangle (0,0,0), (1,0,0), (0,1,0) at height z with values a, b, c.
void triangle_block(master_t& m, int b, double z, int k, std::vector<double> values,
                    const std::string& family = "") {
    // With an empty list the block gets no data at all for field k, which is a different case from
    // data that holds undefined values.
    elements<3>(m, b, {V(0, 0, z), V(1, 0, z), V(0, 1, z)}, {{0, 1, 2}}, family);
    if (!values.empty())
        set_values(m, k, b, values);
}

TEST_F(Api_FieldPick, pick_value_interpolates_the_nearest_hit) {
    struct value_case {
        const char* what;
        std::vector<double> top;    // values at z = 0; empty: no data there
        std::vector<double> bottom; // values at z = -1
        // If true, a hit with an undefined corner is passed over in favour of the next one along
        // the ray.
        bool skip;
        bool found;
        // The two triangles lie at z = 0 and z = -1, so z tells which of them supplied the value.
        double z, value;
    };
    // At (0.25, 0.25) the corners weigh 0.5, 0.25 and 0.25, so 1, 2, 3 give 0.5 + 0.5 + 0.75 =
    // 1.75 and 4, 5, 6 give 4.75. Corner values of -9e9 and -8.5e9 count as undefined, and a hit
    // on such a triangle yields -1e10 unless it is skipped.
    const value_case cases[] = {
        {"nearest hit", {1, 2, 3}, {7, 7, 7}, false, true, 0, 1.75},
        {"corners equal within 1e-15", {5, 5 + 1e-15 / 2, 5}, {7, 7, 7}, false, true, 0, 5},
        {"undefined corner", {1, -9e9, 3}, {7, 7, 7}, false, true, 0, -1e10},
        {"undefined corner skipped", {1, -9e9, 3}, {4, 5, 6}, true, true, -1, 4.75},
        {"every hit undefined, skipped", {1, -9e9, 3}, {-8.5e9, 1, 1}, true, false, 0, 0},
        {"corners 0, -1, -2", {0, -1, -2}, {7, 7, 7}, false, true, 0, -0.75},
        {"a visible block without data", {1, 2, 3}, {}, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master_t m;
        const int k = add_scalar(m, "p");
        triangle_block(m, 0, 0, k, c.top);
        // Placed away from the ray, so it is not hit. It is visible and has no data for the field,
        // and that alone makes the pick fail, although block 0 would give a value.
        if (c.bottom.empty())
            elements<3>(m, 1, {V(5, 5, -1), V(6, 5, -1), V(5, 6, -1)}, {{0, 1, 2}});
        else
            triangle_block(m, 1, -1, k, c.bottom);
        triangle_block(m, 2, 0.5, k, {}, "hidden"); // hidden: neither hit nor asked for data
        V point(9, 9, 9);
        double value = 99;
        EXPECT_EQ(m.pick_value("p", down(0.25, 0.25), 0, point, value, c.skip), c.found);
        if (!c.found) {
            // A failed pick must leave the caller's value untouched.
            EXPECT_EQ(value, 99);
            continue;
        }
        EXPECT_EQ(point, V(0.25, 0.25, c.z));
        EXPECT_NEAR(value, c.value, 1e-12);
    }
}

TEST_F(Api_FieldPick, pick_value_on_structured_cells_and_its_refusals) {
    master_t m;
    const int k = add_scalar(m, "p");
    plane(m, 0, 2, 2, V(0, 0, 0), ex, ey); // nodes (0,0) (1,0) (0,1) (1,1)
    // The values fit 10 x + 20 y at all four nodes, so both triangles share one formula: (0.75,
    // 0.25) gives 7.5 + 5 = 12.5 and (0.25, 0.75) gives 2.5 + 15 = 17.5.
    set_values(m, k, 0, {0, 10, 20, 30});
    V point;
    double value = 0;
    // First triangle (0,0) (1,0) (1,1): value 10 x + 20 y.
    ASSERT_TRUE(m.pick_value("p", down(0.75, 0.25), 0, point, value, false));
    EXPECT_NEAR(value, 12.5, 1e-12);
    // Second triangle (0,0) (1,1) (0,1).
    ASSERT_TRUE(m.pick_value("p", down(0.25, 0.75), 0, point, value, false));
    EXPECT_NEAR(value, 17.5, 1e-12);

    // An undefined corner of the first triangle marks the cell: its second
    // triangle is not tested at all.
    static_cast<scalar_field*>(m.fields[0])->blocks[0].data[1] = -9e9;
    EXPECT_FALSE(m.pick_value("p", down(0.25, 0.75), 0, point, value, false));
    ASSERT_TRUE(m.pick_value("p", down(0.75, 0.25), 0, point, value, false));
    EXPECT_EQ(value, -1e10);
    // With skipping, the undefined hit is dropped, and as no other block lies behind it the pick
    // fails.
    EXPECT_FALSE(m.pick_value("p", down(0.75, 0.25), 0, point, value, true));

    // The three refusals below are an unknown field, a ray that misses and a master without
    // fields. Checking these start values once at the end shows that none of them wrote to the
    // outputs.
    point = V(9, 9, 9);
    value = 99;
    EXPECT_FALSE(m.pick_value("q", down(0.75, 0.25), 0, point, value, false));
    EXPECT_FALSE(m.pick_value("p", down(5, 5), 0, point, value, false));
    master_t no_fields;
    plane(no_fields, 0, 2, 2, V(), ex, ey);
    EXPECT_FALSE(no_fields.pick_value("p", down(0.5, 0.5), 0, point, value, false));
    EXPECT_EQ(point, V(9, 9, 9));
    EXPECT_EQ(value, 99);
}

// A missing field, missing data and a field of another type all give 0, so a caller cannot tell
// them from a stored 0.
TEST_F(Api_FieldPick, value_at_reads_a_double_field_or_gives_0) {
    master_t m;
    plane(m, 0, 2, 1, V(), ex, ey);
    plane(m, 1, 2, 1, V(), ex, ey);
    const int k = add_scalar(m, "p");
    set_values(m, k, 0, {3.5, -4});
    // This field has data on block 0, so the 0 expected for it below comes from its type and not
    // from missing values.
    m.add_bool_field()->set_name("flags");
    m.allocate_field_block(1, 0);
    EXPECT_EQ(qor::value_at(m, 0, 1, "p"), -4);
    EXPECT_EQ(qor::value_at(m, 1, 1, "p"), 0); // no data on block 1
    EXPECT_EQ(qor::value_at(m, 0, 1, "nope"), 0);
    EXPECT_EQ(qor::value_at(m, 0, 1, "flags"), 0);
}

TEST_F(Api_FieldPick, interpolate_in_triangle_along_the_normal) {
    const qor::Triangle3 tri = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    const qor::Triangle3 upright = {V(0, 0, 0), V(0, 1, 0), V(0, 0, 1)}; // normal +x
    // Three points on one line, so the triangle has no area and no normal to work with.
    const qor::Triangle3 flat = {V(0, 0, 0), V(1, 1, 0), V(2, 2, 0)};
    struct interp_case {
        const char* what;
        qor::Triangle3 triangle;
        V point;
        std::vector<double> values;
        double tolerance;
        bool skip;
        bool found;
        double value;
    };
    // At (0.5, 0) the first two corners weigh half each, so -4 and -2 give -3. In the upright
    // triangle the weights are 0.25, 0.5 and 0.25, so 2, 4, 6 give 0.5 + 2 + 1.5 = 4. The last two
    // cases use the same degenerate triangle: it fails with differing values, but nearly equal
    // ones are answered without needing the geometry.
    const interp_case cases[] = {
        {"linear", tri, V(0.25, 0.25, 0), {1, 2, 3}, 0, false, true, 1.75},
        {"negative values", tri, V(0.5, 0, 0), {-4, -2, -1}, 0, false, true, -3},
        {"largest value 0 (mended)", tri, V(0.25, 0.25, 0), {0, -1, -2}, 0, false, true, -0.75},
        {"all 0", tri, V(0.25, 0.25, 0), {0, 0, 0}, 0, false, true, 0},
        {"along x", upright, V(0, 0.5, 0.25), {2, 4, 6}, 0, false, true, 4},
        {"normal below the tolerance", upright, V(0, 0.5, 0.25), {2, 4, 6}, 1, false, false, 0},
        {"undefined, not skipped", tri, V(0.25, 0.25, 0), {1, -9e9, 3}, 0, false, true, -1e10},
        {"undefined, skipped", tri, V(0.25, 0.25, 0), {1, -9e9, 3}, 0, true, false, 0},
        {"two values", tri, V(0.25, 0.25, 0), {1, 2}, 0, false, false, 0},
        {"degenerate triangle", flat, V(1, 1, 0), {1, 2, 3}, 0, false, false, 0},
        {"corners equal within 1e-15", flat, V(1, 1, 0), {5, 5 + 1e-15 / 2, 5}, 0, false, true,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double value = 99;
        EXPECT_EQ(qor::interpolate_in_triangle(c.triangle, c.point, c.values, c.tolerance, value,
                                               c.skip),
                  c.found);
        // When nothing is found the start value of 99 must still be there, so refusals are checked
        // for side effects too.
        EXPECT_NEAR(value, c.found ? c.value : 99, 1e-12);
    }
}

} // namespace
