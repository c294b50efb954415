// The module as the field viewer loads it, and a headless script of the
// assembled program that imports walls, saves them and exports a function.
#include "avus_files.h"
#include "orvex_fixture.h"
#include "ostra/avus_pix.h"

#include "daxo/record_predicates.h"
#include "varnok_test/plugin_3zari.h"
#include "varnok_test/program_run.h"

#include <gtest/gtest.h>

namespace {

// Checks the built module from two sides: its menu records as the viewer reads them, and a full
// run of the program driven by a script. The first test compares the records with a table and
// tries their enabling rule on empty and on filled data. The second writes a small grid and
// solution to disk, runs the program, then reads back the saved walls and the exported solution
// and compares both with values worked out from the node numbers.
TEST(Ostra_Module, records_in_the_import_export_menu) {
    qor::register_plugins("Ostra.3zari", VARNOK_BIN_DIR);
    plg3dapi_plug_info *info = varnok_test::checked_3zari_record("Ostra");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->records.size(), 3u);
    EXPECT_EQ(info->records[0].group, "Import/Export");
    EXPECT_EQ(info->records[0].name, "");
    // Two data sets probe the enabling rule: one stays without blocks or function, the other gets
    // a block and a function name, which together are enough to turn the export on.
    qor::field_data<double> empty, grid;
    orvex_test::add_block(grid.master, 3, 2, 0, 0);
    grid.function_name = "Cp";
    const struct {
        const char *name, *description;
        bool empty_enabled, rebuild;
    } expected[] = {{"Import Avus Field...", "Import Avus Field files", true, true},
                    {"Export Field to Avus...", "Export Field to Avus", false, false}};
    // Starts at 1 because record 0 has only a group and an empty name; the table has no row for
    // it, hence the shift by one.
    for (std::size_t r = 1; r < 3; ++r) {
        const plg3dapiFormatInfo &record = info->records[r];
        const auto &e = expected[r - 1];
        EXPECT_EQ(record.group, "Import/Export");
        EXPECT_EQ(record.name, e.name);
        EXPECT_EQ(record.description, e.description);
        EXPECT_EQ(record.help_file, "ostra.chm");
        EXPECT_EQ(record.help_topic, "ostra.chm::/html/ostra.htm");
        EXPECT_EQ(record.enabled(empty), e.empty_enabled);
        EXPECT_TRUE(record.enabled(grid));
        EXPECT_EQ(record.rebuild_all(), e.rebuild);
    }
}

TEST(Ostra_Program, a_script_imports_the_walls_saves_them_and_exports_a_function) {
    qor::register_plugins("*.3dio", nullptr); // to read the saved file back
    varnok_test::assembled_program program{"Orvex", {".2dio", ".3dio"}};
    program.add_module(varnok_test::bin_dir + "/Ostra.3zari");
    const std::string files = program.root / "files";
    std::filesystem::create_directories(files);
    varnok_test::write_file(files + "/g.grd",
                            ostra_test::unformatted_grid(ostra_test::two_cubes(), 4));
    varnok_test::write_file(files + "/s.pix", ostra_test::counting_pix());
    // Answers to a dialog or file prompt stand before the menu line that opens it, so moving a
    // menu line up would leave its prompts unanswered.
    varnok_test::write_file(files + "/run.txt",
                            "file " + files + "/g.grd\n"
                            "dialog Options\n"
                            "  click 1014\n"
                            "  check 1015 1\n"
                            "  set 1020 " + files + "/s.pix\n"
                            "  ok\n"
                            "menu Import/Export/Import Avus Field...\n"
                            "save walls.xyz\n"
                            "dialog Field Variable\n"
                            "  click 1063\n"
                            "  select 1061 U\n"
                            "  ok\n"
                            "menu Options/Field Variable ...\n"
                            "dialog Options\n"
                            "  set 1022 " + files + "/g.grd\n"
                            "  ok\n"
                            "file " + files + "/out.pix\n"
                            "menu Import/Export/Export Field to Avus...\n");
    const varnok_test::run_result r =
        varnok_test::run(program, {"--script", files + "/run.txt"}, true);
    // The checks below read files written by the run, so a failed run stops here and prints its
    // error output.
    ASSERT_EQ(r.status, 0) << r.err;
    qor::field_data<double> data;
    ASSERT_TRUE(read_field(data, files + "/walls.xyz"));
    EXPECT_EQ(data.master.blocks_number(), 3);
    EXPECT_GE(data.master.field_index("Pressure"), 0);
    const int pressure = data.master.field_index("Pressure");
    // A negative index would wrap to a huge one in the cast to size_t below, so the test must stop
    // here.
    ASSERT_GE(pressure, 0);
    // Patch 1 (x = 0) holds nodes 1, 4, 7 and 10: "Pressure" is k + 0.4 there.
    auto *f = static_cast<qor::Field<double, qor::xyzVec<double>> *>(data.master.fields[size_t(pressure)]);
    ASSERT_EQ(data.master.nodes_number(0), 4);
    // The node number comes from the position, so the order of the saved nodes does not matter:
    // (0, 1, 1) gives 1 + 0 + 3 + 6 = 10 and an expected pressure of 10.4.
    for (int j = 0; j < 4; ++j) {
        const auto &p = data.master.nodes[0].data[j];
        const int k = 1 + int(p.x) + 3 * int(p.y) + 6 * int(p.z);
        EXPECT_NEAR(f->blocks[0].data[j], k + 0.4, 1e-5);
    }

    // No field file for the export: the pix holds zeros but for the function,
    // whose values come from the viewer (every node of the cubes is on a wall).
    solution_variables back;
    qor::ambient_flow<double> flow;
    read_avus_solution(files + "/out.pix", 12, back, flow);
    ASSERT_EQ(back.size(), 6u);
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(testing::Message() << "node " << k);
        // Grid nodes count from 1 and the solution lists from 0: node 1 is entry 0 and must hold
        // 1.1.
        EXPECT_NEAR(back.at("U")[std::size_t(k - 1)], k + 0.1, 1e-5);
        EXPECT_EQ(back.at("Pressure")[std::size_t(k - 1)], 0.0f);
    }
}

} // namespace
