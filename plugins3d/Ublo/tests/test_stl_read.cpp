/*
 * Checks read_stl against small files built in memory, written to a temporary folder and read into
 * a fresh field. The result is compared as the one-line-a-block text of outline(), so element
 * type, corner order and node order are all fixed by the expected strings. Further tests cover
 * fields that already hold blocks, missing and binary files with their log entries, and damaged
 * input. facet() and vertex() build the file text that the tests share.
 */
#include "api_convert/stl_reader.h"
#include "daxo/format_managers.h"
#include "master_outline.h"
#include "surface_files.h"
#include "ublo/io_ublo.h"
#include "ui/cursor.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/le_bytes.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace surface_files;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

// Takes the vertex lines as ready text, so a case can pass two, four or five corners or a broken
// line.
std::string facet(const std::string &corners) {
    return "  facet normal 0 0 1\n    outer loop\n" + corners + "    endloop\n  endfacet\n";
}

std::string vertex(double x, double y, double z) {
    return "      vertex " + master_outline::number(x) + " " + master_outline::number(y) + " " +
           master_outline::number(z) + "\n";
}

// The two triangles share the corners (1, 0, 0) and (0, 1, 0), which lets the first case show that
// equal corners stay separate nodes.
const std::string triangle_a = facet(vertex(0, 0, 0) + vertex(1, 0, 0) + vertex(0, 1, 0));
const std::string triangle_b = facet(vertex(1, 0, 0) + vertex(1, 1, 0) + vertex(0, 1, 0));

TEST(Ublo_Record, one_record) {
    qor::register_plugins("*.3dio", nullptr);
    expect_surface_record("Ublo", "stl", "Stereolithography", true);
}

TEST(Ublo_ReadStl, solids_and_facets) {
    struct Case {
        const char *name;
        std::string file;
        const char *outline;
    };
    // In the expected text "E 3x2" means two elements of three corners, then come the corner
    // numbers and the nodes. A facet of k corners gives k - 2 triangles, fanned from its widest
    // corner. With five corners that is corner 2 at (2.5, 1), about 127 degrees against about 117
    // at its neighbours, hence (2 3 4), (2 4 0) and (2 0 1). A dropped facet leaves no nodes
    // behind, and a solid without facets adds no block.
    const Case cases[] = {
        {"two facets, corners not merged", "solid a\n" + triangle_a + triangle_b + "endsolid a\n",
         "E 3x2 [0 1 2 3 4 5]: 0,0,0 1,0,0 0,1,0 1,0,0 1,1,0 0,1,0\n"},
        // The third corner lies almost on the line between its neighbours.
        {"four corners from the widest",
         "solid q\n" +
             facet(vertex(0, 0, 0) + vertex(2, 0, 0) + vertex(1, 0.999, 0) + vertex(0, 2, 0)) +
             "endsolid q\n",
         "E 3x2 [2 3 0 2 0 1]: 0,0,0 2,0,0 1,0.999,0 0,2,0\n"},
        {"five corners",
         "solid p\n" +
             facet(vertex(0, 0, 0) + vertex(2, 0, 0) + vertex(2.5, 1, 0) + vertex(2, 2, 0) +
                   vertex(0, 2, 0)) +
             "endsolid p\n",
         "E 3x3 [2 3 4 2 4 0 2 0 1]: 0,0,0 2,0,0 2.5,1,0 2,2,0 0,2,0\n"},
        {"two vertex lines add nothing",
         "solid a\n" + facet(vertex(5, 5, 5) + vertex(6, 6, 6)) + triangle_a + "endsolid a\n",
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"a word in a vertex line drops that facet",
         "solid a\n" + facet(vertex(5, 5, 5) + "      vertex 1 x 2\n" + vertex(6, 6, 6)) +
             triangle_b + "endsolid a\n",
         "E 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"},
        {"a word in the normal drops that facet",
         "solid a\n  facet normal 0 q 1\n outer loop\n" + vertex(1, 1, 1) + vertex(2, 2, 2) +
             vertex(3, 3, 3) + " endloop\n endfacet\n" + triangle_a + "endsolid a\n",
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"two solids",
         "solid a\n" + triangle_a + "endsolid a\nsolid b\n" + triangle_b + "endsolid b\n",
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\nE 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"},
        {"a solid without facets", "solid a\nendsolid a\nsolid b\n" + triangle_b + "endsolid b\n",
         "E 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"},
        {"text before and between solids", "note solid\n" + triangle_a + "endsolid\nx y\n",
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"a solid that the file ends", "solid a\n" + triangle_a,
         "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"},
        {"CR LF lines", "solid a\r\n" + triangle_b + "endsolid a\r\n",
         "E 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"},
        {"no solid", "facets only\n" + triangle_a, ""},
        {"empty file", "", ""},
    };
    temp_folder dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::write_file(dir / "f.stl", c.file);
        // A new field for each case: the reader appends, so blocks of an earlier case would show
        // in the outline.
        master_t m;
        read_with(read_stl, dir / "f.stl", m);
        EXPECT_EQ(outline(m), c.outline);
    }
}

// A "solid" or "endsolid" line without a name took the next word as the
// name: the solid's first facet, or the following solid, was lost.
TEST(Ublo_ReadStlMend, unnamed_solid_and_endsolid_lose_nothing) {
    temp_folder dir;
    // The keyword is followed directly by the line end, so the reader must take the name from the
    // same line only and leave "facet" on the next one alone.
    varnok_test::write_file(dir / "f.stl", "solid\n" + triangle_a + "endsolid\nsolid\n" +
                                               triangle_b + "endsolid\n");
    master_t m;
    read_with(read_stl, dir / "f.stl", m);
    EXPECT_EQ(outline(m), "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\nE 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n");
}

TEST(Ublo_ReadStl, blocks_go_after_those_held) {
    temp_folder dir;
    varnok_test::write_file(dir / "f.stl", "solid a\n" + triangle_a + "endsolid a\nsolid b\n" +
                                               triangle_b + "endsolid b\n");
    master_t m;
    // The field starts with a grid and values for it, to show that reading leaves both unchanged.
    // The two dashes in the "Cp" line stand for the added blocks, which have no values of that
    // function.
    plane(m, 0, 2, 2, V(9, 9, 9), V(1, 0, 0), V(0, 1, 0));
    set_values(m, add_scalar(m, "Cp"), 0, {1, 2, 3, 4});
    read_with(read_stl, dir / "f.stl", m);
    EXPECT_EQ(outline(m), "S 2x2: 9,9,9 10,9,9 9,10,9 10,10,9\n"
                          "E 3x1 [0 1 2]: 0,0,0 1,0,0 0,1,0\n"
                          "E 3x1 [0 1 2]: 1,0,0 1,1,0 0,1,0\n"
                          "Cp: 1,2,3,4 - -\n");
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// The order of the two entries matters: the reader logs its own place first, then read_stl raises
// the plug-in's error, which is the one the caller sees.
TEST(Ublo_ReadStl, a_missing_file_logs_the_reader_then_fails) {
    temp_folder dir;
    master_t m;
    varnok_test::log_capture log;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_with(read_stl, dir / "none.stl", m); }, "IO_ublo",
                                       19, "File error!"));
    EXPECT_EQ(log.texts(2), (std::vector<std::string>{"File error! in:zSTLReader:301",
                                                      "File error! in:IO_ublo:19"}));
    // The wait cursor has to be released on the failing path as well.
    EXPECT_EQ(ui::wait_cursor_count(), 0);
}

// A binary file gave nothing or garbage without a word; it is refused.
TEST(Ublo_ReadStlMend, binary_stl_is_refused_with_a_message) {
    // The binary form is an 80-byte header, a four-byte facet count and 50 bytes a facet, so two
    // facets make 184 bytes. The header begins with "solid " here to show that this word alone
    // does not make a file text.
    std::string binary(84 + 2 * 50, '\0');
    binary.replace(0, 6, "solid ");
    varnok_test::put(binary, 80, 2, 4);
    temp_folder dir;
    const std::string path = dir / "b.stl";
    varnok_test::write_file(path, binary);
    master_t m;
    shown_messages shown;
    varnok_test::log_capture log;
    EXPECT_TRUE(throws<qor::FileError>([&] { read_with(read_stl, path, m); }, "IO_ublo", 19,
                                       "File error!"));
    EXPECT_EQ(shown.after_path(path), "\n\nbinary STL is not supported");
    EXPECT_TRUE(log.contains("binary STL is not supported in:zSTLReader:303"));
    // The refusal comes before any block is added to the field.
    EXPECT_EQ(m.blocks_number(), 0);

    // The count claims 2^32 - 1 facets in 100 bytes: not the binary form's size.
    std::string claim = "solid " + std::string(94, ' ');
    // The text is 6 + 94 = 100 bytes long, while the claimed count would need more than 214
    // thousand million. The sizes disagree, so the file is read as text, where it holds no facet
    // and adds no block.
    varnok_test::put(claim, 80, UINT32_MAX, 4);
    varnok_test::write_file(path, claim);
    EXPECT_NO_THROW(read_with(read_stl, path, m));
    EXPECT_EQ(m.blocks_number(), 0);
    EXPECT_FALSE(is_binary_stl(claim));
    EXPECT_TRUE(is_binary_stl(binary));
    // A count of zero needs just the 84 bytes of header and count, so this length fits and no
    // leading "solid" is required.
    EXPECT_TRUE(is_binary_stl(std::string(84, '\0')));
}

TEST(Ublo_ReadStl, cut_and_changed_files_read_or_fail_cleanly) {
    // The sample mixes named and unnamed solids with facets of three and four corners, and the
    // characters given are those that STL keywords and numbers use, so changed files stay close to
    // the format.
    expect_cut_and_changed_read_cleanly(
        read_stl,
        "solid a\n" + triangle_a +
            facet(vertex(0, 0, 0) + vertex(2, 0, 0) + vertex(1, 1, 0) + vertex(0, 2, 0)) +
            "endsolid a\nsolid\n" + triangle_b + "endsolid\n",
        " \n0123456789-+.eExsolidfacetvertexendloop", 1000);
}

} // namespace
