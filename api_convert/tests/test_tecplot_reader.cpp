/*
 * Feeds short Tecplot texts to the reader through a temporary file and compares the resulting
 * master with a text outline. In an outline "S" is an ordered block with its extents, "E" a cell
 * block with corners per cell, cell count and node indices from 0, and each field line lists its
 * values block by block. The failure tests pin the reader's line and the full message, and check
 * that the failed zone leaves nothing behind. Each text gets a new reader, while a master may be
 * prepared by the test beforehand.
 */
#include "api_convert/tecplot_reader.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using master_outline::master_t;
using master_outline::outline;
using varnok_test::throws;

// Reads the text as a file into the master.
void read_text(const std::string& text, master_t& m, zTecplotReader* used = nullptr) {
    varnok_test::temp_folder dir;
    varnok_test::write_file(dir / "f.dat", text);
    zTecplotReader reader;
    reader.read(dir / "f.dat", m);
    // The reader is local, so a caller that wants its header data gets copies of these three
    // members.
    if (used) {
        used->variables = reader.variables;
        used->active_variables = reader.active_variables;
        used->dataset_title = reader.dataset_title;
    }
}

// A hand-written file and the master it must give.
struct outline_case {
    const char* name;
    std::string text;
    std::string outline;
};

void expect_outlines(const std::vector<outline_case>& cases) {
    for (const outline_case& c : cases) {
        // A new master for each case keeps blocks and fields of one text out of the next outline.
        master_t m;
        read_text(c.text, m);
        EXPECT_EQ(outline(m), c.outline) << c.name;
    }
}

const std::string variables = "VARIABLES = \"X\", \"Y\", \"Z\", \"p\"\n";
const std::string point_data = "0 0 0 1\n1 0 0 2\n0 1 0 3\n1 1 0 4\n";
const std::string square = "S 2x2: 0,0,0 1,0,0 0,1,0 1,1,0\np: 1,2,3,4\n";

TEST(ZTecplotReader_Read, header_forms_read_like_the_one_line_form) {
    // Cell corners count from 1 in the text and from 0 in the outline, so "1 2 4 3" becomes [0 1 3
    // 2]. The brick zone makes no block, but its 8 nodes and 8 corners must be consumed for the
    // next zone to be found. A text without zones is no error and leaves the master empty.
    expect_outlines({
        {"one line",
         "TITLE = \"t\"\n" + variables + "ZONE T=\"a\", I=2, J=2, F=POINT\n" + point_data, square},
        {"comments, lower case, several lines",
         "# written by hand\ntitle = \"t\" # the title\nvariables = \"X\", \"Y\",\n  \"Z\", "
         "\"p\"\nzone t=\"a\"\n  i=2, j=2,  # extents\n  f=point\n" +
             point_data,
         square},
        {"TITLE, FILETYPE, VARIABLES",
         "TITLE = \"t\"\nFILETYPE = FULL\n" + variables + "ZONE T=\"a\", I=2, J=2, F=POINT\n" +
             point_data,
         square},
        {"block packing",
         variables +
             "ZONE T=\"a\", I=2, J=2, DATAPACKING=BLOCK\n0 1 0 1\n0 0 1 1\n0 0 0 0\n1 2 3 4\n",
         square},
        {"a brick zone is read over",
         variables + "ZONE T=\"b\", N=8, E=1, ZONETYPE=FEBRICK, DATAPACKING=POINT\n" + point_data +
             point_data + "1 2 3 4 5 6 7 8\nZONE T=\"a\", I=2, J=2, F=POINT\n" + point_data,
         square},
        {"surplus numbers are passed over",
         variables + "ZONE T=\"a\", I=2, J=2, F=POINT\n" + point_data +
             "9 9 9\nZONE T=\"b\", I=1, J=1, F=POINT\n5 6 7 8\n",
         "S 2x2: 0,0,0 1,0,0 0,1,0 1,1,0\nS 1x1: 5,6,7\np: 1,2,3,4 8\n"},
        {"triangles and quadrilaterals",
         variables + "ZONE T=\"t\", N=4, E=2, ET=TRIANGLE, F=FEPOINT\n" + point_data +
             "1 2 3\n3 2 4\nZONE T=\"q\", N=4, E=1, ZONETYPE=FEQUADRILATERAL, DATAPACKING=FEBLOCK\n"
             "0 1 0 1\n0 0 1 1\n0 0 0 0\n1 2 3 4\n1 2 4 3\n",
         "E 3x2 [0 1 2 2 1 3]: 0,0,0 1,0,0 0,1,0 1,1,0\n"
         "E 4x1 [0 1 3 2]: 0,0,0 1,0,0 0,1,0 1,1,0\np: 1,2,3,4 1,2,3,4\n"},
        {"no zone", "TITLE = \"t\"\n" + variables, ""},
    });
}

TEST(ZTecplotReader_Read, passive_variables_are_marked_and_still_read_in_kept_zones) {
    const std::string names = "VARIABLES = \"X\", \"Y\", \"Z\", \"a\", \"b\"\n";
    const std::string nodes = "0 0 0 1 5\n1 0 0 2 6\n0 1 0 3 7\n";
    // Variables 1 and 3 to 5 are passive, which leaves number 2, index 1, as the active one. The
    // trailing "1 2 3" is the cell of the triangle zone and merely surplus numbers for the ordered
    // one.
    for (const char* zone : {"ZONE I=3, F=POINT, PASSIVEVARLIST=[1, 3-5]\n",
                             "ZONE N=3, E=1, ET=TRIANGLE, F=FEPOINT, PASSIVEVARLIST=[1, 3-5]\n"}) {
        master_t m;
        zTecplotReader used;
        read_text(names + zone + nodes + "1 2 3\n", m, &used);
        EXPECT_EQ(used.active_variables, std::vector<int>{1}) << zone;
        const std::string values = "a: 1,2,3\nb: 5,6,7\n";
        // Cuts off the block line and compares from the first field on. Were field "a" absent,
        // npos + 1 would wrap to 0 and the whole outline would be compared, which fails too.
        EXPECT_EQ(outline(m).substr(outline(m).find("\na:") + 1), values) << zone;
    }
}

TEST(ZTecplotReader_Read, mended_header_cases) {
    // The 3x3 zone needs nine nodes: twice the four of `point_data` and one more row. In the case
    // with a second "x", that column must become a field instead of replacing the coordinate.
    expect_outlines({
        {"values located at the nodes", variables + "ZONE I=4, F=POINT, VARLOCATION=([1-4]=NODAL)\n" + point_data,
         "S 4x1: 0,0,0 1,0,0 0,1,0 1,1,0\np: 1,2,3,4\n"},
        {"a number ends the header line",
         variables + "ZONE F=POINT, I=3, J=3\n" + point_data + point_data + "0 0 0 5\n",
         "S 3x3: 0,0,0 1,0,0 0,1,0 1,1,0 0,0,0 1,0,0 0,1,0 1,1,0 0,0,0\n"
         "p: 1,2,3,4,1,2,3,4,5\n"},
        {"absent J and K are 1", variables + "ZONE F=POINT, I=4\n" + point_data,
         "S 4x1: 0,0,0 1,0,0 0,1,0 1,1,0\np: 1,2,3,4\n"},
        {"a later zone headed in lower case",
         variables + "ZONE I=1, F=POINT\n1 2 3 4\nzone I=1, F=POINT\n5 6 7 8\n",
         "S 1x1: 1,2,3\nS 1x1: 5,6,7\np: 4 8\n"},
        {"a field x after the coordinates",
         "VARIABLES = \"X\", \"Y\", \"Z\", \"x\"\nZONE I=2, F=POINT\n1 2 3 4\n5 6 7 8\n",
         "S 2x1: 1,2,3 5,6,7\nx: 4,8\n"},
        {"a name with a blank", "VARIABLES = \"X\", \"Y\", \"Z\", \"wind on\"\nZONE I=1\n1 2 3 4\n",
         "S 1x1: 1,2,3\nwind on: 4\n"},
    });
}

TEST(ZTecplotReader_Read, variables_meet_the_masters_fields_by_name_then_without_case) {
    master_t m;
    // "CP" finds this field by the comparison without case and fills it, and the name keeps the
    // master's spelling.
    m.add_double_field()->set_name("Cp");
    m.add_bool_field()->set_name("flag"); // only scalar fields take values
    read_text("VARIABLES = \"X\", \"Y\", \"Z\", \"CP\", \"FLAG\", \"q\"\nZONE I=1\n1 2 3 4 5 6\n"
              "ZONE N=1, E=0, ET=TRIANGLE\n1 2 3 7 8 9\n",
              m);
    // The bool field stays without values and "FLAG" gets a scalar field of its own under the
    // lowered name. The second zone adds its values to the same fields, and with E=0 it still
    // makes a block of one node and no cells.
    EXPECT_EQ(outline(m), "S 1x1: 1,2,3\nE 3x0 []: 1,2,3\nCp: 4 7\nflag: - -\nflag: 5 8\nq: 6 9\n");
}

// Names that meet under the case rule once made one column overwrite the
// other: each keeps its own field, the later ones with "_rs", and a later zone
// fills the same fields in the same order.
TEST(ZTecplotReader_Read, regression_names_that_meet_under_the_case_rule_keep_their_columns) {
    master_t m;
    read_text("VARIABLES = \"X\", \"Y\", \"Z\", \"Pressure\", \"pressure\", \"Cp\", \"PRESSURE\"\n"
              "ZONE I=1, F=POINT\n1 2 3 4 5 6 7\nZONE I=1, F=POINT\n1 2 3 8 9 10 11\n",
              m);
    // The suffix is added until the name is free: the third spelling finds "pressure" and
    // "pressure_rs" taken and ends as "pressure_rs_rs".
    EXPECT_EQ(outline(m), "S 1x1: 1,2,3\nS 1x1: 1,2,3\npressure: 4 8\npressure_rs: 5 9\ncp: 6 10\n"
                          "pressure_rs_rs: 7 11\n");
}

std::string data_error(int zone, const char* title, int line) {
    return "invalid data\nZone No: " + std::to_string(zone) + "\nZone Title: " + title +
           "\nLine Shift: " + std::to_string(line) + "\n";
}

TEST(ZTecplotReader_Read, bad_data_removes_the_zone_and_says_where) {
    const std::string ordered = variables + "ZONE T=\"o\", I=2, ";
    const std::string triangle = variables + "ZONE T=\"t\", N=2, E=1, ET=TRIANGLE, ";
    const std::string brick = variables + "ZONE T=\"b\", N=2, E=1, ET=BRICK, ";
    const std::string good = "ZONE T=\"g\", I=1, F=POINT\n0 0 0 0\n";
    struct Case {
        std::string text;
        // The reader's throwing line tells which part failed: coordinates, field values and cell
        // corners have their own, and so do point and block packing. "1, 0 0 2" breaks in the
        // coordinates (570), "1 0 0, 2" at the field value (582).
        int line;
        std::string message;
        int blocks_left;
    };
    // Numbers are separated by blanks, so a comma among them is bad data. Triangle corners must
    // lie in 1 to N: with N=2 both 0 and 3 are refused.
    const Case cases[] = {
        {ordered + "F=POINT\n0 0 0 1\n1, 0 0 2\n", 570, data_error(1, "o", 4), 0},
        {ordered + "F=POINT\n0 0 0 1\n1 0 0, 2\n", 582, data_error(1, "o", 4), 0},
        {ordered + "F=BLOCK\n0, 1\n0 0\n0 0\n1 2\n", 600, data_error(1, "o", 3), 0},
        {ordered + "F=BLOCK\n0 1\n0 0\n0 0\n1,\n2\n", 612, data_error(1, "o", 6), 0},
        {triangle + "F=FEPOINT\n0 0 0 1\n1 0, 0 2\n1 2 2\n", 654, data_error(1, "t", 4), 0},
        {triangle + "F=FEPOINT\n0 0 0 1\n1 0 0 ,2\n1 2 2\n", 666, data_error(1, "t", 4), 0},
        {triangle + "F=FEBLOCK\n0 1\n0 0\n0 ,0\n1 2\n1 2 2\n", 684, data_error(1, "t", 5), 0},
        {triangle + "F=FEBLOCK\n0 1\n0 0\n0 0\n1 x\n1 2 2\n", 696, data_error(1, "t", 6), 0},
        {triangle + "F=FEPOINT\n0 0 0 1\n1 0 0 2\n1, 2 2\n", 714, data_error(1, "t", 5), 0},
        {triangle + "F=FEPOINT\n0 0 0 1\n1 0 0 2\n1 0 2\n", 714, data_error(1, "t", 5), 0},
        {triangle + "F=FEPOINT\n0 0 0 1\n1 0 0 2\n1 2 3\n", 714, data_error(1, "t", 5), 0},
        {brick + "F=FEPOINT\n0 0 0 1\n0 0, 0 1\n1 2 3 4 5 6 7 8\n", 752, data_error(1, "b", 4), 0},
        {brick + "F=FEBLOCK\n0 0\n0 0\n0 x 0\n0 0\n1 2 3 4 5 6 7 8\n", 764, data_error(1, "b", 5),
         0},
        {brick + "F=FEPOINT\n0 0 0 1\n0 0 0 1\n1 2 3 4 5 6 7 x\n", 791, data_error(1, "b", 5), 0},
        // In a later zone: counted from its ZONE line; the zones before stay.
        {variables + good + "\nZONE T=\"o\", I=2, F=POINT\n0 0 0 1\n1, 0 0 2\n", 570,
         data_error(2, "o", 3), 1},
        {variables + good +
             "ZONE T=\"t\", N=2, E=1, ET=TRIANGLE, F=FEPOINT\n0 0 0 1\n1 0 0 2\n"
             "1 2 0\n",
         714, data_error(2, "t", 4), 1},
    };
    for (const Case& c : cases) {
        master_t m;
        EXPECT_TRUE(throws<qor::ValueError>([&] { read_text(c.text, m); }, "zTecplotReader", c.line,
                                            c.message))
            << c.text;
        // The failed zone's block must be gone while complete zones before it stay.
        EXPECT_EQ(m.blocks_number(), c.blocks_left) << c.text;
        EXPECT_EQ(m.fields.size(), c.blocks_left ? 1u : 0u) << c.text; // made for the zone: gone
        if (c.blocks_left) {
            EXPECT_EQ(outline(m), "S 1x1: 0,0,0\np: 0\n") << c.text;
        }
    }
}

// Header errors are raised before the zone is counted, so the number defaults to 0 in the first
// zone; "zone" is the title when the header has no T.
std::string header_error(const char* keyword, int zone = 0, const char* title = "zone") {
    return "at the header of the zone\nZone No: " + std::to_string(zone) +
           "\nZone Title: " + title + "\nKeyword: " + keyword;
}

TEST(ZTecplotReader_Read, hostile_or_empty_counts_fail_before_anything_is_made) {
    struct Case {
        std::string zone;
        int line;
        std::string message;
    };
    // Some counts fit an int alone but not combined: 50000 * 50000 is 2.5e9, above 2147483647, so
    // the product is reported, whereas I=3000000000 already fails by itself. I=40 would need 160
    // numbers where the data has 16. An extent of 0 is refused as well.
    const Case cases[] = {
        {"ZONE I=100000, J=100000, K=100000, F=POINT", 417, header_error("I*J*K")},
        {"ZONE I=50000, J=50000, F=POINT", 417, header_error("I*J*K")},
        {"ZONE I=3000000000, F=POINT", 417, header_error("I")},
        {"ZONE I=99999999999999999999999", 417, header_error("I")},
        {"ZONE I=40, F=POINT", 417, header_error("I*J*K")}, // more than the file holds
        {"ZONE I=2, J=2, K=0, F=POINT", 417, header_error("I*J*K")},
        {"ZONE N=2147483647, E=1, ET=TRIANGLE", 430, header_error("N")},
        {"ZONE N=1, E=2000000000, ET=QUADRILATERAL", 441, header_error("E")},
        {"ZONE N=2, E=2147483647, ET=BRICK", 441, header_error("E")},
        {"ZONE T=\"big\", N=2147483648, ET=TRIANGLE", 430, header_error("N", 0, "big")},
        // Values per cell were read as node values, shifting every column after them.
        {"ZONE I=2, J=2, DATAPACKING=BLOCK, VARLOCATION=([4]=CELLCENTERED)", 520,
         header_error("VARLOCATION CELLCENTERED (values per cell are not read)")},
    };
    for (const Case& c : cases) {
        master_t m;
        EXPECT_TRUE(
            throws<qor::ParseError>([&] { read_text(variables + c.zone + "\n" + point_data, m); },
                                    "zTecplotReader", c.line, c.message))
            << c.zone;
        // The header is judged before a block is added, so the master stays as empty as it was.
        EXPECT_EQ(m.blocks_number(), 0) << c.zone;
    }
}

} // namespace
