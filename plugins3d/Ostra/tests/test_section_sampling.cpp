// The section plate and the sampling of the solution onto a surface.
#include "ostra/section_sampling.h"

#include "row_workers_force.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using scalar_field = qor::Field<double, qor::xyzVec<double>>;

double value(const master_t &m, const std::string &name, int b, int i) {
    return static_cast<scalar_field *>(m.find_field(name))->blocks[b].data[i];
}

// A flat surface in the plane x = 0: one block of the given (y, z) nodes.
master_t surface(const std::vector<std::pair<double, double>> &points) {
    master_t m;
    m.resize(1);
    m.set_nodes_number(0, int(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        m.nodes[0].data[i] = qor::xyzVec<double>(0, points[i].first, points[i].second);
    return m;
}

TEST(Section_Plate, nodes_by_axis_and_an_unknown_axis_at_the_origin) {
    section_plate p;
    p.axis = "Z";
    p.position = 0.5;
    p.resolution = 3;
    master_t m;
    build_section_plate(p, m);
    ASSERT_EQ(m.nodes_number(0), 9);
    EXPECT_EQ(m.topology(0)->size(), std::make_pair(3, 3));
    const auto &n4 = m.nodes[0].data[4];
    EXPECT_EQ(n4.x, 0);
    EXPECT_EQ(n4.y, 0);
    EXPECT_EQ(n4.z, 0.5);
    EXPECT_EQ(m.nodes[0].data[1].x, 0);
    EXPECT_EQ(m.nodes[0].data[1].y, -1);
    p.axis = "x";
    master_t zero;
    build_section_plate(p, zero);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(zero.nodes[0].data[i].x + zero.nodes[0].data[i].y + zero.nodes[0].data[i].z, 0);
}

// One grid edge across the plane x = 0 from x = -1 (value 10) to x = 3 (30).
struct Section_Sampling : testing::Test {
    avus_nodes nodes{{0, 0, 0}, {-1, 0.5, 0.5}, {3, 0.5, 0.5}};
    avus_faces faces{{{1, 2}, -1, 1}};
    solution_variables solution{{"Pressure", {10, 30}}};
};

TEST_F(Section_Sampling, an_edge_cut_gives_its_interpolated_value) {
    master_t m = surface({{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}});
    EXPECT_TRUE(sample_section(m, nodes, faces, solution));
    // Both cuts of the two-node face (t = 0.25 from the node at x = -1) lie
    // on node 3 and reach every node.
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(value(m, "Pressure", 0, i), 15);
    // No cut: every node left without a value.
    avus_faces flat{{{1, 1}, -1, 1}};
    master_t none = surface({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_TRUE(sample_section(none, nodes, flat, solution));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(value(none, "Pressure", 0, i), no_sample);
}

TEST_F(Section_Sampling, inverse_distance_weights_and_the_nearest_node_fallback) {
    // Cut points of value 2 at (y, z) = (0, 1) and 5 at (0, -2), radii large
    // enough to reach the node at the origin.
    avus_nodes grid{{0, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {-1, 0, -2}, {1, 0, -2}, {-1, 9, 9}};
    avus_faces f{{{1, 2}, -1, 1}, {{3, 4}, -1, 1}};
    solution_variables s{{"Cp", {2, 2, 5, 5, 0}}};
    master_t m = surface({{0, 0}, {40, 40}, {40, 41}});
    ASSERT_TRUE(sample_section(m, grid, f, s));
    EXPECT_NEAR(value(m, "Cp", 0, 0), (2.0 / 1 + 5.0 / 2) / (1.0 / 1 + 1.0 / 2), 1e-12);

    // A cut far from every node gives its values to the nearest one alone.
    master_t far = surface({{30, 30}, {31, 30}, {30, 31}});
    avus_faces one{{{1, 2}, -1, 1}};
    ASSERT_TRUE(sample_section(far, grid, one, s));
    EXPECT_EQ(value(far, "Cp", 0, 0), 2);
    EXPECT_EQ(value(far, "Cp", 0, 1), no_sample);
}

TEST_F(Section_Sampling, no_plane_gives_the_no_value_mark_everywhere) {
    master_t line;
    line.resize(1);
    line.set_nodes_number(0, 3);
    for (int i = 0; i < 3; ++i)
        line.nodes[0].data[i] = qor::xyzVec<double>(i, 2 * i, 0);
    EXPECT_FALSE(sample_section(line, nodes, faces, solution));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(value(line, "Pressure", 0, i), no_sample);
}

// Two cut points on one node: its value is their mean, not a division of
// infinities.
TEST_F(Section_Sampling, cut_points_on_a_node_give_it_their_mean) {
    avus_nodes grid{{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {-2, 0, 0}, {2, 0, 0}};
    avus_faces f{{{1, 2}, -1, 1}, {{3, 4}, -1, 1}};
    solution_variables s{{"Cp", {1, 3, 10, 20}}};
    master_t m = surface({{0, 0}, {0.5, 0}, {0, 0.5}});
    ASSERT_TRUE(sample_section(m, grid, f, s));
    // Each two-node face cuts its edge twice: (2, 2, 15, 15) on node 0.
    EXPECT_DOUBLE_EQ(value(m, "Cp", 0, 0), (2 + 2 + 15 + 15) / 4.0);
    EXPECT_TRUE(std::isfinite(value(m, "Cp", 0, 1)));
}

// A mesh's own "Pressure" takes the solution's pressure, and every other
// variable lands under its own name.
TEST_F(Section_Sampling, each_variable_goes_to_the_field_of_its_name) {
    master_t m = surface({{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}});
    m.add_double_field()->set_name("Pressure");
    auto *own = static_cast<scalar_field *>(m.find_field("Pressure"));
    own->set_block(0, 4);
    for (int i = 0; i < 4; ++i)
        own->blocks[0].data[i] = 7;
    solution_variables s{{"A", {1, 1}}, {"Pressure", {10, 30}}, {"Z", {100, 300}}};
    ASSERT_TRUE(sample_section(m, nodes, faces, s));
    EXPECT_EQ(value(m, "Pressure", 0, 3), 15);
    EXPECT_EQ(value(m, "A", 0, 3), 1);
    EXPECT_EQ(value(m, "Z", 0, 3), 150);
    EXPECT_EQ(m.fields.size(), 3u);
}

// Random tilted surfaces and grids: the bucketed search equals the plain one
// value for value, and the surface nodes do not move.
TEST(Section_Sampling_Forms, the_bucketed_search_equals_the_plain_one) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        avus_nodes grid(1);
        avus_faces faces;
        solution_variables s{{"P", {}}, {"Q", {}}};
        const int n = 40 + int(seed) * 7;
        for (int k = 0; k < n; ++k) {
            grid.push_back({float(u(rng)), float(u(rng)), float(u(rng))});
            s["P"].push_back(float(u(rng)));
            s["Q"].push_back(float(10 * u(rng)));
        }
        for (int i = 0; i < 3 * n; ++i) {
            avus_face f;
            const int m = 1 + int(rng() % 4);
            for (int c = 0; c < m; ++c)
                f.nodes.push_back(1 + int(rng() % unsigned(n)));
            faces.push_back(f);
        }
        master_t a;
        const int blocks = 1 + int(seed % 3);
        a.resize(blocks);
        for (int b = 0; b < blocks; ++b) {
            const int count = 17 + int(rng() % 60);
            a.set_nodes_number(b, count);
            for (int i = 0; i < count; ++i) {
                const double p = 1.3 * u(rng), q = 1.3 * u(rng);
                // A tilted plane; some nodes repeated, some off the grid.
                a.nodes[b].data[i] = qor::xyzVec<double>(0.3 * p + 0.1, p + 0.2 * q, q);
                if (i % 7 == 3)
                    a.nodes[b].data[i] = a.nodes[b].data[i - 1];
            }
        }
        master_t b = a;
        const master_t before = a;
        ASSERT_TRUE(sample_section(a, grid, faces, s));
        ASSERT_TRUE(sample_section_plain(b, grid, faces, s));
        int sampled = 0;
        for (const char *name : {"P", "Q"})
            for (int blk = 0; blk < blocks; ++blk)
                for (int i = 0; i < a.nodes_number(blk); ++i) {
                    EXPECT_EQ(value(a, name, blk, i), value(b, name, blk, i));
                    sampled += value(a, name, blk, i) != no_sample;
                    EXPECT_EQ(a.nodes[blk].data[i].x, before.nodes[blk].data[i].x);
                    EXPECT_EQ(a.nodes[blk].data[i].z, before.nodes[blk].data[i].z);
                }
        EXPECT_GT(sampled, 0);
    }
}

// Many small faces across the plane over an odd plate and a block of loose
// nodes, with faces spanning the plate, faces far off (nearest node), two
// cut points on a node and one from a node that is not finite: the gathered
// sums equal the plain scatter's bit for bit, for one, two and nine
// variables, on one thread and on three.
TEST(Section_Sampling_Forms, the_gathered_sums_equal_the_plain_scatter) {
    for (int variables : {1, 2, 9})
        for (int workers : {1, 3}) {
            SCOPED_TRACE(testing::Message() << variables << " variables, " << workers << " workers");
            const row_workers_force force(workers);
            std::mt19937 rng(unsigned(10 * variables + workers));
            std::uniform_real_distribution<double> u(0, 1);
            avus_nodes grid(1);
            avus_faces faces;
            auto face = [&](std::vector<qor::xyzVec<float>> corners) {
                avus_face f;
                for (const auto &c : corners) {
                    f.nodes.push_back(int(grid.size()));
                    grid.push_back(c);
                }
                faces.push_back(f);
            };
            for (int k = 0; k < 1501; ++k) {
                const float y = float(2.6 * u(rng) - 1.3), z = float(2.6 * u(rng) - 1.3);
                const float d = float(0.002 + 0.08 * u(rng));
                face({{-float(0.05 * u(rng) + 1e-3), y, z}, {float(0.05 * u(rng)), y + d, z},
                      {float(0.05 * u(rng) + 1e-3), y, z + d}});
            }
            for (int k = 0; k < 29; ++k)
                face({{-1, float(2 * u(rng) - 1), float(2 * u(rng) - 1)},
                      {1, float(2 * u(rng) - 1), float(2 * u(rng) - 1)},
                      {0.5f, float(2 * u(rng) - 1), float(2 * u(rng) - 1)}});
            for (int k = 0; k < 19; ++k)
                face({{-0.01f, float(5 + u(rng)), float(u(rng))}, {0.01f, float(5 + u(rng)), 0.01f}});
            face({{-1, -1, -1}, {1, -1, -1}});
            face({{-1, 0.2f, 0.3f}, {std::nanf(""), 0.2f, 0.3f}, {1, 0.25f, 0.3f}});
            solution_variables s;
            for (int v = 0; v < variables; ++v) {
                auto &list = s["V" + std::to_string(v)];
                for (std::size_t k = 1; k < grid.size(); ++k)
                    list.push_back(float(2 * u(rng) - 1));
            }

            master_t a;
            section_plate plate;
            plate.resolution = 47;
            build_section_plate(plate, a);
            a.resize(2);
            a.set_nodes_number(1, 53);
            for (int i = 0; i < 53; ++i)
                a.nodes[1].data[i] = qor::xyzVec<double>(0, 2.4 * u(rng) - 1.2, 2.4 * u(rng) - 1.2);
            master_t b = a;
            ASSERT_TRUE(sample_section(a, grid, faces, s));
            ASSERT_TRUE(sample_section_plain(b, grid, faces, s));
            int sampled = 0, differing = 0;
            for (const auto &entry : s)
                for (int blk = 0; blk < 2; ++blk)
                    for (int i = 0; i < a.nodes_number(blk); ++i) {
                        const double va = value(a, entry.first, blk, i), vb = value(b, entry.first, blk, i);
                        differing += std::bit_cast<std::uint64_t>(va) != std::bit_cast<std::uint64_t>(vb);
                        sampled += va != no_sample;
                    }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(sampled, 2000 * variables);
        }
}

} // namespace
