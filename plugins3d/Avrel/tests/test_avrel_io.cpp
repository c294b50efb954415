// The plug-in as libDaxo loads it, and the field I/O that goes through it.
#include "avrel_fixture.h"
#include "daxo/field_io.h"
#include "daxo/format_managers.h"
#include "master_outline.h"
#include "varnok_test/expect_error.h"
#include "varnok_test/plugin_3dio.h"

#include <gtest/gtest.h>

namespace {

using namespace avrel_fixture;
using master_outline::outline;
using varnok_test::temp_folder;
using varnok_test::throws;

class Avrel_Io : public testing::Test {
protected:
    // Runs once before the first test of the suite, because the tests look the plug-in up among
    // the registered formats.
    static void SetUpTestSuite() { qor::register_plugins("*.3dio", nullptr); }
    temp_folder dir;
};

TEST_F(Avrel_Io, one_record_however_often_asked) {
    // An assertion, so the checks of the format are not run without a record.
    ASSERT_NE(varnok_test::checked_3dio_record("Avrel"), nullptr);
    varnok_test::expect_one_full_format("Avrel", "dat", "TecPlot");
}

TEST_F(Avrel_Io, field_files_go_through_the_plug_in_by_extension) {
    qor::field_data<double> data;
    plane(data.master, 0, 2, 2, V(), V(1, 0, 0), V(0, 1, 0));
    set_values(data.master, add_scalar(data.master, "p"), 0, {1, 2, 3, 4});
    write_field(data, dir / "g.dat");
    // The record names its extension "dat"; the renamed file shows that the lookup ignores case.
    std::rename((dir / "g.dat").c_str(), (dir / "g.DAT").c_str());

    qor::field_data<double> read;
    EXPECT_TRUE(read_field(read, dir / "g.DAT"));
    EXPECT_EQ(outline(read.master), outline(data.master));

    // Into a master of two blocks: the file's zone is block 2, the old blocks
    // and values stay, and the new field has no data on them.
    master_t m;
    plane(m, 0, 1, 1, V(9, 9, 9), V(), V());
    plane(m, 1, 1, 1, V(8, 8, 8), V(), V());
    set_values(m, add_scalar(m, "q"), 1, {5});
    qor::ambient_flow<double> flow;
    // Mach and the length unit get recognisable values, so that a read that touched either would
    // show below.
    flow.Mach = 0.7;
    qor::mesh_features<double> features;
    features.LengthUnit = "mm";
    qor::get_3dio()->read_file(dir / "g.DAT", m, flow, features);
    // A dash marks a block without data: "q" has its value on block 1 only, and "p" only on the
    // new block 2.
    EXPECT_EQ(outline(m), "S 1x1: 9,9,9\nS 1x1: 8,8,8\nS 2x2: 0,0,0 1,0,0 0,1,0 1,1,0\n"
                          "q: - 5 -\np: - - 1,2,3,4\n");
    EXPECT_EQ(flow.Mach, 0.7);
    EXPECT_EQ(features.LengthUnit, "mm");

    // An unknown extension fails in the format manager, before any plug-in is called; a missing
    // file with a known extension gets as far as the plug-in and fails there.
    EXPECT_TRUE(throws<qor::FileError>(
        [&] { qor::get_3dio()->read_file(dir / "g.none", m, flow, features); }, "Plug3DIO", 74,
        "File error!"));
    EXPECT_TRUE(throws<qor::FileError>(
        [&] { qor::get_3dio()->read_file(dir / "missing.dat", m, flow, features); }, "IO_avrel", 20,
        "File error!"));
    // Two blocks of its own and one from the file: neither failed read added another.
    EXPECT_EQ(m.blocks_number(), 3);
}

} // namespace
