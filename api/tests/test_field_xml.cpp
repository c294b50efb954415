/*
 * Checks the XML text that qor::write_field_xml makes from a FieldMaster. Small helpers build
 * masters in memory, and written() sends one through a temporary file and returns the text with
 * its date masked, ready to compare with fixed strings, a table of rules or a stored file. One
 * test also parses the text back to see that escaped names survive. The last tests call the writer
 * directly, because they look at the errors raised and at what is left on disk.
 */
#include "api/field_xml.h"
#include "api/xml_reader.h"
#include "varnok_test/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <locale>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;
using varnok_test::read_file;
using varnok_test::temp_folder;
using varnok_test::write_file;

// Fields are addressed by the order in which they are added: with "p" and then "q" added to an
// empty master, set_values takes k = 0 for p and k = 1 for q.
qor::Field<double, V>* add_named(master_t& m, const char* name) {
    auto* f = m.add_double_field();
    f->set_name(name);
    return f;
}

// Field k must be a double field, since the static_cast checks nothing, and values must not be
// longer than the block, since std::copy has no bound of its own.
void set_values(master_t& m, int k, int b, std::vector<double> values) {
    m.allocate_field_block(k, b);
    auto* f = static_cast<qor::Field<double, V>*>(m.fields[size_t(k)]);
    std::copy(values.begin(), values.end(), f->blocks[b].data);
}

// A structured block of n x 1 nodes.
void add_row_block(master_t& m, int b, int n) {
    // The node count comes first because the loop writes into nodes[b].data, which needs n places.
    // For n = 3 the nodes are (0,0,0), (1,0,0) and (2,0,0).
    m.set_nodes_number(b, n);
    for (int i = 0; i < n; ++i)
        m.nodes[b].data[i] = V(i, 0, 0);
    m.set_topology(b, new qor::StructMesh(n, 1));
}

// The text written, with the date line checked and masked.
std::string written(const master_t& m, int precision = 6,
                    std::ios_base::fmtflags flags = std::ios::fixed,
                    const qor::ambient_flow<double>& ambient = {},
                    const qor::mesh_features<double>& features = {}) {
    temp_folder dir;
    qor::write_field_xml(dir / "f.xyz", m, ambient, features, precision, flags);
    std::string text = read_file(dir / "f.xyz");
    std::smatch date;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The pattern
    // takes in both line ends, so the date must fill a line of its own; without a match the text
    // goes back unmasked.
    EXPECT_TRUE(std::regex_search(text, date, std::regex("\n<!--\\d\\d/\\d\\d/\\d\\d-->\n")));
    if (!date.empty())
        text.replace(size_t(date.position(0)), size_t(date.length(0)), "\n<!--MM/DD/YY-->\n");
    return text;
}

// A 3 x 2 structured block and a block of two triangles, with "p" on both and
// the internal normals and selection.
master_t two_blocks() {
    master_t m;
    m.set_nodes_number(0, 6);
    // Nodes run along i first: node 4 has i = 1, j = 1 and lies at (0.5, 1, 0). The count of 6 has
    // to agree with the 3 x 2 mesh.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            m.nodes[0].data[i + 3 * j] = V(0.5 * i, j, 0);
    m.set_topology(0, new qor::StructMesh(3, 2));
    m.set_nodes_number(1, 4);
    const V points[] = {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1.25), V(1, 1, -0.125)};
    std::copy(points, points + 4, m.nodes[1].data);
    auto* t = new qor::UnstructMeshElement<3>(2, -1);
    const int corners[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k)
            t->set(e, k, corners[e][k]);
    m.set_topology(1, t);
    add_named(m, "p");
    set_values(m, 0, 0, {0, 0.5, 1, 1.5, 2, 2.5});
    set_values(m, 0, 1, {-1, 10.25, 3, -1e10});
    // The order matters: "p" is field 0 and the normals take the next index, so the bool field is
    // number 2 in the allocations below.
    m.compute_normals();
    m.add_bool_field()->set_name("$_selection");
    m.allocate_field_block(2, 0);
    m.allocate_field_block(2, 1);
    return m;
}

// End of a file written with default ambient and feature values. The six decimals fit only
// precision 6 with fixed, the defaults of written().
const char* const ambient_and_features =
    "    <AmbientFlow>\n        <PressureUnit>Pa</PressureUnit>\n"
    "        <Pressure>1.000000</Pressure>\n        <Mach>0.000000</Mach>\n"
    "        <Alpha>0.000000</Alpha>\n        <Beta>0.000000</Beta>\n    </AmbientFlow>\n"
    "    <GeometryFeatures>\n        <LengthUnit>m</LengthUnit>\n"
    "        <SpecificLength>1.000000</SpecificLength>\n"
    "        <SpecificSquare>1.000000</SpecificSquare>\n"
    "        <AverageChord>1.000000</AverageChord>\n"
    "        <Focus>0.000000   0.000000   0.000000</Focus>\n    </GeometryFeatures>\n"
    "</ObjectXYZ>";

const char* const head = "<?xml version=\"1.0\"?>\n<!--MM/DD/YY-->\n<ObjectXYZ>\n";

TEST(Api_FieldXml, golden_file_of_a_structured_and_a_triangle_block) {
    EXPECT_EQ(written(two_blocks()), read_file(VARNOK_TEST_DATA "/field_two_blocks.xyz"));
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// make is a function and not a finished master, so a master is built only when its rule runs and
// no two rules share one.
struct rule_case {
    const char* what;
    std::function<master_t()> make;
    std::function<void(const std::string&)> check;
};

const rule_case rules[] = {
    {"one field writes no names list",
     [] {
         master_t m;
         add_row_block(m, 0, 2);
         add_named(m, "p");
         return m;
     },
     [](const std::string& t) { EXPECT_EQ(count(t, "FunctionsNamesList"), 0u); }},
    {"two internal fields write a names line of eight blanks",
     [] {
         // The list depends on the number of fields, not of printable names: two fields bring the
         // element although neither name appears in it.
         master_t m;
         m.add_vector_field()->set_name("$_N");
         m.add_bool_field()->set_name("$_selection");
         return m;
     },
     [](const std::string& t) {
         EXPECT_EQ(t, std::string(head) +
                          "    <FunctionsNamesList>\n        \n    </FunctionsNamesList>\n" +
                          ambient_and_features);
     }},
    {"no blocks and no fields", [] { return master_t(); },
     [](const std::string& t) { EXPECT_EQ(t, std::string(head) + ambient_and_features); }},
    {"a field with data on block 0 only appears there only",
     [] {
         master_t m;
         add_row_block(m, 0, 1);
         add_row_block(m, 1, 1);
         add_named(m, "p");
         add_named(m, "q");
         set_values(m, 0, 0, {1});
         set_values(m, 1, 1, {2});
         return m;
     },
     [](const std::string& t) {
         const size_t second = t.find("<BlockXYZ>", t.find("<BlockXYZ>") + 1);
         EXPECT_EQ(count(t, "<Function id=\"p\">"), 1u);
         EXPECT_LT(t.find("<Function id=\"p\">"), second);
         // The count is needed beside the position: a missing "q" would give npos, which is
         // greater than any position and would pass the next check.
         EXPECT_EQ(count(t, "<Function id=\"q\">"), 1u);
         EXPECT_GT(t.find("<Function id=\"q\">"), second);
         EXPECT_NE(t.find("        p  q  \n"), std::string::npos);
     }},
    {"seven nodes give lines of six and one values",
     [] {
         master_t m;
         add_row_block(m, 0, 7);
         add_named(m, "p");
         set_values(m, 0, 0, {0, 1, 2, 3, 4, 5, 6.5});
         return m;
     },
     [](const std::string& t) {
         EXPECT_NE(t.find("        <Function id=\"p\">\n"
                          "            0.000000    1.000000    2.000000    3.000000    "
                          "4.000000    5.000000    \n"
                          "            6.500000    \n"
                          "        </Function>\n"),
                   std::string::npos);
     }},
    {"a field on a block without nodes: tag, empty line, closing tag",
     [] {
         master_t m;
         add_row_block(m, 0, 3);
         add_named(m, "p");
         set_values(m, 0, 0, {1, 2, 3});
         // Emptying the nodes after the values are set leaves the field with a block of three
         // values. The text must follow the node count of 0, so none of them may appear.
         m.nodes[0].resize(0);
         return m;
     },
     [](const std::string& t) {
         EXPECT_NE(t.find("        <NodesNumber>0</NodesNumber>\n"
                          "        <Nodes>\n        </Nodes>\n"
                          "        <Function id=\"p\">\n\n        </Function>\n"),
                   std::string::npos);
     }},
    {"fields that are not double fields are left out",
     [] {
         master_t m;
         add_row_block(m, 0, 2);
         m.add_bool_field()->set_name("flags");
         m.add_vector_field()->set_name("arrows");
         add_named(m, "p");
         // Fields 0 and 1 get block data as well, so that their absence from the text comes from
         // their type and not from missing values.
         m.allocate_field_block(0, 0);
         m.allocate_field_block(1, 0);
         set_values(m, 2, 0, {1, 2});
         return m;
     },
     [](const std::string& t) {
         EXPECT_NE(t.find("    <FunctionsNamesList>\n        p  \n"), std::string::npos);
         EXPECT_EQ(count(t, "<Function id="), 1u);
     }},
};

TEST(Api_FieldXml, writer_rules) {
    for (const auto& r : rules) {
        SCOPED_TRACE(r.what);
        r.check(written(r.make()));
    }
}

TEST(Api_FieldXml, names_and_units_are_escaped_and_parse_back) {
    master_t m;
    add_row_block(m, 0, 2);
    add_named(m, "a<b");
    // The name is also written as an id attribute in double quotes, where a raw quote would end
    // the value early.
    add_named(m, "p&q\"r>");
    set_values(m, 0, 0, {1, 2});
    set_values(m, 1, 0, {3, 4});
    qor::ambient_flow<double> ambient;
    ambient.PressureUnit = "k<Pa>&";
    qor::mesh_features<double> features;
    features.LengthUnit = "\"mm\"";
    const std::string text = written(m, 6, std::ios::fixed, ambient, features);
    EXPECT_NE(text.find("<Function id=\"a&lt;b\">"), std::string::npos);
    EXPECT_NE(text.find("<PressureUnit>k&lt;Pa&gt;&amp;</PressureUnit>"), std::string::npos);

    temp_folder dir;
    write_file(dir / "f.xyz", text);
    xml_reader reader;
    auto* root = reader.load(dir / "f.xyz", "ObjectXYZ");
    std::vector<std::string> names;
    read_xml_list(root, "FunctionsNamesList", "", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a<b", "p&q\"r>"}));
    auto* block = find_xml_child(root, "BlockXYZ", "");
    ASSERT_NE(block, nullptr);
    EXPECT_NE(find_xml_child(block, "Function", "p&q\"r>"), nullptr);
    EXPECT_NE(find_xml_child(block, "Function", "a<b"), nullptr);
    auto* flow = find_xml_child(root, "AmbientFlow", "");
    EXPECT_EQ(xml_text_or_default(flow, "PressureUnit", "", ""), "k<Pa>&");
    auto* geometry = find_xml_child(root, "GeometryFeatures", "");
    EXPECT_EQ(xml_text_or_default(geometry, "LengthUnit", "", ""), "\"mm\"");

    // A plain name is written byte for byte.
    master_t plain;
    add_row_block(plain, 0, 1);
    add_named(plain, "Cp_wind-on.1");
    // The second field is needed to get a names list at all, as a single field writes none. The
    // expected line holds just the plain name, so "$_N" is left out.
    add_named(plain, "$_N");
    EXPECT_NE(written(plain).find("        Cp_wind-on.1  \n"), std::string::npos);
}

// Numbers come out as a stream with the classic locale writes them.
TEST(Api_FieldXml, numbers_follow_the_precision_and_flags_given) {
    struct format_case {
        int precision;
        std::ios_base::fmtflags flags;
    };
    // Empty flags give general notation, where precision 0 counts as 1 and 123456789.125 becomes
    // 1e+08. Fixed and scientific together select hexadecimal floating point.
    const format_case formats[] = {
        {6, std::ios::fixed},
        {3, std::ios::scientific},
        {6, std::ios_base::fmtflags()},
        {0, std::ios_base::fmtflags()},
        {0, std::ios::fixed},
        {-1, std::ios::fixed},
        {17, std::ios_base::fmtflags()},
        {4, std::ios::fixed | std::ios::showpos},
        {5, std::ios::scientific | std::ios::uppercase},
        {2, std::ios::showpoint},
        {3, std::ios::fixed | std::ios::scientific},
    };
    // With fixed and precision 6, 1e-10 becomes 0.000000 and -1e300 takes 301 digits before the
    // point.
    const double values[] = {0.5, -2.5, 1e-10, 123456789.125, -1e300, 0.0};
    for (const auto& f : formats)
        for (double v : values) {
            std::ostringstream expected;
            expected.imbue(std::locale::classic());
            // setf adds to the flags of a new stream, which has no notation set, so each case gets
            // just its own.
            expected.setf(f.flags);
            expected.precision(f.precision);
            expected << v;
            qor::ambient_flow<double> ambient;
            ambient.Pressure = v;
            const std::string text = written(master_t(), f.precision, f.flags, ambient);
            EXPECT_NE(text.find("<Pressure>" + expected.str() + "</Pressure>"), std::string::npos)
                << expected.str() << " precision " << f.precision;
        }
}

TEST(Api_FieldXml, a_missing_folder_raises_before_writing) {
    temp_folder dir;
    master_t m = two_blocks();
    try {
        qor::write_field_xml(dir / "missing/f.xyz", m, {}, {}, 6, std::ios::fixed);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        // These are values carried by the error, not positions in this test. A change to them
        // where the writer raises breaks the test.
        EXPECT_STREQ(e.file, "field_io");
        EXPECT_EQ(e.line, 271);
        EXPECT_EQ(e.code, 4);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Api_FieldXml, a_late_error_leaves_the_previous_file) {
    temp_folder dir;
    write_file(dir / "f.xyz", "previous");
    master_t m = two_blocks();
    m.set_nodes_number(2, 1); // no topology
    try {
        qor::write_field_xml(dir / "f.xyz", m, {}, {}, 6, std::ios::fixed);
        ADD_FAILURE() << "no error";
    } catch (const qor::StateError& e) {
        EXPECT_STREQ(e.file, "field");
        EXPECT_EQ(e.line, 870);
    }
    EXPECT_EQ(read_file(dir / "f.xyz"), "previous");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary left behind
}

TEST(Api_FieldXml, a_rewrite_keeps_the_mode_and_the_link) {
    temp_folder dir;
    write_file(dir / "real.xyz", "previous");
    // A rewrite that put a new file in place of the old could lose the mode or the link, so the
    // target gets its own mode and is written through link.xyz.
    chmod((dir / "real.xyz").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real.xyz", dir / "link.xyz");
    master_t m = two_blocks();
    qor::write_field_xml(dir / "link.xyz", m, {}, {}, 6, std::ios::fixed);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xyz"));
    EXPECT_NE(read_file(dir / "real.xyz").find("<ObjectXYZ>"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat((dir / "real.xyz").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds, and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Api_FieldXml, a_failed_write_raises_at_the_end) {
    // /dev/full can be opened but refuses writes as if the disk were full, so the error comes
    // after opening and carries another line than the 271 of the missing folder.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    master_t m = two_blocks();
    try {
        qor::write_field_xml("/dev/full", m, {}, {}, 6, std::ios::fixed);
        ADD_FAILURE() << "no error";
    } catch (const qor::FileError& e) {
        EXPECT_STREQ(e.file, "field_io");
        EXPECT_EQ(e.line, 382);
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

} // namespace
