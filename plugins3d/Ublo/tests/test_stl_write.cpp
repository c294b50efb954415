/*
 * Checks the text that write_stl produces, and what read_stl makes of it again. The tests build
 * small grids and element blocks, write them into a temporary folder and compare either the whole
 * file or a telling line. They fix the cut of cells and quadrilaterals into triangles, the facet
 * normals, the number format and the rule that a failed write leaves the old file as it was.
 */
#include "master_outline.h"
#include "surface_files.h"
#include "ublo/io_ublo.h"
#include "ui/cursor.h"
#include "varnok_test/expect_error.h"

#include <gtest/gtest.h>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// A facet as written at precision 1, fixed.
std::string facet(const char *normal, std::initializer_list<const char *> vertices) {
    std::string out = std::string("  facet normal ") + normal + "\n    outer loop\n";
    for (const char *v : vertices)
        out += std::string("      vertex ") + v + "\n";
    return out + "    endloop\n  endfacet\n";
}

// The default format, precision 1 and fixed, is the one in which facet() spells its numbers; other
// formats are compared with literal text.
std::string written(master_t &m, const std::string &path, int precision = 1,
                    bool scientific = false) {
    write_with(write_stl, path, m, precision, scientific);
    return varnok_test::read_file(path);
}

TEST(Ublo_WriteStl, a_grid_as_two_triangles_a_cell) {
    temp_folder dir;
    master_t m;
    // Nodes are numbered along the first direction, three to a row, so the first cell has the
    // nodes 0, 1, 3 and 4. It becomes (0, 1, 3) and (3, 1, 4), and the second cell (1, 2, 4) and
    // (4, 2, 5).
    plane(m, 0, 3, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    // The grid has no "$_N", so each facet gets the default normal (0, 0, 1).
    const char *up = "0.0   0.0   1.0";
    EXPECT_EQ(written(m, dir / "f.stl"),
              "solid Patch_0\n" +
                  facet(up, {"0.0   0.0   0.0", "1.0   0.0   0.0", "0.0   1.0   0.0"}) +
                  facet(up, {"0.0   1.0   0.0", "1.0   0.0   0.0", "1.0   1.0   0.0"}) +
                  facet(up, {"1.0   0.0   0.0", "2.0   0.0   0.0", "1.0   1.0   0.0"}) +
                  facet(up, {"1.0   1.0   0.0", "2.0   0.0   0.0", "2.0   1.0   0.0"}) +
                  "endsolid Patch_0\n");
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

TEST(Ublo_WriteStl, normals_numbers_and_empty_blocks) {
    temp_folder dir;
    master_t m;
    // This triangle faces along (1, 1, 1), yet the file says (0, 0, 1): a missing normal is not
    // worked out from the corners.
    elements<3>(m, 0, {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, {{0, 1, 2}});
    // An element block without elements, and then a grid one node wide, which has no cell. Both
    // still get their solid and endsolid lines, so Patch numbers keep matching block numbers.
    elements<3>(m, 1, {V(0, 0, 0)}, {});
    plane(m, 2, 1, 5, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    EXPECT_EQ(written(m, dir / "f.stl", 3),
              "solid Patch_0\n  facet normal 0.000   0.000   1.000\n    outer loop\n"
              "      vertex 1.000   0.000   0.000\n      vertex 0.000   1.000   0.000\n"
              "      vertex 0.000   0.000   1.000\n    endloop\n  endfacet\nendsolid Patch_0\n"
              "solid Patch_1\nendsolid Patch_1\nsolid Patch_2\nendsolid Patch_2\n");
    // With "$_N": the facet normal is the mean of its corners', not normalised.
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(0, 0);
    // The three normals below sum to (3, 3, 6), and a third of that is the expected (1, 1, 2).
    auto *n = static_cast<vector_field *>(m.fields[0]);
    n->blocks[0].data[0] = V(3, 0, 0);
    n->blocks[0].data[1] = V(0, 3, 0);
    n->blocks[0].data[2] = V(0, 0, 6);
    EXPECT_NE(written(m, dir / "f.stl").find("  facet normal 1.0   1.0   2.0\n"),
              std::string::npos);
    // A block on which "$_N" holds no normals takes (0, 0, 1) as without the field.
    elements<3>(m, 3, {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, {{0, 1, 2}});
    const std::string text = written(m, dir / "f.stl");
    EXPECT_NE(text.find("solid Patch_3\n  facet normal 0.0   0.0   1.0\n"), std::string::npos);
    EXPECT_NE(
        written(m, dir / "f.stl", 2, true).find("      vertex 1.00e+00   0.00e+00   0.00e+00\n"),
        std::string::npos);
}

// Four-corner facets were written as such, which STL does not have and which
// read back as one triangle less than the element.
TEST(Ublo_WriteStlMend, quadrilaterals_become_two_triangular_facets) {
    temp_folder dir;
    master_t m;
    // The angle at corner 2 is 135 degrees, against 90 at corner 1 and less at the other two, so
    // both facets start from there.
    elements<4>(m, 0, {V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 2, 0)}, {{0, 1, 2, 3}});
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(0, 0);
    auto *n = static_cast<vector_field *>(m.fields[0]);
    // The normals get z = 0, 3, 6 and 9. Facet (2, 3, 0) has the mean (6 + 9 + 0) / 3 = 5 and
    // facet (2, 0, 1) the mean (6 + 0 + 3) / 3 = 3, so a wrong choice of corners also shows in the
    // normal.
    for (int k = 0; k < 4; ++k)
        n->blocks[0].data[k] = V(0, 0, 3 * k);
    // The widest corner is corner 2: facets (2, 3, 0) and (2, 0, 1).
    EXPECT_EQ(
        written(m, dir / "f.stl"),
        "solid Patch_0\n" +
            facet("0.0   0.0   5.0", {"2.0   1.0   0.0", "1.0   2.0   0.0", "0.0   0.0   0.0"}) +
            facet("0.0   0.0   3.0", {"2.0   1.0   0.0", "0.0   0.0   0.0", "2.0   0.0   0.0"}) +
            "endsolid Patch_0\n");
    master_t back;
    read_with(read_stl, dir / "f.stl", back);
    // Two elements come back with six nodes of their own, since the reader does not merge the
    // corners that the facets share.
    EXPECT_EQ(outline(back), "E 3x2 [0 1 2 3 4 5]: 2,1,0 1,2,0 0,0,0 2,1,0 0,0,0 2,0,0\n");
}

TEST(Ublo_WriteStl, files_read_back) {
    temp_folder dir;
    master_t m;
    // A 3 x 3 grid has four cells and gives 8 triangles, the two quadrilaterals give 4 and the
    // single triangle 1, the counts listed below.
    plane(m, 0, 3, 3, V(0, 0, 0.5), V(0.25, 0, 0), V(0, 0.5, 0.125));
    elements<4>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1), V(2, 0, 1), V(2, 1, 1)},
                {{0, 1, 2, 3}, {1, 4, 5, 2}});
    elements<3>(m, 2, {V(0, 0, 2), V(1, 0, 2), V(0, 1, 2)}, {{0, 2, 1}});
    m.compute_normals();
    // Precision 17 in scientific form carries enough digits for a double to return unchanged,
    // which lets the corners below be compared for equality.
    write_with(write_stl, dir / "f.stl", m, 17, true);
    master_t back;
    read_with(read_stl, dir / "f.stl", back);
    ASSERT_EQ(back.blocks_number(), 3);
    const int triangles[] = {8, 4, 1};
    for (int b = 0; b < 3; ++b) {
        auto *mesh = dynamic_cast<qor::UnstructMeshElement<3> *>(back.topologies[size_t(b)]);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(int(mesh->elements.size()), triangles[b]);
        EXPECT_EQ(back.nodes_number(b), 3 * triangles[b]);
    }
    // Every corner returns exactly at 17 digits.
    // The second facet (3, 1, 4): grid points (0, 1) and (1, 0) first.
    EXPECT_EQ(back.nodes[0].data[3], V(0, 0.5, 0.625));
    EXPECT_EQ(back.nodes[0].data[4], V(0.25, 0, 0.5));
    // The element was given as (0, 2, 1), so its second corner is node 2: the corner order
    // survives both ways.
    EXPECT_EQ(back.nodes[2].data[1], V(0, 1, 2));
}

TEST(Ublo_WriteStl, failures_keep_an_older_file) {
    expect_failures_keep_an_older_file(write_stl, "IO_ublo", 31, 37, 139, "stl");
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// A corner beyond its block's nodes would have been read out of the node
// array; the write fails instead.
TEST(Ublo_WriteStlMend, a_corner_outside_the_nodes_fails_the_write) {
    temp_folder dir;
    const std::string path = dir / "old.stl";
    varnok_test::write_file(path, "old");
    master_t m;
    // Three nodes allow corners 0 to 2, so corner 3 is the first one outside.
    elements<3>(m, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 3}});
    EXPECT_TRUE(throws<qor::FileError>([&] { write_with(write_stl, path, m); }, "IO_ublo", 120,
                                       "File error!"));
    master_t grid;
    plane(grid, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    // The topology claims 3 x 2 = 6 nodes while the block holds 4, the same fault reached through
    // a grid.
    grid.set_topology(0, new qor::StructMesh(3, 2));
    EXPECT_TRUE(throws<qor::FileError>([&] { write_with(write_stl, path, grid); }, "IO_ublo", 120,
                                       "File error!"));
    // Both failed writes were aimed at this path, and the earlier content is still whole.
    EXPECT_EQ(varnok_test::read_file(path), "old");
}

} // namespace
