// The deformation result field: its text, its read-back through the field
// format plug-in, and a file that cannot be written.
#include "ruzure/deformation_field.h"

#include "daxo/field_io.h"
#include "daxo/plugins.h"
#include "ruzure_fixtures.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ruzure::write_deformation_field;

// Seven parallel arrays, one entry per marker in each. The count comes from x alone, so a shorter
// array among the others reaches the writer unnoticed here; the test of short arrays depends on
// that.
struct nodes {
    std::vector<double> x, y, z, dx, dy, dz, dr;
    int n() const { return int(x.size()); }
    void write(const std::string &path) const {
        // The date is fixed because it ends up in the file's comment line, which `head` spells out
        // for the byte-for-byte comparisons.
        write_deformation_field(x, y, z, dx, dy, dz, dr, n(), path, "07/04/25");
    }
};

// Seven markers of a plate, off its plane a little, with displacements that
// need the exponent form (1e-07, 2.5e+06) and the fixed one (0.125).
nodes seven() {
    nodes s;
    const double px[] = {0, 800, 0, 800, 400, 200, 600};
    const double py[] = {0, 0, 300, 300, 150, 75, 225};
    for (int i = 0; i < 7; ++i) {
        s.x.push_back(px[i]);
        s.y.push_back(py[i]);
        s.z.push_back(0.5 * i);
        // Marker 0 alone takes the tiny value. The rest are multiples of 0.125, exact in binary
        // and short in decimal (marker 6 gives 0.75), so their text reads back to the same double.
        s.dx.push_back(i == 0 ? 1e-7 : 0.125 * i);
        s.dy.push_back(i == 1 ? 2.5e6 : -0.5);
        s.dz.push_back(i);
        s.dr.push_back(-1e10);
    }
    return s;
}

// Everything that stands before the node count. The date must stay equal to the one passed in
// `nodes::write`, or both whole-file comparisons fail.
const std::string head = "<?xml version=\"1.0\"?>\n"
                         "<!--07/04/25-->\n"
                         "<ObjectXYZ>\n"
                         "    <FunctionsNamesList>\n"
                         "        DX  DY  DZ  DR  \n"
                         "    </FunctionsNamesList>\n"
                         "    <BlockXYZ>\n";
// There is no newline after the closing tag, so a writer that added one would fail the comparisons
// as well.
const std::string tail = "        <Topology>\n"
                         "            <Scattering>\n"
                         "            </Scattering>\n"
                         "        </Topology>\n"
                         "    </BlockXYZ>\n"
                         "</ObjectXYZ>";

// Zero markers is a valid count: the node list and the four functions must still be written, each
// one empty and in the usual order.
TEST(Ruzure_DeformationField, no_markers_give_the_frame_alone) {
    varnok_test::temp_folder dir;
    nodes{}.write(dir / "f.xyz");
    EXPECT_EQ(varnok_test::read_file(dir / "f.xyz"),
              head +
                  "        <NodesNumber>0</NodesNumber>\n"
                  "        <Nodes>\n"
                  "        </Nodes>\n"
                  "        <Function id=\"DX\">\n        </Function>\n"
                  "        <Function id=\"DY\">\n        </Function>\n"
                  "        <Function id=\"DZ\">\n        </Function>\n"
                  "        <Function id=\"DR\">\n        </Function>\n" +
                  tail);
}

TEST(Ruzure_DeformationField, seven_markers_give_six_values_a_line) {
    varnok_test::temp_folder dir;
    seven().write(dir / "f.xyz");
    const std::string b12(12, ' '), b4(4, ' ');
    std::string nodes_text;
    // Literal strings, three per marker, rather than numbers formatted here, so the writer's
    // number format is itself under test. Marker 3 starts at index 9 and gives 800, 300, 1.5.
    const char *const lines[] = {"0",   "0",   "0",   "800", "0",   "0.5", "0",
                                 "300", "1",   "800", "300", "1.5", "400", "150",
                                 "2",   "200", "75",  "2.5", "600", "225", "3"};
    for (int i = 0; i < 7; ++i)
        nodes_text += b12 + lines[3 * i] + b12 + lines[3 * i + 1] + b12 + lines[3 * i + 2] + "\n";
    // Builds one expected function element. A new line with twelve blanks opens whenever j is a
    // multiple of 6, and each value is followed by four blanks, the last one on a line included.
    // With seven values j = 0 and j = 6 open lines, so six values stand on the first and one on
    // the second.
    const auto function = [&](const char *name, const std::vector<const char *> &v) {
        std::string s = std::string("        <Function id=\"") + name + "\">";
        for (std::size_t j = 0; j < v.size(); ++j)
            s += (j % 6 == 0 ? "\n" + b12 : "") + v[j] + b4;
        return s + "\n        </Function>\n";
    };
    EXPECT_EQ(
        varnok_test::read_file(dir / "f.xyz"),
        head + "        <NodesNumber>7</NodesNumber>\n        <Nodes>\n" + nodes_text +
            "        </Nodes>\n" +
            function("DX", {"1e-07", "0.125", "0.25", "0.375", "0.5", "0.625", "0.75"}) +
            function("DY", {"-0.5", "2.5e+06", "-0.5", "-0.5", "-0.5", "-0.5", "-0.5"}) +
            function("DZ", {"0", "1", "2", "3", "4", "5", "6"}) +
            function("DR", {"-1e+10", "-1e+10", "-1e+10", "-1e+10", "-1e+10", "-1e+10", "-1e+10"}) +
            tail);
}

TEST(Ruzure_DeformationField, reads_back_as_one_block_of_scattered_nodes) {
    // Reading goes through the registered format plug-ins, so this has to come before
    // `read_field`.
    qor::register_plugins("*.3dio", nullptr);
    varnok_test::temp_folder dir;
    const nodes s = seven();
    s.write(dir / "f.xyz");
    qor::FieldMaster<qor::xyzVec<double>> master;
    qor::mesh_features<double> features;
    // The checks on reading, block count and node count are assertions that end the test, because
    // the loops below index block 0 up to node 6 without looking again.
    ASSERT_TRUE(read_field(master, features, dir / "f.xyz"));
    ASSERT_EQ(master.blocks_number(), 1);
    ASSERT_EQ(master.nodes_number(0), 7);
    // `seven()` returns the same numbers on each call, so this is a second copy of what was
    // written. Exact equality can be asked for because no value needs more than six significant
    // digits.
    const nodes back = seven();
    for (int i = 0; i < 7; ++i) {
        const qor::xyzVec<double> &p = master.nodes[0].data[i];
        EXPECT_EQ(p.x, back.x[std::size_t(i)]) << i;
        EXPECT_EQ(p.y, back.y[std::size_t(i)]) << i;
        EXPECT_EQ(p.z, back.z[std::size_t(i)]) << i;
    }
    const std::pair<const char *, const std::vector<double> *> functions[] = {
        {"DX", &back.dx}, {"DY", &back.dy}, {"DZ", &back.dz}, {"DR", &back.dr}};
    for (const auto &[name, values] : functions) {
        SCOPED_TRACE(name);
        // The cast gives null both for a name that was not found and for a field of another value
        // type, so the one assertion below covers the two cases before the pointer is used.
        const auto *f =
            dynamic_cast<const qor::Field<double, qor::xyzVec<double>> *>(master.find_field(name));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->has_data(0));
        ASSERT_EQ(f->blocks[0].size, 7);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(f->blocks[0].data[j], (*values)[std::size_t(j)]) << j;
    }
}

// Mended: a write that cannot be made throws after its log entry.
TEST(Ruzure_DeformationField, an_unwritable_path_throws_after_its_log_entry) {
    varnok_test::temp_folder dir;
    // Three different obstacles: a folder that does not exist, a path that is itself a folder, and
    // a device that reports a full disk on writing.
    for (const std::string &path :
         {std::string("/no/such/x.xyz"), dir.path(), std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        // Created anew for each path, so the comparison below sees the entries of this write
        // alone.
        varnok_test::log_capture log;
        try {
            seven().write(path);
            ADD_FAILURE() << "nothing thrown";
        } catch (const qor::FileError &e) {
            EXPECT_STREQ(e.what, "File error!");
            EXPECT_STREQ(e.file, "deformation_field");
            // The expected text is put together from the exception's own file and line, so the log
            // and the exception must name the same place. The one-element vector also rules out a
            // second entry in this list.
            EXPECT_EQ(log.texts(2),
                      std::vector<std::string>{"File error! in:" + std::string(e.file) + ":" +
                                               std::to_string(e.line)});
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// Mended: a write that fails part way, as on a full disk, leaves the
// previous file as it was and no other file beside it.
TEST(Ruzure_DeformationField, a_write_failing_part_way_keeps_the_previous_file) {
    varnok_test::temp_folder dir;
    varnok_test::write_file(dir / "f.xyz", "previous");
    {
        // The text before the node count is already longer than 100 characters, so the limit is
        // reached in the middle of the write. The inner block ends the limit before the file is
        // read back.
        ruzure_test::file_size_limit limit(100);
        EXPECT_THROW(seven().write(dir / "f.xyz"), qor::FileError);
    }
    EXPECT_EQ(varnok_test::read_file(dir / "f.xyz"), "previous");
    // Counts the folder's entries: a temporary file left behind would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Ruzure_DeformationField, short_arrays_are_refused) {
    varnok_test::temp_folder dir;
    nodes s = seven();
    // `n()` still says 7 while dr holds 6 values, so the writer has to compare the count with each
    // array and not just with x.
    s.dr.pop_back();
    EXPECT_THROW(s.write(dir / "f.xyz"), qor::IndexError);
    // A negative count is refused even though the arrays are empty, and the last check shows that
    // neither refusal leaves a file.
    EXPECT_THROW(write_deformation_field({}, {}, {}, {}, {}, {}, {}, -1, dir / "f.xyz"),
                 qor::IndexError);
    EXPECT_FALSE(std::filesystem::exists(dir / "f.xyz"));
}

} // namespace
