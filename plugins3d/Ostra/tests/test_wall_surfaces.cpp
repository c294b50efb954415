// The boundary faces as triangle blocks per patch.
#include "avus_files.h"
#include "ostra/wall_surfaces.h"

#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace ostra_test;
using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using triangle = std::array<std::int32_t, 3>;

// The first three corners of each element, as node numbers inside block b, which must have an
// unstructured topology.
std::vector<std::vector<int>> corners(const master_t &m, int b) {
    std::vector<std::vector<int>> out;
    auto *t = m.topology(b)->as_unstruct();
    for (int e = 0; e < t->size().first; ++e)
        out.push_back({t->index(e, 0), t->index(e, 1), t->index(e, 2)});
    return out;
}

// The side of a face with a negative number names its patch, so -5 is patch 5. With the patch on
// the right the node order is kept: (1, 2, 3, 4) gives (1, 2, 3) and (1, 3, 4). With it on the
// left the triangles are turned: (6, 7, 8, 9) gives (6, 8, 7) and (6, 9, 8). Faces of one or two
// nodes, and the face between cells 1 and 2, add nothing.
TEST(Wall_Surfaces, faces_fan_into_triangles_by_their_boundary_side) {
    const avus_faces faces = {{{1, 2, 3, 4}, 3, -5},  {{6, 7, 8, 9}, -5, 2}, {{1, 2}, -5, 1},
                              {{1}, -5, 1},           {{1, 2, 3}, 1, 2},     {{4, 3, 2}, 0, -2}};
    const wall_triangles t = boundary_triangles(faces);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at(5), (std::vector<triangle>{{1, 2, 3}, {1, 3, 4}, {6, 8, 7}, {6, 9, 8}}));
    EXPECT_EQ(t.at(2), (std::vector<triangle>{{4, 3, 2}}));
}

struct Wall_Blocks : testing::Test {
    varnok_test::temp_folder dir;
    master_t master;
    qor::ambient_flow<double> flow;
    std::string grid_path, pix_path, bc_path;

    void SetUp() override {
        reset_solution_header();
        grid_path = dir / "g.grd";
        varnok_test::write_file(grid_path, unformatted_grid(two_cubes(), 4));
        pix_path = dir / "s.pix";
        varnok_test::write_file(pix_path, counting_pix(true));
        bc_path = dir / "w.bc";
        varnok_test::write_file(bc_path, "h1\nh2\nh3\nh4\n-2\nend\nsolid wall\na\nb\nc\n"
                                         "1 3\nsides\nfarfield\na\nb\nc\nd\n");
    }
    // Runs one import with its console output captured and dropped. Blocks and fields pile up in
    // master from call to call within one test.
    void build(const std::string &bc, const std::string &field) {
        testing::internal::CaptureStdout();
        build_wall_surfaces(grid_path, bc, field, master, flow);
        testing::internal::GetCapturedStdout();
    }
};

// Block 0 is expected to number its nodes by first use: grid nodes 1, 10, 7 and 4 become 0, 1, 2
// and 3, so the triangles (1, 10, 7) and (1, 4, 10) are {0, 1, 2} and {0, 3, 1}.
TEST_F(Wall_Blocks, one_block_per_patch_in_order_with_values_at_shared_nodes) {
    build("", pix_path);
    ASSERT_EQ(master.blocks_number(), 3); // patches 1, 2, 3
    EXPECT_EQ(master.nodes_number(0), 4);
    EXPECT_EQ(master.nodes_number(1), 4);
    EXPECT_EQ(master.nodes_number(2), 12);
    // The x = 0 face (1, 7, 10, 4), left cell -1: (c0, c2, c1), (c0, c3, c2).
    EXPECT_EQ(corners(master, 0), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 3, 1}}));
    const int cp = master.field_index("Cp"), w = master.field_index("W");
    ASSERT_GE(cp, 0);
    ASSERT_GE(w, 0);
    auto *cp_field = static_cast<qor::Field<double, qor::xyzVec<double>> *>(master.field_at(cp));
    auto *w_field = static_cast<qor::Field<double, qor::xyzVec<double>> *>(master.field_at(w));
    // Node 10 at (0, 1, 1) lies in patches 1 and 3, with the same values in both.
    for (int b : {0, 2}) {
        // Without this flag the test would pass when a block lacks the node.
        bool seen = false;
        for (int j = 0; j < master.nodes_number(b); ++j) {
            const auto &p = master.nodes[b].data[j];
            if (p.x == 0 && p.y == 1 && p.z == 1) {
                seen = true;
                EXPECT_EQ(cp_field->blocks[b].data[j], -10);
                EXPECT_NEAR(w_field->blocks[b].data[j], 10.3, 1e-6);
            }
        }
        EXPECT_TRUE(seen) << b;
    }
    EXPECT_EQ(flow.PressureUnit, "psi");
}

// The boundary file leaves one patch, the face at x = 2. The two full imports then add three
// blocks each, 1 + 3 + 3 = 7, while the second finds the seven fields of the first and adds none.
TEST_F(Wall_Blocks, solid_walls_only_and_a_second_import_reuses_the_fields) {
    build(bc_path, "");
    ASSERT_EQ(master.blocks_number(), 1);
    EXPECT_EQ(master.nodes_number(0), 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(master.nodes[0].data[j].x, 2);
    EXPECT_TRUE(master.fields.empty());
    build("", pix_path);
    build("", pix_path);
    EXPECT_EQ(master.blocks_number(), 7);
    EXPECT_EQ(master.fields.size(), 7u);
}

} // namespace
