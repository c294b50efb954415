#include "api/field_section.h"
#include "field_fixture.h"

#include <gtest/gtest.h>
#include <random>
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

// Wavy structured grids of odd sizes, a triangle and a quadrilateral block
// over nodes on integer places, and cuts at random or through node planes.
TEST(Api_FieldSectionSides, passing_edges_by_their_sides_cuts_as_the_full_test) {
    std::mt19937 rng(7321);
    std::uniform_real_distribution<double> unit(-1, 1);
    int pieces = 0;
    for (int round = 0; round < 24; ++round) {
        families_guard families{{"*Base*", true}};
        master_t m;
        const int ni = 3 + 2 * (round % 5), nj = 5 + round % 7;
        m.set_nodes_number(0, ni * nj);
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i)
                m.nodes[0].data[i + j * ni] = V(i, j, round % 2 ? 0.3 * unit(rng) : 0.0);
        m.set_topology(0, new qor::StructMesh(ni, nj));
        std::vector<V> nodes;
        std::vector<std::array<int, 3>> triangles;
        std::vector<std::array<int, 4>> quads;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                nodes.push_back(V(i, j, 0.25 * (i % 2)));
        for (int j = 0; j + 1 < 4; ++j)
            for (int i = 0; i + 1 < 5; ++i) {
                const int a = i + 5 * j;
                triangles.push_back({a, a + 1, a + 5});
                quads.push_back({a, a + 1, a + 6, a + 5});
            }
        elements<3>(m, 1, nodes, triangles);
        elements<4>(m, 2, nodes, quads);
        const int k = add_scalar(m, "p");
        for (int b = 0; b < 3; ++b) {
            std::vector<double> values;
            for (int n = 0; n < m.nodes[b].size; ++n)
                values.push_back(unit(rng));
            set_values(m, k, b, values);
        }
        // A plane through x = an integer (edges meet it at their ends) or
        // through two random points, bounded wide.
        const double c = double(round % 4);
        const bool on_nodes = round % 3 == 0;
        const V a = on_nodes ? V(c, -5, -5) : V(unit(rng), unit(rng), unit(rng)) * 6;
        const V b = on_nodes ? V(c, 20, -5) : V(unit(rng), unit(rng), unit(rng)) * 6 + V(4, 4, 0);
        const V up = on_nodes ? V(0, 0, 10) : V(unit(rng), unit(rng), 4);
        const qor::Quad3 cut = qor::quad_from_points(a - up, b - up, b + up, a + up);
        for (double tolerance : {0.0, 1e-3}) {
            std::vector<FieldPolyline> full, sided;
            qor::section_plain_form() = true;
            const bool full_made = m.section("p", cut, tolerance, full, false);
            qor::section_plain_form() = false;
            const bool sided_made = m.section("p", cut, tolerance, sided, false);
            ASSERT_EQ(sided_made, full_made) << round;
            ASSERT_EQ(sided.size(), full.size()) << round;
            for (size_t i = 0; i < full.size(); ++i) {
                EXPECT_EQ(sided[i].points, full[i].points) << round << " " << i;
                EXPECT_EQ(sided[i].parameters, full[i].parameters);
                EXPECT_EQ(sided[i].values, full[i].values);
            }
            pieces += int(full.size());
        }
    }
    // The cuts crossed cells of every kind.
    EXPECT_GT(pieces, 80);
    std::printf("pieces compared: %d\n", pieces);
}

} // namespace
