// The grid reader: both kinds and precisions, its recognition failures, and
// hostile counts refused before anything large is made.
#include "avus_files.h"

#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace ostra_test;

// The node and face lists are members so that a test can fill them beforehand and see whether a
// failing read left them alone, or read twice into the same lists.
struct Avus_Grid : testing::Test {
    varnok_test::temp_folder dir;
    avus_nodes nodes;
    avus_faces faces;

    // Tests that need several files at once must pass different names, since the default name is
    // shared.
    std::string file(const std::string &bytes, const std::string &name = "g.grd") {
        varnok_test::write_file(dir / name, bytes);
        return dir / name;
    }
    // The stdout line of a failing read, which must throw FileError at the line.
    std::string fails(const std::string &path, int line) {
        // The output is captured around the throw, so the message can be compared after the
        // exception is caught. The helper returns a string, which rules out the ASSERT macros, as
        // they need a void function.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(varnok_test::throws<qor::FileError>(
            [&] { read_avus_grid(path, nodes, faces); }, "avus_grid", line, "File error!"));
        return testing::internal::GetCapturedStdout();
    }
};

// Compares a read grid with its source. The reader's list has one more entry, a zero node in
// front, so that node number k is found at index k.
void expect_same(const grid &g, const avus_nodes &nodes, const avus_faces &faces) {
    // ASSERT leaves the function here on a wrong size, before the loops index past the end.
    ASSERT_EQ(nodes.size(), g.nodes.size() + 1);
    EXPECT_EQ(nodes[0].x, 0.0f);
    EXPECT_EQ(nodes[0].y, 0.0f);
    EXPECT_EQ(nodes[0].z, 0.0f);
    for (std::size_t k = 0; k < g.nodes.size(); ++k) {
        // Exact equality is right even for text: nine significant digits restore any float, and a
        // float widened to double narrows back unchanged.
        EXPECT_EQ(nodes[k + 1].x, g.nodes[k].x);
        EXPECT_EQ(nodes[k + 1].y, g.nodes[k].y);
        EXPECT_EQ(nodes[k + 1].z, g.ndim == 2 ? 0.0f : g.nodes[k].z);
    }
    ASSERT_EQ(faces.size(), g.faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i].nodes, g.faces[i].nodes);
        EXPECT_EQ(faces[i].left_cell, g.faces[i].left_cell);
        EXPECT_EQ(faces[i].right_cell, g.faces[i].right_cell);
    }
}

TEST_F(Avus_Grid, every_kind_reads_the_same_grid) {
    grid g = two_cubes();
    // 0.1 has no exact binary form, so this node would show digits lost on the way through text.
    g.nodes[4] = {0.1f, -2.5e-3f, 1e7f}; // not tuned to whole numbers
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        // Kinds 0 and 1 differ only in a line break, so the text reader may not rely on faces
        // starting a new line. Kinds 2 and 3 hold the same values in 4 and 8 bytes.
        const std::string bytes = kind == 0   ? formatted_grid(g)
                                  : kind == 1 ? formatted_grid(g, true)
                                  : kind == 2 ? unformatted_grid(g, 4)
                                              : unformatted_grid(g, 8);
        testing::internal::CaptureStdout();
        read_avus_grid(file(bytes), nodes, faces);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, kind < 2    ? "Reading formatted grid...\n"
                       : kind == 2 ? "Reading single-precision unformatted grid...\n"
                                   : "Reading double-precision unformatted grid...\n");
        expect_same(g, nodes, faces);
        EXPECT_EQ(grid_header().nnodes, 12);
        // The 7 comes from the counts line that the grid makers write, not from the two cubes, so
        // the header must be kept as read and not recounted from the faces.
        EXPECT_EQ(grid_header().ncells, 7);
        EXPECT_EQ(grid_header().max_faces_per_cell, 6);
    }
}

TEST_F(Avus_Grid, a_two_dimensional_grid_has_z_zero_and_doubles_are_narrowed) {
    grid g;
    g.ndim = 2;
    // The z of 9 is not written for two dimensions, so a nonzero z after reading could only be
    // left over or misread.
    g.nodes = {{1.5f, 2.5f, 9.0f}, {3.0f, 4.0f, 9.0f}};
    g.faces = {{{1, 2}, -1, 1}};
    testing::internal::CaptureStdout();
    read_avus_grid(file(formatted_grid(g)), nodes, faces);
    expect_same(g, nodes, faces);
    // The second read goes into lists already filled by the first, so the sizes match only if the
    // reader replaces their contents.
    read_avus_grid(file(unformatted_grid(g, 8)), nodes, faces);
    testing::internal::GetCapturedStdout();
    expect_same(g, nodes, faces);

    // Built record by record because the grid struct holds floats and cannot carry a double that
    // needs rounding. It has one node and no faces.
    records r;
    r.int32(3).int32(1).int32(1).end().int32(1).int32(0).int32(1).int32(3).int32(6).end();
    // 1e-300 is far below the smallest float and must become 0.
    r.real(0.1, 8).real(1e-300, 8).real(-1.0 / 3.0, 8).end();
    testing::internal::CaptureStdout();
    read_avus_grid(file(r.bytes()), nodes, faces);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nodes[1].x, 0.1f);
    EXPECT_EQ(nodes[1].y, 0.0f);
    EXPECT_EQ(nodes[1].z, float(-1.0 / 3.0));
}

TEST_F(Avus_Grid, unrecognised_files_fail_with_their_line_and_change_nothing) {
    const grid g = two_cubes();
    const std::string missing = dir / "none.grd";
    // A file of nothing but white space counts as empty.
    const std::string empty = file(" \n\t", "e.grd");
    const std::string title = file("Grid of two cubes\n3 1 2\n", "t.grd");
    // The first record's length of 12, written little-endian and read big-endian, is 0x0c000000,
    // the 201326592 in the message below.
    const std::string little = file(unformatted_grid(g, 4, false), "l.grd");
    // Four x characters, each 0x78, read as one big-endian number give 0x78787878, which is
    // 2021161080.
    const std::string big_title = file(std::string(60, 'x'), "b.grd");
    // Three nodes and two faces stand in the lists before the five failing reads, and the same
    // sizes are expected after them.
    nodes.assign(3, {1, 2, 3});
    faces.assign(2, {});
    varnok_test::log_capture log;
    EXPECT_EQ(fails(missing, 29), "Grid file " + missing + " does not exist!\n");
    EXPECT_EQ(fails(empty, 29), "Grid file " + empty + " is empty!\n");
    EXPECT_EQ(fails(title, 29), "Truncated grid file " + title + "!\n");
    EXPECT_EQ(fails(little, 29), "Unknown grid file type 201326592 for grid file " + little + "!\n");
    EXPECT_EQ(fails(big_title, 29),
              "Unknown grid file type 2021161080 for grid file " + big_title + "!\n");
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(faces.size(), 2u);
    EXPECT_TRUE(log.contains("File error! in:avus_grid:29"));
    EXPECT_TRUE(log.contains("Truncated grid file " + title + "!"));
}

// Counts and node numbers no file of that length holds are refused before the
// lists are sized from them.
TEST_F(Avus_Grid, hostile_grids_are_refused_before_any_large_allocation) {
    const grid g = two_cubes();
    // The two cubes' header and nodes with other counts, then the given faces.
    auto formatted_with = [&](const std::string &counts, const std::string &faces_text) {
        const std::string text = formatted_grid(g);
        // The node lines start after the second line break, past the two header lines.
        const std::size_t nodes_at = text.find('\n', text.find('\n') + 1) + 1;
        // The first face begins with its node count 4. No coordinate of the cubes is a 4, so the
        // search cannot stop inside the node lines.
        const std::size_t faces_at = text.find("4 ", nodes_at);
        return "3 1 2\n" + counts + " 7 4 6\n" + text.substr(nodes_at, faces_at - nodes_at) +
               faces_text;
    };
    std::string huge_binary = unformatted_grid(g, 4);
    // The first record takes 4 + 12 + 4 = 20 bytes and the second starts with a 4-byte length,
    // which puts the node count at 24 and the face count at 28.
    huge_binary.replace(24, 4, std::string("\x77\x35\x94\x00", 4)); // nnodes 2,000,000,000
    // This lengthens the file with zero bytes, from 684 to 1024, which is still far too short for
    // that many nodes.
    huge_binary.resize(1024);
    std::string negative_binary = unformatted_grid(g, 4);
    negative_binary.replace(28, 4, std::string("\xff\xff\xff\xfe", 4)); // nfaces -2
    std::string count513 = unformatted_grid(g, 4);
    // The first face record's node count, after the 12 node records.
    const std::size_t first_face = 48 + 12 * 20 + 4;
    // The two header records take 20 + 28 = 48 bytes and each node record 20, so the offset is
    // 292. The bytes 02 01 make 513, while the record's framing length stays as it was.
    count513.replace(first_face, 4, std::string("\x00\x00\x02\x01", 4));
    std::string truncated_body = unformatted_grid(g, 8);
    // A face record is 36 bytes, so losing 30 leaves the last one with its leading length and half
    // of its node count.
    truncated_body.resize(truncated_body.size() - 30);
    const struct {
        const char *name;
        std::string bytes;
        int line;
        std::string message; // after the path
    } cases[] = {
        {"nnodes 2e9 in 1 kB", "3 1 2\n2000000000 1 1 4 6\n" + std::string(1000, ' '), 44, ""},
        {"binary nnodes 2e9 in 1 kB", huge_binary, 44, ""},
        {"negative nfaces", formatted_with("12 -1", ""), 44, ""},
        {"binary negative nfaces", negative_binary, 44, ""},
        {"face count 513", formatted_with("12 1", "513 1 2 3 -1 1\n"), 44, ""},
        {"binary face count 513", count513, 44, ""},
        {"face count -1", formatted_with("12 1", "-1 -1 1\n"), 44, ""},
        {"node 0", formatted_with("12 1", "3 1 0 2 -1 1\n"), 44, ""},
        {"node nnodes + 1", formatted_with("12 1", "3 1 2 13 -1 1\n"), 44, ""},
        {"truncated text body", formatted_with("12 2", "3 1 2 3 -1 1\n3 1 2 3 -1"), 29, "Truncated"},
        {"truncated binary body", truncated_body, 29, "Truncated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes 2 and 5 are set anew for each case, so one case cannot hide a change made by
        // another.
        nodes.assign(2, {});
        faces.assign(5, {});
        const std::string path = file(c.bytes);
        const std::string out = fails(path, c.line);
        // For truncation the whole message is checked, for the refused counts only its end with
        // the path.
        EXPECT_NE(out.find(c.line == 29 ? "Truncated grid file " + path + "!\n"
                                        : "grid file " + path + "!\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(nodes.size(), 2u);
        EXPECT_EQ(faces.size(), 5u);
    }
}

} // namespace
