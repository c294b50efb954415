/*
 * Checks write_vrml by comparing the whole text of small masters and by reading files back with
 * read_vrml. The helper written() writes a master, checks the header line and cuts it off, because
 * its date and path vary; shape() then builds the expected text of one block. The other tests look
 * at the colour cycle, at paths with awkward characters and at failing writes, which must leave an
 * older file at the same path untouched.
 */
#include "master_outline.h"
#include "surface_files.h"
#include "varnok_test/expect_error.h"
#include "wenlo/io_wenlo.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// The file with its header line checked and replaced by "HEADER".
std::string written(master_t &m, const std::string &path, int precision = 1) {
    write_with(write_vrml, path, m, precision);
    const std::string text = varnok_test::read_file(path);
    // The title group takes everything up to a line end, so a path that broke the header line
    // would not match.
    const std::regex header(
        "#VRML V2\\.0 utf8 WorldInfo \\{ info \"Drevant export VRML 2\\.0,  "
        "Varnok   Date: \\d\\d/\\d\\d/\\d\\d \ttitle \"from file: ([^\n]*)\"  \\}\n");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, header)) << text.substr(0, 200);
    // The search would also accept a header further down, so its position is checked separately.
    EXPECT_EQ(found.position(0), 0);
    // The rest is returned unchanged with the empty line that closes the file, which is why each
    // expected text ends in an extra "\n".
    return "HEADER\n" + found.suffix().str();
}

// The faces and points are inserted as given, so callers must supply the line ends and exact
// blanks. These differ by block: a grid's face is "0 1 3 -1", an element's " 0  1  2  -1".
std::string shape(const char *colour, const std::string &faces, const std::string &points) {
    return std::string(
               "\tShape {\n\tappearance Appearance {\n\tmaterial Material {\ndiffuseColor ") +
           colour + "  shininess 0.1}}\n\tgeometry IndexedFaceSet {\n\tcoordIndex [\n" + faces +
           "\t\t]\n\t coord Coordinate{\n\tpoint [\n" + points + "\t\t]\n\t\t}\n\t\t} }\n";
}

TEST(Wenlo_WriteVrml, a_grid_and_elements) {
    temp_folder dir;
    master_t m;
    // 3 x 2 nodes make two cells and so four triangles. Nodes are numbered along the first
    // direction: the first cell has the nodes 0, 1, 3 and 4 and is cut into 0 1 3 and 3 1 4.
    plane(m, 0, 3, 2, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    // A four-corner element is written as one face of four indices, not cut into triangles as a
    // grid cell is.
    elements<4>(m, 1, {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)}, {{0, 1, 2, 3}});
    EXPECT_EQ(
        written(m, dir / "f.wrl"),
        "HEADER\n" +
            shape("0.0 0.0 1.0", "0 1 3 -1\n3 1 4 -1\n1 2 4 -1\n4 2 5 -1\n",
                  " 0.0   0.0   0.0\n 1.0   0.0   0.0\n 2.0   0.0   0.0\n"
                  " 0.0   1.0   0.0\n 1.0   1.0   0.0\n 2.0   1.0   0.0\n") +
            shape("0.0 1.0 0.0", " 0  1  2  3  -1\n",
                  " 0.0   0.0   1.0\n 1.0   0.0   1.0\n 1.0   1.0   1.0\n 0.0   1.0   1.0\n") +
            "\n");
}

TEST(Wenlo_WriteVrml, skipped_blocks_keep_their_colour) {
    temp_folder dir;
    master_t m;
    // One node wide, so it has no cells and gets no shape. Block 1 still has the second colour, as
    // the colour follows the block number and not the count of shapes written.
    plane(m, 0, 1, 5, V(), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    // Blocks 2 to 8 get nodes but no elements. Block 8 is then given a triangle and comes out in
    // the colour of block 0, since the cycle has eight entries and 8 mod 8 is 0.
    for (int b = 2; b < 9; ++b)
        elements<3>(m, b, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {});
    elements<3>(m, 8, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    const std::string points = " 0.0   0.0   0.0\n 1.0   0.0   0.0\n 0.0   1.0   0.0\n";
    EXPECT_EQ(written(m, dir / "f.wrl"), "HEADER\n" +
                                             shape("0.0 1.0 0.0", " 0  1  2  -1\n", points) +
                                             shape("0.0 0.0 1.0", " 0  1  2  -1\n", points) + "\n");

    // When every block is skipped the write still succeeds, with only the header and the closing
    // empty line.
    master_t skipped;
    plane(skipped, 0, 4, 1, V(), V(1, 0, 0), V(0, 1, 0));
    EXPECT_EQ(written(skipped, dir / "f.wrl"), "HEADER\n\n");
}

// Entries 4 to 7 of the cycle had a red of 1.5, beyond VRML's 0 ... 1.
TEST(Wenlo_WriteVrmlMend, colours_lie_within_zero_and_one) {
    temp_folder dir;
    master_t m;
    // One block for each entry of the cycle, all with a triangle so that none is skipped;
    // colours[b] is then the colour of block b.
    for (int b = 0; b < 8; ++b)
        elements<3>(m, b, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    const std::string text = written(m, dir / "f.wrl");
    std::vector<std::string> colours;
    const std::regex colour("diffuseColor ([^ ]+ [^ ]+ [^ ]+)  shininess");
    for (std::sregex_iterator it(text.begin(), text.end(), colour), end; it != end; ++it)
        colours.push_back((*it)[1]);
    EXPECT_EQ(colours, (std::vector<std::string>{"0.0 0.0 1.0", "0.0 1.0 0.0", "0.0 1.0 1.0",
                                                 "1.0 0.0 0.0", "1.0 0.0 1.0", "1.0 1.0 0.0",
                                                 "1.0 1.0 1.0", "0.0 0.0 0.0"}));
}

// A line end or a double quote in the path broke the header line or its
// quoted title.
TEST(Wenlo_WriteVrmlMend, the_path_stays_on_the_header_line) {
    temp_folder dir;
    const std::string path = dir / "a\"b\nc\rd.wrl";
    master_t m;
    elements<3>(m, 0, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
    write_with(write_vrml, path, m);
    const std::string text = varnok_test::read_file(path);
    // The search text runs on into the first shape, which proves that the title closes and the
    // line ends where they should. The quote, the line feed and the carriage return each become
    // "_" in the title only; the file keeps its real name.
    EXPECT_NE(text.find("\ttitle \"from file: " + dir.path() + "/a_b_c_d.wrl\"  }\n\tShape {"),
              std::string::npos);
    master_t back;
    read_with(read_vrml, path, back);
    EXPECT_EQ(back.blocks_number(), 1);
}

TEST(Wenlo_WriteVrml, files_read_back) {
    temp_folder dir;
    master_t m;
    plane(m, 0, 3, 3, V(0, 0, 0.5), V(0.25, 0, 0), V(0, 0.5, 0.125));
    elements<4>(m, 1, {V(0, 0, 1), V(2, 0, 1), V(2, 1, 1), V(1, 2, 1)}, {{0, 1, 2, 3}});
    // Has no cells and is not written, so four blocks come back as three and the last one moves
    // from 3 to 2.
    plane(m, 2, 1, 3, V(), V(1, 0, 0), V(0, 1, 0));
    elements<3>(m, 3, {V(0, 0, 2), V(1, 0, 2), V(0, 1, 2)}, {{0, 2, 1}});
    // 17 significant digits in scientific form are enough for a double to be read back exactly.
    write_with(write_vrml, dir / "f.wrl", m, 17, true);
    master_t back;
    read_with(read_vrml, dir / "f.wrl", back);
    // The 3 x 3 grid gives 4 cells and 8 triangles. The quadrilateral 0 1 2 3 comes back as 2 3 0
    // and 2 0 1: cut along the diagonal from 0 to 2, but starting at corner 2. The triangle 0 2 1
    // keeps its corner order and so its orientation.
    EXPECT_EQ(outline(back),
              "E 3x8 [0 1 3 3 1 4 3 4 6 6 4 7 1 2 4 4 2 5 4 5 7 7 5 8]: 0,0,0.5 0.25,0,0.5 "
              "0.5,0,0.5 0,0.5,0.625 0.25,0.5,0.625 0.5,0.5,0.625 0,1,0.75 0.25,1,0.75 "
              "0.5,1,0.75\n"
              "E 3x2 [2 3 0 2 0 1]: 0,0,1 2,0,1 2,1,1 1,2,1\n"
              "E 3x1 [0 2 1]: 0,0,2 1,0,2 0,1,2\n");
}

TEST(Wenlo_WriteVrml, failures_keep_an_older_file) {
    expect_failures_keep_an_older_file(write_vrml, "IO_wenlo", 30, 47, 135, "wrl");
}

// "nan" or "inf" in the point list would not read back: the write fails.
TEST(Wenlo_WriteVrmlMend, a_coordinate_that_is_not_finite_fails_the_write) {
    temp_folder dir;
    const std::string path = dir / "old.wrl";
    varnok_test::write_file(path, "old");
    for (double bad : {NAN, INFINITY}) {
        master_t m;
        elements<3>(m, 0, {V(0, 0, 0), V(1, bad, 0), V(0, 1, 0)}, {{0, 1, 2}});
        EXPECT_TRUE(throws<qor::FileError>([&] { write_with(write_vrml, path, m); }, "IO_wenlo",
                                           122, "File error!"));
    }
    // Checked after both failures, so neither write may have replaced or emptied the file.
    EXPECT_EQ(varnok_test::read_file(path), "old");
}

} // namespace
