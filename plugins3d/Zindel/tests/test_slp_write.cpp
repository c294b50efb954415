/*
 * Checks the SLP writer by comparing its text with strings built here, and its failures by what is
 * left on disk. Each test fills a small master block by block and writes it into a temporary
 * folder; the text tests go through written(), which hands back the file's contents, with facet()
 * spelling the expected triangles. One test also reads the file back and compares the outline, so
 * writer and reader are held to the same facets. The failure tests start from an existing file and
 * expect its old contents to survive.
 */
#include "master_outline.h"
#include "surface_files.h"
#include "varnok_test/expect_error.h"
#include "zindel/io_zindel.h"

#include <gtest/gtest.h>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// A facet as written at precision 1, fixed: its corners' normals, then the
// corners.
std::string facet(std::initializer_list<const char *> normals,
                  std::initializer_list<const char *> vertices) {
    std::string out = "  facet\n";
    for (const char *n : normals)
        out += std::string("      normal ") + n + "\n";
    out += "    outer loop\n";
    for (const char *v : vertices)
        out += std::string("      vertex ") + v + "\n";
    return out + "    endloop\n  endfacet\n";
}

std::string written(master_t &m, const std::string &path, int precision = 1) {
    // The default precision of 1 is what gives the expected strings their single decimal; another
    // precision would match none of them.
    write_with(write_slp, path, m, precision);
    return varnok_test::read_file(path);
}

// Expected normal of a counter-clockwise triangle in the z = 0 plane when the master holds no
// normal field.
const char *up = "0.0   0.0   1.0";

TEST(Zindel_WriteSlp, a_grid_as_two_triangles_a_cell) {
    temp_folder dir;
    master_t m;
    // 3 x 2 nodes make 2 x 1 cells and so four facets. Each cell is cut along the diagonal from
    // its lower right to its upper left corner: the first gives (0,0) (1,0) (0,1), then (0,1)
    // (1,0) (1,1).
    plane(m, 0, 3, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    EXPECT_EQ(written(m, dir / "f.slp"),
              "solid Patch_0\n  color 0.0 0.0 1.0\n" +
                  facet({up, up, up}, {"0.0   0.0   0.0", "1.0   0.0   0.0", "0.0   1.0   0.0"}) +
                  facet({up, up, up}, {"0.0   1.0   0.0", "1.0   0.0   0.0", "1.0   1.0   0.0"}) +
                  facet({up, up, up}, {"1.0   0.0   0.0", "2.0   0.0   0.0", "1.0   1.0   0.0"}) +
                  facet({up, up, up}, {"1.0   1.0   0.0", "2.0   0.0   0.0", "2.0   1.0   0.0"}) +
                  "endsolid Patch_0\n");
}

TEST(Zindel_WriteSlp, colours_normals_and_empty_blocks) {
    temp_folder dir;
    master_t m;
    for (int b = 0; b < 9; ++b)
        elements<3>(m, b, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {});
    // Block 8 is filled a second time, now with one triangle, so it is the single block with
    // facets.
    elements<3>(m, 8, {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, {{0, 1, 2}});
    m.add_vector_field()->set_name("$_N");
    m.allocate_field_block(0, 8);
    // The cast relies on the vector field being the only field added, hence index 0. Its values
    // are allocated for block 8 alone.
    auto *n = static_cast<vector_field *>(m.fields[0]);
    n->blocks[8].data[0] = V(1, 0, 0);
    // Lengths 2 and 3 show that the field's vectors are written as they stand: the expected
    // normals below are not scaled to unit length.
    n->blocks[8].data[1] = V(0, 2, 0);
    n->blocks[8].data[2] = V(0, 0, 3);
    std::string expected;
    // The cycle's red of 1.5 is kept.
    const char *colours[] = {"0.0 0.0 1.0", "0.0 1.0 0.0", "0.0 1.0 1.0", "1.5 0.0 0.0",
                             "1.5 0.0 1.0", "1.5 1.0 0.0", "1.5 1.0 1.0", "0.0 0.0 0.0"};
    // A block without elements still gets its solid, colour and endsolid lines, which keeps the
    // numbers of later patches equal to their block numbers.
    for (int b = 0; b < 8; ++b)
        expected += "solid Patch_" + std::to_string(b) + "\n  color " + colours[b] +
                    "\nendsolid Patch_" + std::to_string(b) + "\n";
    // The eight colours repeat: block 8 takes entry 8 % 8 = 0, the blue of block 0.
    expected += "solid Patch_8\n  color 0.0 0.0 1.0\n" +
                facet({"1.0   0.0   0.0", "0.0   2.0   0.0", "0.0   0.0   3.0"},
                      {"1.0   0.0   0.0", "0.0   1.0   0.0", "0.0   0.0   1.0"}) +
                "endsolid Patch_8\n";
    EXPECT_EQ(written(m, dir / "f.slp"), expected);
}

// A four-corner element was written as a facet of four vertex lines, which
// the reader reads as one triangle and the rest of the solid lost.
TEST(Zindel_WriteSlpMend, quadrilaterals_become_two_triangular_facets) {
    temp_folder dir;
    master_t m;
    elements<4>(m, 0, {V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 2, 0)},
                {{0, 1, 2, 3}, {0, 1, 2, 3}});
    elements<3>(m, 1, {V(0, 0, 5), V(1, 0, 5), V(0, 1, 5)}, {{0, 1, 2}});
    const std::string text = written(m, dir / "f.slp");
    // The two header lines take 14 + 20 = 34 characters, so a search from 50 passes the first
    // facet and stops at the second; the substring is the header with exactly one facet.
    EXPECT_EQ(text.substr(0, text.find("  facet", 50)),
              "solid Patch_0\n  color 0.0 0.0 1.0\n" +
                  facet({up, up, up}, {"2.0   1.0   0.0", "1.0   2.0   0.0", "0.0   0.0   0.0"}));
    master_t back;
    read_with(read_slp, dir / "f.slp", back);
    // Each quadrilateral 0 1 2 3 comes back as 2 3 0 and 2 0 1. Two of them make four triangles of
    // three nodes each, 12 in all, since the reader shares no nodes between facets. The triangle
    // of block 1 follows intact.
    EXPECT_EQ(outline(back), "E 3x4 [0 1 2 3 4 5 6 7 8 9 10 11]: 2,1,0 1,2,0 0,0,0 2,1,0 0,0,0 "
                             "2,0,0 2,1,0 1,2,0 0,0,0 2,1,0 0,0,0 2,0,0\n"
                             "E 3x1 [0 1 2]: 0,0,5 1,0,5 0,1,5\n");
}

TEST(Zindel_WriteSlp, failures_keep_an_older_file) {
    expect_failures_keep_an_older_file(write_slp, "IO_zindel", 116, 133, 223, "slp");
}

// A corner beyond its block's nodes would have been read out of the node
// array; the write fails instead.
TEST(Zindel_WriteSlpMend, a_corner_outside_the_nodes_fails_the_write) {
    temp_folder dir;
    const std::string path = dir / "old.slp";
    varnok_test::write_file(path, "old");
    master_t outside;
    // With three nodes the valid corners are 0 to 2, so -1 lies just below the range.
    elements<3>(outside, 0, {V(), V(), V()}, {{0, 1, -1}});
    EXPECT_TRUE(throws<qor::FileError>([&] { write_with(write_slp, path, outside); }, "IO_zindel",
                                       190, "File error!"));
    EXPECT_EQ(varnok_test::read_file(path), "old");
}

} // namespace
