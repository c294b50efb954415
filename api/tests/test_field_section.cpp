#include "api/field_section.h"
#include "field_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace field_fixture;
using qor::FieldPolyline;

const V ex(1, 0, 0), ey(0, 1, 0);

// The vertical plane x = c, wide enough for the grids below.
qor::Quad3 cut_at_x(double c) {
    return qor::quad_from_points(V(c, -1, -1), V(c, 3, -1), V(c, 3, 1), V(c, -1, 1));
}

// Block 0: 3 x 3 nodes (i, j, 0) with "p" = x + 10 y; "q" has no data on it.
class Api_FieldSection : public ::testing::Test {
protected:
    families_guard families{{"*Base*", true}, {"hidden", false}};
    master_t m;
    int p = 0;

    void SetUp() override {
        plane(m, 0, 3, 3, V(0, 0, 0), ex, ey);
        p = add_scalar(m, "p");
        std::vector<double> values;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                values.push_back(i + 10.0 * j);
        set_values(m, p, 0, values);
        add_scalar(m, "q");
    }
};

TEST_F(Api_FieldSection, one_polyline_per_crossed_cell) {
    plane(m, 1, 3, 3, V(0, 0, 0.5), ex, ey, "hidden"); // in the cut's reach
    std::vector<FieldPolyline> out = {FieldPolyline()}; // emptied first
    ASSERT_TRUE(m.section("p", cut_at_x(0.5), 0, out, false));
    ASSERT_EQ(out.size(), 2u);
    const double ys[2][2] = {{0, 1}, {1, 2}};
    const double ps[2][2] = {{0.5, 10.5}, {10.5, 20.5}};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const FieldPolyline& line = out[size_t(c)];
        EXPECT_EQ(line.points, (std::vector<V>{V(0.5, ys[c][0], 0), V(0.5, ys[c][1], 0)}));
        EXPECT_EQ(line.has_normals, 0);
        EXPECT_EQ(line.names, (std::vector<std::string>{"p", "q"}));
        EXPECT_EQ(line.parameters, (std::vector<double>{ps[c][0], ps[c][1]}));
        EXPECT_EQ(line.values[0], line.parameters);
        EXPECT_EQ(line.values[1], (std::vector<double>{-1e10, -1e10})); // no data on the block
    }

    // With normals, each point carries the interpolated "$_N".
    m.compute_normals();
    ASSERT_TRUE(m.section("p", cut_at_x(0.5), 0, out, true));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].has_normals, 1);
    EXPECT_EQ(out[0].normals, (std::vector<V>{V(0, 0, 1), V(0, 0, 1)}));
    EXPECT_EQ(out[0].names, (std::vector<std::string>{"p", "q"})); // "$_N" is no user function
}

TEST_F(Api_FieldSection, undefined_values_and_the_curve_parameter) {
    static_cast<scalar_field*>(m.fields[size_t(p)])->blocks[0].data[1] = -9e9; // node (1, 0)
    std::vector<FieldPolyline> out;
    ASSERT_TRUE(m.section("p", cut_at_x(0.5), 0, out, false));
    EXPECT_EQ(out[0].values[0], (std::vector<double>{-1e10, 10.5}));
    EXPECT_EQ(out[0].parameters, (std::vector<double>{-1e10, 10.5}));

    // The parameter follows the named function only; an internal one leaves it 0.
    m.compute_normals();
    ASSERT_TRUE(m.section("$_N", cut_at_x(0.5), 0, out, false));
    EXPECT_EQ(out[1].parameters, (std::vector<double>{0, 0}));
    ASSERT_TRUE(m.section("q", cut_at_x(0.5), 0, out, false));
    EXPECT_EQ(out[1].parameters, (std::vector<double>{-1e10, -1e10}));
}

TEST_F(Api_FieldSection, elements_and_a_cut_through_a_node) {
    // A quadrilateral element crossed twice; a triangle that the plane x = 5
    // meets at a node (t = 0 and t = 1 on its two edges) and mid-way along the
    // opposite edge: one crossing only, no segment.
    elements<4>(m, 1, {V(10, 0, 0), V(11, 0, 0), V(11, 1, 0), V(10, 1, 0)}, {{0, 1, 2, 3}});
    elements<3>(m, 2, {V(5, 0, 0), V(6, 1, 0), V(4, 1, 0)}, {{0, 1, 2}, {0, 1, 7}});
    std::vector<FieldPolyline> out;
    ASSERT_TRUE(m.section("p", cut_at_x(10.5), 0, out, false));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points, (std::vector<V>{V(10.5, 0, 0), V(10.5, 1, 0)}));

    EXPECT_FALSE(m.section("p", qor::quad_from_points(V(5, -1, -1), V(5, 3, -1), V(5, 3, 1),
                                                      V(5, -1, 1)),
                           0, out, false));
    EXPECT_TRUE(out.empty());
}

TEST_F(Api_FieldSection, refusals_leave_the_output_empty) {
    std::vector<FieldPolyline> out;
    EXPECT_FALSE(m.section("nope", cut_at_x(0.5), 0, out, false));
    EXPECT_FALSE(m.section("p", cut_at_x(7), 0, out, false)); // no crossing
    EXPECT_FALSE(m.section("p", cut_at_x(0.5), 0, out, true)); // no "$_N" at all
    master_t no_fields;
    plane(no_fields, 0, 2, 2, V(), ex, ey);
    EXPECT_FALSE(no_fields.section("p", cut_at_x(0.5), 0, out, false));

    // Block 0 gives two polylines before block 1, visible and without normals.
    m.compute_normals();
    plane(m, 1, 3, 3, V(0, 0, 1), ex, ey);
    EXPECT_FALSE(m.find_field("$_N")->has_data(1));
    EXPECT_FALSE(m.section("p", cut_at_x(0.5), 0, out, true));
    EXPECT_TRUE(out.empty());
    m.set_block_family(1, "hidden"); // a hidden block need not have normals
    EXPECT_TRUE(m.section("p", cut_at_x(0.5), 0, out, true));
    EXPECT_EQ(out.size(), 2u);
}

} // namespace
