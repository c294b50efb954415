/*
 * Runs the field reading and writing functions and the presence predicates against a small table
 * of fake formats. The fixture installs the table and makes empty files before each test, then
 * empties the table afterwards, because it outlives the fixture object. The file's extension picks
 * a record, the record's callback fills the master, flow and features, and the tests look at
 * those. For writing, the fake callback leaves its arguments in two globals that the test reads
 * back.
 */
#include "daxo/field_io.h"
#include "daxo/format_managers.h"
#include "daxo/plugins.h"
#include "daxo/record_predicates.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/log_capture.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using varnok_test::temp_folder;
using varnok_test::throws;
using varnok_test::write_file;

// Set by write_record and read after write_field returns. Nothing resets them between tests, so a
// test must write before it looks.
std::string last_written;
int last_precision = 0;

// Adds two blocks of four nodes with the field "p".
void read_two_blocks(const std::string&, master_t& master, qor::ambient_flow<double>& flow,
                     qor::mesh_features<double>& features) {
    for (int n = 0; n < 2; ++n) {
        // Blocks go behind those already there: a second read into the same master makes blocks 2
        // and 3 and leaves 0 and 1 alone.
        int b = master.blocks_number();
        master.resize(b + 1);
        master.set_nodes_number(b, 4);
        master.set_topology(b, new qor::StructMesh(2, 2));
    }
    // A second read finds the field of the first one, so "p" is added once per master.
    if (master.field_index("p") < 0)
        master.add_double_field()->set_name("p");
    flow.Mach = 0.8;
    features.LengthUnit = "mm";
}

// Stands for a reader that runs without error but brings no block.
void read_nothing(const std::string&, master_t&, qor::ambient_flow<double>&,
                  qor::mesh_features<double>&) {}

void write_record(const std::string& path, master_t&, qor::ambient_flow<double>&,
                  qor::mesh_features<double>&, int precision, bool) {
    last_written = path;
    last_precision = precision;
}

// The two flags follow from the callbacks, so a null pointer and its flag cannot disagree.
plg3dFormatInfo format(const std::string& ext, plg3d_read_function read,
                       plg3d_write_function write) {
    plg3dFormatInfo f;
    f.can_read = read != nullptr;
    f.can_write = write != nullptr;
    f.values = true;
    f.extension = ext;
    f.description = ext;
    f.read = read;
    f.write = write;
    return f;
}

class Daxo_FieldIo : public testing::Test {
protected:
    void SetUp() override {
        // The records cover three cases: tgrd reads and writes, tnil only reads, tsolo only
        // writes. The extension of e.none has no record.
        qor::install_3dio_formats({format("tgrd", read_two_blocks, write_record),
                                   format("tnil", read_nothing, nullptr),
                                   format("tsolo", nullptr, write_record)});
        // The callbacks ignore the contents, so empty files will do.
        for (const char* name : {"a.tgrd", "b.TGRD", "c.tnil", "d.tsolo", "e.none"})
            write_file(dir / name, "");
    }
    void TearDown() override { qor::install_3dio_formats({}); }
    temp_folder dir;
};

TEST_F(Daxo_FieldIo, read_field_adds_the_blocks_of_the_format_of_the_extension) {
    qor::field_data<double> data;
    EXPECT_TRUE(read_field(data, dir / "a.tgrd"));
    // The upper-case extension finds the same record, and the blocks add up: 2 + 2 = 4.
    EXPECT_TRUE(read_field(data, dir / "b.TGRD"));
    EXPECT_EQ(data.master.blocks_number(), 4);
    EXPECT_EQ(data.ambient.Mach, 0.8);
    EXPECT_EQ(data.features.LengthUnit, "mm");

    // The overload without a flow still hands the features back.
    master_t second;
    qor::mesh_features<double> features;
    EXPECT_TRUE(read_field(second, features, dir / "a.tgrd"));
    EXPECT_EQ(second.blocks_number(), 2);
    EXPECT_EQ(features.LengthUnit, "mm");
}

TEST_F(Daxo_FieldIo, nothing_to_read_answers_false_and_says_why_in_the_log) {
    qor::field_data<double> data;
    varnok_test::log_capture log;
    EXPECT_FALSE(read_field(data, ""));
    EXPECT_TRUE(log.contains("read_field: no file given", 2));
    // The extension is known here, so it is the absent file that makes the answer false.
    EXPECT_FALSE(read_field(data, dir / "missing.tgrd"));
    EXPECT_FALSE(read_field(data, dir / "e.none"));
    EXPECT_TRUE(log.contains("read_field: no field format reads " + (dir / "e.none"), 2));
    EXPECT_FALSE(read_field(data, dir / "d.tsolo")); // a format that only writes
    EXPECT_FALSE(read_field(data, dir / "c.tnil"));  // read, but no block came
    // None of the failed reads left a block behind.
    EXPECT_EQ(data.master.blocks_number(), 0);
}

TEST_F(Daxo_FieldIo, write_field_goes_to_the_writer_of_the_extension_or_throws) {
    qor::field_data<double> data;
    write_field(data, dir / "out.TSOLO");
    EXPECT_EQ(last_written, dir / "out.TSOLO");
    // The call names no precision; the writer is handed 17.
    EXPECT_EQ(last_precision, 17);
    // tnil has a record but no writer, none has no record, and the last name has no extension.
    // They end in the same error.
    for (const char* name : {"out.tnil", "out.none", "out"})
        EXPECT_TRUE(throws<qor::FileError>([&] { write_field(data, dir / name); }, "Plug3DIO", 61,
                                           "File error!"))
            << name;
}

TEST_F(Daxo_FieldIo, a_module_record_comes_before_the_installed_ones) {
    qor::register_plugins("*.3dio", VARNOK_BUILD_DIR "/tests/modules3d");
    std::vector<plg3dFormatInfo> formats;
    qor::get_3dio()->get_formats(formats);
    // Three records from SetUp and one from the module. The module is registered later, yet its
    // record is listed first.
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0].extension, "tmod");
    EXPECT_EQ(formats[1].extension, "tgrd");
    EXPECT_TRUE(qor::get_3dio()->reading_is_supported());
    EXPECT_TRUE(qor::get_3dio()->writing_is_supported());

    qor::field_data<double> data;
    write_file(dir / "m.TMOD", "");
    EXPECT_TRUE(read_field(data, dir / "m.TMOD"));
    // The unit and the text written below come from the module's own callbacks, not from the fakes
    // above.
    EXPECT_EQ(data.features.LengthUnit, "module");
    write_field(data, dir / "w.tmod");
    EXPECT_EQ(varnok_test::read_file(dir / "w.tmod"), "module 1");
}

TEST(Daxo_RecordPredicates, image_mesh_and_field) {
    qor::imagesList list(false);
    EXPECT_FALSE(image_is_present(list));
    // An entry made by add_empty is enough to count as an image.
    list.add_empty(0, 1, false);
    EXPECT_TRUE(image_is_present(list));

    qor::field_data<double> data;
    EXPECT_FALSE(mesh_is_present(data));
    EXPECT_FALSE(field_is_present(data));
    data.master.resize(1);
    data.master.set_nodes_number(0, 1);
    data.master.set_topology(0, new qor::StructMesh(1, 1));
    data.master.add_double_field()->set_name("$_N");
    EXPECT_TRUE(mesh_is_present(data));
    EXPECT_FALSE(field_is_present(data)); // the system's own fields do not count
    data.master.add_double_field()->set_name("Cp");
    EXPECT_TRUE(field_is_present(data));
}

} // namespace
